#!/usr/bin/env python3
"""check_module_includes.py <imaging folder> <target list> [target:header]...

Fails when a source file of an image archive includes a header of a module
folder that the archive does not link (directly or through what it links).
The target list has one line per target of the image library:
name|sources|direct link libraries (lists separated by ';'). A folder
belongs to the targets whose sources lie in it; a file's own folder and the
folders of the targets in its archive's link closure may be included. Each
target:header argument names one crossing that is known and kept; a known
crossing that is no longer there fails too, so the list cannot go stale."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def main(imaging, listing, known):
    sources, links = {}, {}
    for line in open(listing):
        parts = line.rstrip("\n").split("|")
        if len(parts) != 3:
            continue
        name, srcs, libs = parts
        files = [s if os.path.isabs(s) else os.path.join(imaging, s) for s in srcs.split(";") if s]
        sources[name] = [os.path.normpath(f) for f in files]
        links[name] = [l for l in libs.split(";") if l]
    owners = {}
    for name, files in sources.items():
        for f in files:
            owners.setdefault(os.path.dirname(f), set()).add(name)
    headers = {}
    for folder in owners:
        for h in os.listdir(folder):
            if h.endswith(".h"):
                headers.setdefault(h, set()).add(folder)

    def closure(name):
        seen, todo = set(), [name]
        while todo:
            t = todo.pop()
            if t in seen or t not in sources:
                continue
            seen.add(t)
            todo.extend(links[t])
        return seen

    faults, seen = [], set()
    for name, files in sorted(sources.items()):
        reach = {os.path.dirname(f) for t in closure(name) for f in sources[t]}
        for f in files:
            if not f.endswith(".cpp"):
                continue
            own = os.path.dirname(f)
            for h in INCLUDE.findall(open(f, errors="replace").read()):
                folders = headers.get(os.path.basename(h), set())
                if not folders or own in folders or folders & reach:
                    continue
                if (name, os.path.basename(h)) in known:
                    seen.add((name, os.path.basename(h)))
                    continue
                where = sorted(os.path.relpath(x, imaging) for x in folders)
                faults.append("%s: %s includes %s of %s, which it does not link" %
                              (name, os.path.relpath(f, imaging), h, " or ".join(where)))
    for name, h in sorted(known - seen):
        faults.append("%s no longer includes %s: drop it from the known crossings" % (name, h))
    for line in faults:
        print(line)
    if not faults:
        print("%d archives include only what they link" % len(sources))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(os.path.normpath(sys.argv[1]), sys.argv[2], {tuple(a.split(":", 1)) for a in sys.argv[3:]}))
