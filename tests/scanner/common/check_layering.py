#!/usr/bin/env python3
"""Fails when a scanner driver or the SANE backend takes a header from a folder
it must not: the low-level driver (scanner/lld) and the driver interface
library (scanner/driver) take from their own folders and scanner/common only,
the backend (sane) from neither driver folder, scanner/common from none of
them. Checked three ways: the include path of each target, the headers the
compiler found for each object (Ninja's dependency log), and the include
lines of the sources.

usage: check_layering.py SOURCE_DIR LAYER_TARGETS BUILD_DIR [NINJA]
LAYER_TARGETS holds lines "<side> <target> <dir>|<dir>|...".
"""
import os
import re
import subprocess
import sys

FOLDERS = {
    "common": "scanner/common",
    "lld": "scanner/lld",
    "driver": "scanner/driver",
    "sane": "sane",
}
FORBIDDEN = {
    "common": ["lld", "driver", "sane"],
    "lld": ["driver", "sane"],
    "driver": ["lld", "sane"],
    "sane": ["lld", "driver"],
}
# Each side's objects the dependency check must find in a built tree.
MUST_BE_BUILT = {"lld": "ovrlld_core", "driver": "ovrdrv_core", "sane": "vexo_sane_core"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def inside(path, folder):
    return path == folder or path.startswith(folder + os.sep)


def side_of(path, source):
    """The side whose folder holds an absolute path, or None."""
    for side, rel in FOLDERS.items():
        if inside(path, os.path.join(source, rel)):
            return side
    return None


def check_include_paths(source, listing, faults):
    targets = {}
    with open(listing) as f:
        for line in f:
            parts = line.rstrip("\n").split(" ", 2)
            if len(parts) < 2:
                continue
            side, target = parts[0], parts[1]
            dirs = [d for d in (parts[2] if len(parts) > 2 else "").split("|") if d]
            targets[target] = side
            for d in dirs:
                d = os.path.normpath(d)
                other = side_of(d, source)
                if other in FORBIDDEN[side]:
                    faults.append(f"{target} ({FOLDERS[side]}) has {os.path.relpath(d, source)} on its include path")
    return targets


def check_objects(source, build, ninja, targets, faults):
    if not ninja:
        print("not a Ninja build: the objects' headers are not checked")
        return
    out = subprocess.run([ninja, "-C", build, "-t", "deps"], capture_output=True, text=True, check=True).stdout
    seen = set()
    target = None
    obj = None
    for line in out.splitlines():
        if line and not line[0].isspace():
            obj = line.split(":", 1)[0]
            m = re.search(r"CMakeFiles/([^/]+)\.dir/", obj)
            target = m.group(1) if m and m.group(1) in targets else None
            if target:
                seen.add(target)
            continue
        header = line.strip()
        if not target or not header:
            continue
        path = os.path.normpath(os.path.join(build, header))
        other = side_of(path, source)
        side = targets[target]
        if other in FORBIDDEN[side]:
            faults.append(f"{obj} ({FOLDERS[side]}) includes {os.path.relpath(path, source)}")
    for side, target in MUST_BE_BUILT.items():
        if target in targets and target not in seen:
            faults.append(f"no object of {target} in the build's dependency log: build the tree first")


def check_sources(source, faults):
    names = {}
    for side, rel in FOLDERS.items():
        for root, _, files in os.walk(os.path.join(source, rel)):
            for name in files:
                names.setdefault(name, set()).add(side)
    for side, rel in FOLDERS.items():
        allowed = {side, "common"}
        for root, _, files in os.walk(os.path.join(source, rel)):
            for name in files:
                if not name.endswith((".h", ".hpp", ".c", ".cpp", ".cc")):
                    continue
                path = os.path.join(root, name)
                with open(path, errors="replace") as f:
                    text = f.read()
                for included in INCLUDE.findall(text):
                    where = os.path.relpath(path, source)
                    if "/" in included:
                        target = os.path.normpath(os.path.join(root, included))
                        other = side_of(target, source)
                        if other in FORBIDDEN[side]:
                            faults.append(f"{where} includes {os.path.relpath(target, source)}")
                            continue
                    holders = names.get(os.path.basename(included), set())
                    if holders and not holders & allowed and holders & set(FORBIDDEN[side]):
                        faults.append(f'{where} includes "{included}", a header of {", ".join(sorted(holders))} only')


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    source = os.path.realpath(sys.argv[1])
    listing, build = sys.argv[2], os.path.realpath(sys.argv[3])
    ninja = sys.argv[4] if len(sys.argv) > 4 else ""
    faults = []
    targets = check_include_paths(source, listing, faults)
    check_objects(source, build, ninja, targets, faults)
    check_sources(source, faults)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} includes cross the scanner layers")
        return 1
    print(f"{len(targets)} targets: no include crosses the scanner layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
