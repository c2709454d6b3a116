#!/usr/bin/env python3
"""check_module_includes.py <repository> <image targets> <include folders> <public headers>
                          <shared folders> [target:header]...

Checks the image library's include layout:
- a source file of an image archive includes no header of a module folder that
  the archive does not link (directly or through what it links);
- an include of a header of another image folder names that folder
  ("CDC/CDCCommon.h"), in the library and in every other component; the
  public headers (imaging/interface/include) are named alone ("Imvara.h");
- a file of the library, the backend, the drivers or the application
  includes of another image module only that module's public headers, unless
  the two folders share all their headers; every public header is included
  from outside its module, so a list cannot go stale;
- the archives' links form no cycle;
- no target has an image module folder on its include path but the folders
  of its own sources, and no target gives one to what links it: the image
  archives give imaging/ and the public folder only.
The image target list has one line per target of the image library:
name|sources|direct link libraries. The include folder list has one line per
target of the tree: name|source folder|sources|include folders|interface
include folders (lists separated by ';'). The public header list has one
line per module folder (or more): Folder:Header,Header...; the shared folder list one
line per pair: Folder:Folder. Each target:header argument names
one crossing that is known and kept; a known crossing that is no longer there
fails too, so the list cannot go stale."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
PUBLIC = "interface/include"
ROOTS = ("imaging", "sane", "scanner", "tests", "bench", "tools", "app")
EXTS = (".h", ".hpp", ".c", ".cc", ".cpp", ".cxx", ".inc")


def split(field):
    return [x for x in field.split(";") if x]


def main(repo, listing, folders_listing, public_listing, shared_listing, known):
    imaging = os.path.join(repo, "imaging")
    faults = []
    public, shared = {}, set()
    for line in open(public_listing):
        if ":" in line:
            folder, names = line.strip().split(":", 1)
            public.setdefault(folder, set()).update(n for n in names.split(",") if n)
    for line in open(shared_listing):
        if ":" in line:
            a, b = line.strip().split(":", 1)
            shared |= {(a, b), (b, a)}
    used = set()

    # Where each image header lies (folder relative to imaging/).
    folder_of = {}
    for d, dirs, files in os.walk(imaging):
        for f in files:
            if f.endswith(".h"):
                rel = os.path.relpath(d, imaging)
                if f in folder_of:
                    faults.append("%s is in both imaging/%s and imaging/%s" % (f, folder_of[f], rel))
                folder_of[f] = rel

    # Every include of an image header outside its folder names the folder.
    for root in ROOTS:
        for d, dirs, files in os.walk(os.path.join(repo, root)):
            dirs[:] = [x for x in dirs if not x.startswith(".") and x != "build"]
            for f in files:
                if not f.endswith(EXTS):
                    continue
                path = os.path.join(d, f)
                for h in INCLUDE.findall(open(path, errors="replace").read()):
                    base = os.path.basename(h)
                    if base not in folder_of or ("/" not in h and os.path.exists(os.path.join(d, h))):
                        continue
                    folder = folder_of[base]
                    if os.path.normpath(d) == os.path.join(imaging, folder) or folder == PUBLIC:
                        want = base
                    else:
                        want = folder + "/" + base
                    if h != want and os.path.normpath(os.path.join(d, h)) != os.path.join(imaging, folder, base):
                        faults.append("%s includes \"%s\": write \"%s\"" % (os.path.relpath(path, repo), h, want))
                    elif h != want:
                        faults.append("%s includes \"%s\" by a relative path: write \"%s\"" %
                                      (os.path.relpath(path, repo), h, want))

    # Across modules, only public headers.
    for root in ("imaging", "sane", "scanner", "app"):
        for d, dirs, files in os.walk(os.path.join(repo, root)):
            dirs[:] = [x for x in dirs if not x.startswith(".") and x != "build"]
            rel = os.path.relpath(d, imaging) if root == "imaging" else None
            for f in files:
                if not f.endswith(EXTS):
                    continue
                path = os.path.join(d, f)
                for h in INCLUDE.findall(open(path, errors="replace").read()):
                    folder, _, base = h.rpartition("/")
                    if folder_of.get(base) != folder or folder == PUBLIC or folder == rel or (rel, folder) in shared:
                        continue
                    if base in public.get(folder, ()):
                        used.add((folder, base))
                        continue
                    faults.append("%s includes %s, which is not a public header of %s (%s)" %
                                  (os.path.relpath(path, repo), h, folder,
                                   ", ".join(sorted(public.get(folder, ()))) or "none"))
    for folder in sorted(public):
        for base in sorted(public[folder]):
            if folder_of.get(base) != folder:
                faults.append("%s lists %s, which is not in imaging/%s" % (public_listing, base, folder))
            elif (folder, base) not in used:
                faults.append("nothing outside %s includes %s: drop it from its public headers" % (folder, base))

    # Each archive includes only the modules it links.
    sources, links = {}, {}
    for line in open(listing):
        parts = line.rstrip("\n").split("|")
        if len(parts) != 3:
            continue
        name, srcs, libs = parts
        files = [s if os.path.isabs(s) else os.path.join(imaging, s) for s in split(srcs)]
        sources[name] = [os.path.normpath(f) for f in files]
        links[name] = split(libs)

    def closure(name):
        seen, todo = set(), [name]
        while todo:
            t = todo.pop()
            if t in seen or t not in sources:
                continue
            seen.add(t)
            todo.extend(links[t])
        return seen

    # The archives' links go one way: no archive reaches itself.
    for name in sorted(sources):
        if any(name in closure(t) for t in links[name] if t != name and t in sources):
            faults.append("%s links an archive that links it back" % name)

    owned = {os.path.dirname(f) for files in sources.values() for f in files}
    seen = set()
    for name, files in sorted(sources.items()):
        reach = {os.path.dirname(f) for t in closure(name) for f in sources[t]}
        for f in files:
            if not f.endswith(".cpp"):
                continue
            own = os.path.dirname(f)
            for h in INCLUDE.findall(open(f, errors="replace").read()):
                base = os.path.basename(h)
                if base not in folder_of:
                    continue
                folder = os.path.join(imaging, folder_of[base])
                if folder == own or folder in reach or folder not in owned:
                    continue
                if (name, base) in known:
                    seen.add((name, base))
                    continue
                faults.append("%s: %s includes %s of %s, which it does not link" %
                              (name, os.path.relpath(f, imaging), h, folder_of[base]))
    for name, h in sorted(known - seen):
        faults.append("%s no longer includes %s: drop it from the known crossings" % (name, h))

    # No module folder on another target's include path.
    shared = {os.path.normpath(imaging), os.path.join(imaging, PUBLIC)}
    modules = {os.path.join(imaging, f) for f in set(folder_of.values())} - shared
    genex = re.compile(r"^\$<BUILD_INTERFACE:(.*)>$")
    targets = 0
    for line in open(folders_listing):
        parts = line.rstrip("\n").split("|")
        if len(parts) != 5:
            continue
        targets += 1
        name, sdir, srcs, own, given = parts
        mine = {os.path.dirname(os.path.normpath(s if os.path.isabs(s) else os.path.join(sdir, s)))
                for s in split(srcs) if not s.startswith("$<")}
        for kind, dirs in (("has", own), ("gives what links it", given)):
            for d in split(dirs):
                m = genex.match(d)
                d = os.path.normpath(m.group(1) if m else d)
                if d not in modules or (kind == "has" and d in mine):
                    continue
                faults.append("%s %s %s on its include path: use imaging/ and name the folder" %
                              (name, kind, os.path.relpath(d, repo)))
    if targets == 0:
        faults.append("%s lists no target" % folders_listing)

    for line in faults:
        print(line)
    if not faults:
        print("%d archives include only what they link, by module folder and public header; "
              "%d targets keep module folders private" % (len(sources), targets))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(os.path.normpath(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5],
                  {tuple(a.split(":", 1)) for a in sys.argv[6:]}))
