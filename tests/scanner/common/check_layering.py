#!/usr/bin/env python3
"""Fails when a scanner driver or the SANE backend takes a header from a folder
it must not: the low-level driver (scanner/lld) and the driver interface
library (scanner/driver) take from their own folders and scanner/common only,
the backend (sane) from neither driver folder, scanner/common from none of
them. Checked three ways: the include path of each target, the headers the
compiler found for each object (Ninja's dependency log), and the include
lines of the sources. The backend also takes from scanner/common only the
records and the JFIF writer, none of the drivers' stage chain and arithmetic
(imageprocess/, calibration/), and from the image library only its public
headers and its core's: its include path and its objects' headers say so,
and the link of its shared library (BACKEND, under Ninja) names no archive
of scanner/common but the JFIF writer's and not the JPEG-only build.

usage: check_layering.py SOURCE_DIR LAYER_TARGETS BUILD_DIR [NINJA [BACKEND]]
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
# What the backend may take from the image library: the folder itself (for
# "core/..." names) and its public headers; headers only from these two.
IMAGING = "imaging"
BACKEND_IMAGING_DIRS = ["imaging", "imaging/interface/include"]
BACKEND_IMAGING_HEADERS = ["imaging/interface/include", "imaging/core"]
# The archives of scanner/common the backend links: the JFIF writer's only;
# and never the image library's JPEG-only build.
BACKEND_ARCHIVES = {"libovr_jfif_writer.a"}
JPEG_BUILD = "libimva_jpeg_exports.a"


def inside(path, folder):
    return path == folder or path.startswith(folder + os.sep)


def side_of(path, source):
    """The side whose folder holds an absolute path, or None."""
    for side, rel in FOLDERS.items():
        if inside(path, os.path.join(source, rel)):
            return side
    return None


def backend_takes(path, source, dirs_only):
    """Why the backend must not take a folder (or header) of scanner/common or
    the image library, or None."""
    common = os.path.join(source, FOLDERS["common"])
    if inside(path, common) and (path != common if dirs_only else os.path.dirname(path) != common):
        return "a part of the drivers' shared layer"
    if inside(path, os.path.join(source, IMAGING)):
        allowed = BACKEND_IMAGING_DIRS if dirs_only else BACKEND_IMAGING_HEADERS
        if dirs_only and os.path.relpath(path, source) not in allowed:
            return "an image-library folder other than its public headers"
        if not dirs_only and not any(inside(path, os.path.join(source, a)) for a in allowed):
            return "an image-library header other than its public and core ones"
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
                why = backend_takes(d, source, True) if side == "sane" else None
                if why:
                    faults.append(f"{target} (sane) has {os.path.relpath(d, source)} on its include path, {why}")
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
        why = backend_takes(path, source, False) if side == "sane" else None
        if why:
            faults.append(f"{obj} (sane) includes {os.path.relpath(path, source)}, {why}")
    for side, target in MUST_BE_BUILT.items():
        if target in targets and target not in seen:
            faults.append(f"no object of {target} in the build's dependency log: build the tree first")


def check_backend_link(build, ninja, backend, faults):
    if not ninja or not backend:
        print("not a Ninja build: the backend's link is not checked")
        return
    rel = os.path.relpath(os.path.realpath(backend), build)
    commands = subprocess.run([ninja, "-C", build, "-t", "commands", rel], capture_output=True, text=True,
                              check=True).stdout.splitlines()
    link = commands[-1].split() if commands else []
    if rel not in link:
        faults.append(f"no link command of {rel} in the build")
        return
    common = os.path.join(build, FOLDERS["common"])
    for word in link:
        if not word.endswith(".a"):
            continue
        archive = os.path.normpath(os.path.join(build, word))
        name = os.path.basename(archive)
        if (inside(archive, common) and name not in BACKEND_ARCHIVES) or name == JPEG_BUILD:
            faults.append(f"the backend {rel} links {os.path.relpath(archive, build)}")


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
    backend = sys.argv[5] if len(sys.argv) > 5 else ""
    faults = []
    targets = check_include_paths(source, listing, faults)
    check_objects(source, build, ninja, targets, faults)
    check_backend_link(build, ninja, backend, faults)
    check_sources(source, faults)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} places cross the scanner layers")
        return 1
    print(f"{len(targets)} targets: no include crosses the scanner layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
