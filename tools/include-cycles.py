#!/usr/bin/env python3
"""Finds circles in the include graph of the units: a unit is a header and its source file
(platform/Dialog.h and platform/Dialog.cpp). Prints each circle and exits 1 if there is one.
   tools/include-cycles.py [SOURCE_ROOT]"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
folders = ["core", "codec", "keyfile", "fileio", "cli", "platform", "app"]
include = re.compile(r'^\s*#\s*include\s+"([^"]+)\.h"', re.M)

edges = {}
for folder in folders:
    for path in sorted((root / folder).glob("*.[ch]*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        unit = f"{folder}/{path.stem}"
        for target in include.findall(path.read_text(encoding="utf-8")):
            if target != unit and target.split("/")[0] in folders:
                edges.setdefault(unit, set()).add(target)

circles = set()


def visit(unit, path, on_path, done):
    on_path.add(unit)
    path.append(unit)
    for target in sorted(edges.get(unit, ())):
        if target in on_path:
            circle = path[path.index(target):]
            start = circle.index(min(circle))
            circles.add(tuple(circle[start:] + circle[:start]))
        elif target not in done:
            visit(target, path, on_path, done)
    path.pop()
    on_path.discard(unit)
    done.add(unit)


done = set()
for unit in sorted(edges):
    if unit not in done:
        visit(unit, [], set(), done)

for circle in sorted(circles):
    print("circle: " + " -> ".join(circle + (circle[0],)))
units = len(set(edges) | {t for ts in edges.values() for t in ts})
print(f"{units} units, {sum(len(t) for t in edges.values())} includes, {len(circles)} circles")
sys.exit(1 if circles else 0)
