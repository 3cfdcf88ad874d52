# Writes one ctest entry per Qt Test function of a built test program, offscreen and (when
# Xvfb is there) in a private X server, so that a failure names its case. Run after each build
# of the program:
#   cmake -D PROGRAM=... -D AREA=... -D OUT=... -D X_SERVER_SCRIPT=... [-D XVFB=ON] -P this
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{ASAN_OPTIONS} detect_leaks=0)
execute_process(COMMAND "${PROGRAM}" -functions
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -functions failed (${status}):\n${errors}")
endif()
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${listing}")
if(NOT functions)
  message(FATAL_ERROR "${PROGRAM} lists no test functions")
endif()

set(script "")
foreach(f IN LISTS functions)
  string(REPLACE "()" "" f "${f}")
  set(name "gui.${AREA}.${f}")
  string(APPEND script
    "add_test([=[${name}]=] [=[${PROGRAM}]=] [=[${f}]=])\n"
    "set_tests_properties([=[${name}]=] PROPERTIES ENVIRONMENT "
    "[=[QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0]=] TIMEOUT 300 LABELS gui)\n")
  if(XVFB)
    string(APPEND script
      "add_test([=[${name}.xcb]=] bash [=[${X_SERVER_SCRIPT}]=] [=[${PROGRAM}]=] [=[${f}]=])\n"
      "set_tests_properties([=[${name}.xcb]=] PROPERTIES ENVIRONMENT "
      "[=[ASAN_OPTIONS=detect_leaks=0]=] TIMEOUT 300 LABELS [=[gui;xcb]=])\n")
  endif()
endforeach()
file(WRITE "${OUT}.new" "${script}")
file(RENAME "${OUT}.new" "${OUT}")
