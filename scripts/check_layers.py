#!/usr/bin/env python3
"""Checks that the libraries under src/ point one way.

Every `#include "..."` of a file under src/ is an arrow from the includer's library to the
included file's library. An arrow passes when
  - CMakeLists.txt declares it (directly or through the libraries it links), and
  - it points down the layer order below (the platform libraries among themselves follow
    their CMake declarations only), and
the declared arrows between the game libraries form no cycle and each is used by an include.
Prints one line per fault and exits 1 if there is any.

usage: scripts/check_layers.py [SOURCE_ROOT]
"""
import os
import re
import sys

# Bottom first. A library may include only libraries of a lower layer, except that the
# platform libraries (layer 0) may include each other as CMake declares.
LAYERS = [
    ["platform/*"],
    ["platform/desktop"],  # the window, renderers, mixer and input map: platform only
    ["state"],
    ["rewards"],
    ["ads", "cameras"],
    ["gameplay"],
    ["editor"],
    ["menus"],
    ["results"],
    ["scenes"],
    ["app"],
]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(d):
    for i, group in enumerate(LAYERS):
        if d in group:
            return i
    if d.startswith("platform/"):
        return 0
    return None


def read_cmake(root):
    """Library name -> source dir, and library name -> the ht_ targets it links."""
    text = open(os.path.join(root, "CMakeLists.txt")).read()
    text = re.sub(r"#.*", "", text)
    dirs, links = {}, {}
    for m in re.finditer(r"ht_module\(\s*(\w+)\s+(\S+)([^)]*)\)", text):
        if m.group(1) == "name":  # the function's own definition
            continue
        dirs[m.group(1)] = m.group(2)
        links.setdefault(m.group(1), set()).update(re.findall(r"\bht_\w+", m.group(3)))
    for m in re.finditer(r"target_link_libraries\(\s*(ht_\w+)\s+(?:PUBLIC|INTERFACE|PRIVATE)([^)]*)\)", text):
        links.setdefault(m.group(1), set()).update(re.findall(r"\bht_\w+", m.group(2)))
    if "ht_app" in links:
        dirs["ht_app"] = "app"
    return dirs, links


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    src = os.path.join(root, "src")
    dirs, links = read_cmake(root)
    lib_of_dir = {d: n for n, d in dirs.items()}
    faults = []

    # Interfaces (ht_platform, ht_game) stand for what they link.
    def expand(name, seen=()):
        out = set()
        for t in links.get(name, ()):
            if t in dirs:
                out.add(dirs[t])
            elif t not in seen:
                out |= expand(t, seen + (name,))
        return out

    declared = {d: expand(n) - {d} for n, d in dirs.items()}

    def reach(d):
        out, todo = set(), [d]
        while todo:
            for t in declared.get(todo.pop(), ()):
                if t not in out:
                    out.add(t)
                    todo.append(t)
        return out

    for d in dirs.values():
        if d in reach(d):
            faults.append(f"CMakeLists.txt: {lib_of_dir[d]} ({d}) links itself back through its own dependencies")
        if layer_of(d) is None:
            faults.append(f"CMakeLists.txt: {d} has no place in the layer order of scripts/check_layers.py")

    def dir_of(rel):
        best = None
        for d in dirs.values():
            if (rel == d or rel.startswith(d + "/")) and (best is None or len(d) > len(best)):
                best = d
        return best

    used = set()
    for base, _, files in os.walk(src):
        for f in sorted(files):
            if not f.endswith((".h", ".cpp")):
                continue
            path = os.path.join(base, f)
            rel = os.path.relpath(path, src)
            a = dir_of(rel)
            if a is None:
                faults.append(f"src/{rel}: in no library of CMakeLists.txt")
                continue
            with open(path, encoding="utf-8") as fh:
                for n, line in enumerate(fh, 1):
                    m = INCLUDE.match(line)
                    if not m or not os.path.exists(os.path.join(src, m.group(1))):
                        continue
                    b = dir_of(m.group(1))
                    if b is None or b == a:
                        continue
                    used.add((a, b))
                    la, lb = layer_of(a), layer_of(b)
                    where = f"src/{rel}:{n}: {a} -> {b} ({m.group(1)})"
                    if la is not None and lb is not None and (lb > la or (lb == la and la != 0)):
                        faults.append(f"{where}: points up or sideways in the layer order")
                    elif b not in reach(a):
                        faults.append(f"{where}: not declared in CMakeLists.txt")

    for a, targets in sorted(declared.items()):
        if layer_of(a) == 0:
            continue
        for b in sorted(targets):
            if layer_of(b) not in (None, 0) and (a, b) not in used:
                faults.append(f"CMakeLists.txt: {lib_of_dir[a]} ({a}) links {lib_of_dir[b]} ({b}), which none of its files include")

    for f in faults:
        print(f)
    if faults:
        print(f"check_layers: {len(faults)} fault(s)")
        return 1
    print(f"check_layers: {len(dirs)} libraries, {len(used)} arrows between them, all pointing down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
