# Runs the generator into an empty folder and compares what it writes with the committed
# artwork: every file must be byte for byte the one in the resource folder, and every icon the
# theme tree holds must still be drawn. Catches a drawing change that was not regenerated, and
# a change meant for one output that moved another.
#   cmake -DARTWORK=<generator> -DRES=<resource folder> -DOUT=<scratch folder> -P Regenerate.cmake
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${ARTWORK} ${OUT} RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed (${status}): ${errors}")
endif()
file(GLOB_RECURSE drawn RELATIVE ${OUT} ${OUT}/*)
if(NOT drawn)
  message(FATAL_ERROR "the generator wrote nothing")
endif()
foreach(name ${drawn})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${RES}/${name}
    RESULT_VARIABLE different)
  if(different)
    message(SEND_ERROR "${name} differs from the committed one, or is not committed")
  endif()
endforeach()
file(GLOB_RECURSE themed RELATIVE ${RES} ${RES}/icons/hicolor/*)
foreach(name ${themed})
  if(NOT EXISTS ${OUT}/${name})
    message(SEND_ERROR "${name} is committed but no longer drawn")
  endif()
endforeach()
