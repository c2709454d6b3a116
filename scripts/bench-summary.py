"""The tables of a benchmark run, from the Google Benchmark JSON files of the
benchmark programs and the text of the scan road's runs:
  python3 scripts/bench-summary.py [--load DIR] FILE...
  python3 scripts/bench-summary.py --load-runs

FILE is PROGRAM.json (one a program) or scanimage-throughput-MODEL.txt.
--load DIR: the JSON files of the same programs run beside a load on every
core. --load-runs prints "PROGRAM FILTER" for each program that has rows run
beside a load, which scripts/bench runs.

Prints the conditions of the run; the table of goals, one row a piece of
work, saying "no" wherever a goal is not met; the measures without goals;
the rows beside a load, each side's time quiet and beside the load (ours
slowing no more than the peer is the goal); and every paired benchmark of
the run. A paired benchmark's time is ours; it reports the peer's mean time
(peer_ms) and the peer's total time over ours (vs_peer: above 1, ours is
faster). Failed runs and aggregates are left out. The tables are Markdown,
as the README holds them."""
import json
import os
import re
import sys
from fnmatch import fnmatchcase

# Name parts that say how a benchmark was timed, not what it ran.
TIMING = re.compile(r"^(manual_time|real_time|iterations:\d+|min_time:[\d.]+|repeats:\d+)$")
UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def normal(name):
    return "/".join(p for p in name.split("/") if not TIMING.match(p))


class Result:
    def __init__(self, program, b):
        self.program, self.name = program, normal(b["name"])
        self.ours = b["real_time"] * UNIT_MS[b.get("time_unit", "ns")]
        self.peer = b.get("peer_ms")
        self.counters = b


def read_json(path):
    with open(path) as f:
        data = json.load(f)
    program = os.path.basename(path).removesuffix(".json")
    results = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" or b.get("error_occurred"):
            continue
        r = Result(program, b)
        results[(program, r.name)] = r
    return program, data.get("context", {}), results


def read_dir(folder):
    results = {}
    if folder and os.path.isdir(folder):
        for f in sorted(os.listdir(folder)):
            if f.endswith(".json"):
                results.update(read_json(os.path.join(folder, f))[2])
    return results


def find(results, program, pattern):
    hits = [r for (p, n), r in results.items() if p == program and fnmatchcase(n, pattern)]
    return hits[0] if len(hits) == 1 else None


def ms(v):
    return f"{v:.0f} ms" if v >= 100 else f"{v:.1f} ms" if v >= 10 else f"{v:.2f} ms"


class Within:
    """Ours takes at most `factor` times the peer's time."""

    def __init__(self, factor, peer=""):
        self.factor, self.peer = factor, peer

    def text(self):
        return f"<= {self.peer}" if self.factor == 1 and self.peer else f"<= {self.factor:g}x the peer's time"

    def met(self, r):
        return r.peer is not None and r.ours <= self.factor * r.peer


class AtMost:
    """Ours takes at most `limit` ms."""

    def __init__(self, limit):
        self.limit = limit

    def text(self):
        return f"<= {self.limit / 1000:g} s" if self.limit >= 1000 else f"<= {self.limit:g} ms"

    def met(self, r):
        return r.ours <= self.limit


# The table of goals: the work, the peer's name, the goal, and its cells
# (program, benchmark pattern), which one row shows side by side ("a / b").
def pages(prefix, suffix):
    return [f"{prefix}/page:{p}/{suffix}" for p in ("scan", "photo", "marks")]


T1, T8 = "ours_threads:1/peer_threads:1", "ours_threads:8/peer_threads:8"
T81 = "ours_threads:8/peer_threads:1"
JPEG = ["Color420", "Color444", "Gray"]
GOALS = [
    *[(f"JPEG encode 4:2:0 / 4:4:4 / gray, {label}, equal PSNR, one thread each (`imva_bench`)", "TurboJPEG",
       Within(1, "TurboJPEG"), [("imva_bench", f"BM_Encode_{m}_Paired/page:{page}/{T1}") for m in JPEG])
      for label, page in (("rendered scan", "scan"), ("photograph", "photo"), ("near-blank page", "marks"))],
    ("camera finders 1 / 2, three photographs, one thread each (`cdfc_bench`)", "OpenCV", Within(1, "OpenCV"),
     [("cdfc_bench", f"BM_CameraFinder_Paired/{T1}"), ("cdfc_bench", f"BM_CameraFinder2_Paired/{T1}")]),
    ("camera finders 1 / 2, three photographs, eight threads each (`cdfc_bench`)", "OpenCV", Within(1, "OpenCV"),
     [("cdfc_bench", f"BM_CameraFinder_Paired/{T8}"), ("cdfc_bench", f"BM_CameraFinder2_Paired/{T8}")]),
    *[(f"camera finders 1 / 2, three photographs, OpenCV searching a quarter-size copy, {n} (`cdfc_bench`)",
       "OpenCV", Within(1, "OpenCV"),
       [("cdfc_bench", f"BM_CameraFinder{k}_Paired/peer_search:quarter/{t}") for k in ("", "2")])
      for n, t in (("one thread each", T1), ("eight threads each", T8))],
    ("book-scan shadow removal, gray / colour, one thread each (`bsc_bench`)", "Leptonica", Within(1, "Leptonica"),
     [("bsc_bench", f"BM_ShadowRemoval_Paired/channels:{c}/{T1}") for c in (1, 3)]),
    ("book-scan shadow removal, gray / colour, ours on eight threads, Leptonica on its one (`bsc_bench`)",
     "Leptonica", Within(1, "Leptonica"), [("bsc_bench", f"BM_ShadowRemoval_Paired/channels:{c}/{T81}") for c in (1, 3)]),
    ("backend resolution change 300 to 600 dpi gray, scan / photograph / near-blank page, one thread each "
     "(`sane_bench`)", "OpenCV", Within(1, "OpenCV"),
     [("sane_bench", p) for p in pages("BM_Resample_300to600_Gray_Paired", T1)]),
    ("two-side merge against the plain route and a join, one thread each (`cdcs_bench`)", "plain route",
     Within(1.2), [("cdcs_bench", f"BM_Merge2SideVsPlainRouteAndConcat/{T1}")]),
    ("two-side merge against the plain route and a join, eight threads each (`cdcs_bench`)", "plain route",
     Within(1.2), [("cdcs_bench", f"BM_Merge2SideVsPlainRouteAndConcat/{T8}")]),
    ("automatic colour dropout, quality mode, filter 1 / 5, one thread each (`colour_bench`)", "OpenCV inRange",
     Within(1.5), [("colour_bench", f"BM_AutoDropout_Paired/filter:{f}/fast:0/{T1}") for f in (1, 5)]),
    ("automatic colour dropout, quality mode, filter 1 / 5, eight threads each (`colour_bench`)", "OpenCV inRange",
     Within(1.5), [("colour_bench", f"BM_AutoDropout_Paired/filter:{f}/fast:0/{T8}") for f in (1, 5)]),
    ("backend page pipeline, line art (`sane_pipeline_bench`)", "", AtMost(20),
     [("sane_pipeline_bench", "BM_PagePipeline_Lineart_CropDeskew_BlankPage")]),
    ('crop-deskew "Automatic" against "White Background", in process (`sane_pipeline_bench`)', '"White Background"',
     Within(1.3), [("sane_pipeline_bench", "BM_PagePipeline_CropDeskew_Automatic_Paired/*")]),
    ("multi-document crop, 3 pages, one thread each (`mcd_bench`)", "OpenCV", Within(1, "OpenCV"),
     [("mcd_bench", f"BM_MultiCropDeskew_Paired/{T1}")]),
    ("multi-document crop, 3 pages, eight threads each (`mcd_bench`)", "OpenCV", Within(1, "OpenCV"),
     [("mcd_bench", f"BM_MultiCropDeskew_Paired/{T8}")]),
    *[(f"form-line removal, thin / thick / skewed / double, {n} (`flr_bench`)", "OpenCV", Within(1, "OpenCV"),
       [("flr_bench", f"BM_FormLinesRemoval_VsOpenCv/form:{f}/{t}") for f in ("thin", "thick", "skewed", "double")])
      for n, t in (("one thread each", T1), ("eight threads each", T8))],
    ("orientation, halftone page, mode 8, 300 dpi (`ao_bench`)", "", AtMost(1000), [("ao_bench", "BM_Mode8WorstCase")]),
]

# Measures without goals, shown as the goals are; a row with a pair of
# counter names shows those counters (ours, the peer's) in place of the times.
ALSO = [
    ("JPEG encode 4:2:0 / 4:4:4 / gray, rendered scan, ours on eight threads, TurboJPEG on its one (`imva_bench`)",
     "TurboJPEG", [("imva_bench", f"BM_Encode_{m}_Paired/page:scan/{T81}") for m in JPEG]),
    *[(f"JPEG stream size, 4:2:0 / 4:4:4 / gray, {label}, at the PSNR of the rows above (`imva_bench`)", "TurboJPEG",
       [("imva_bench", f"BM_Encode_{m}_Paired/page:{page}/{T1}") for m in JPEG], ("KiB_own", "KiB_peer", "KiB"))
      for label, page in (("rendered scan", "scan"), ("photograph", "photo"), ("near-blank page", "marks"))],
    ("JPEG decode 4:2:0 / gray, rendered scan, against TurboJPEG's fast decode (the same work), one thread each "
     "(`imva_bench`)", "TurboJPEG",
     [("imva_bench", f"BM_Decode_{m}_Paired/page:scan/peer_decode:fast/{T1}") for m in ("Color420", "Gray")]),
    ("backend resolution change 300 to 600 dpi gray on noise, one thread each (`sane_bench`)", "OpenCV",
     [("sane_bench", f"BM_Resample_300to600_Gray_Paired/page:noise/{T1}")]),
    ("backend resolution change 300 to 200 dpi colour, scan / photograph / near-blank page, one thread each "
     "(`sane_bench`)", "OpenCV", [("sane_bench", p) for p in pages("BM_Resample_300to200_Colour_Paired", T1)]),
    ("background smoothing / removal, ours on eight threads, Leptonica on its one (`background_bench`)", "Leptonica",
     [("background_bench", f"BM_BackgroundSmoothing_VsLeptonicaBackgroundNorm/{T81}"),
      ("background_bench", f"BM_BackgroundRemoval_VsLeptonicaCleanToWhite/{T81}")]),
    ("colour detection, ranges 50 / 100, eight threads each (`background_bench`)", "OpenCV k-means",
     [("background_bench", f"BM_ColourDetection_VsOpenCvKmeans/dr:{d}/{T8}") for d in (50, 100)]),
    ("colour detection, ranges 50 / 100, ours on eight threads, Leptonica on its one (`background_bench`)",
     "Leptonica median cut",
     [("background_bench", f"BM_ColourDetection_VsLeptonicaMedianCut/dr:{d}/{T81}") for d in (50, 100)]),
    ("fixed-colour dropouts filter / exact / listed / keep, eight threads each (`colour_bench`)", "OpenCV inRange",
     [("colour_bench", f"BM_Library_Paired/case:{c}/{T8}") for c in ("filter", "exact", "listed", "keep")]),
    ("automatic colour-page detection, colour / gray page, ours on eight threads, Leptonica on its one "
     "(`colour_bench`)", "Leptonica", [("colour_bench", f"BM_AutoColorDetection_Paired/colour:{c}/{T81}") for c in (1, 0)]),
    ("orientation, 1-bit Latin pages at 200 / 300 / 600 dpi, turned, one thread each (`ao_bench`)", "Tesseract OSD",
     [("ao_bench", f"BM_AutoOrientation_VsTesseractOSD/cjk:0/dpi:{d}/turned:1/{T1}") for d in (200, 300, 600)]),
    ("machine-readable zones, three pages, eight threads each (`mrd_bench`)", "Tesseract",
     [("mrd_bench", f"BM_MrzPages/{T8}")]),
]

# The rows timed quiet and beside a load on every core.
LOADED = [
    ("automatic colour dropout, quality mode, filter 1, eight threads each", "OpenCV inRange", "colour_bench",
     f"BM_AutoDropout_Paired/filter:1/fast:0/{T8}"),
    ("automatic colour dropout, quality mode, filter 1, one thread each", "OpenCV inRange", "colour_bench",
     f"BM_AutoDropout_Paired/filter:1/fast:0/{T1}"),
    ("fixed-colour dropout, exact colour, eight threads each", "OpenCV inRange", "colour_bench",
     f"BM_Library_Paired/case:exact/{T8}"),
    ("two-side merge, eight threads each", "plain route", "cdcs_bench", f"BM_Merge2SideVsPlainRouteAndConcat/{T8}"),
    ("camera finder 1, eight threads each", "OpenCV", "cdfc_bench", f"BM_CameraFinder_Paired/{T8}"),
    ("camera finder 2, eight threads each", "OpenCV", "cdfc_bench", f"BM_CameraFinder2_Paired/{T8}"),
    ("camera finder 1, one thread each", "OpenCV", "cdfc_bench", f"BM_CameraFinder_Paired/{T1}"),
    ("multi-document crop, eight threads each", "OpenCV", "mcd_bench", f"BM_MultiCropDeskew_Paired/{T8}"),
    ("form-line removal, thick, eight threads each", "OpenCV", "flr_bench", f"BM_FormLinesRemoval_VsOpenCv/form:thick/{T8}"),
    ("book-scan shadow removal, colour, ours on eight threads", "Leptonica (one)", "bsc_bench",
     f"BM_ShadowRemoval_Paired/channels:3/{T81}"),
    ("JPEG encode 4:2:0, rendered scan, ours on eight threads", "TurboJPEG (one)", "imva_bench",
     f"BM_Encode_Color420_Paired/page:scan/{T81}"),
    ("colour to gray, rendered scan, eight threads each", "OpenCV", "imva_bench", f"BM_Color2Gray_Paired/page:scan/{T8}"),
]


def cells(results, spec):
    return [(p, pat, find(results, p, pat)) for p, pat in spec]


def joined(values):
    return " / ".join(values)


def goals_table(results):
    print("| work | ours | peer | peer/ours | goal | met |")
    print("|---|---|---|---|---|---|")
    for work, peer, goal, spec in GOALS:
        cs = cells(results, spec)
        found = [r for _, _, r in cs if r]
        ours = joined(ms(r.ours) if r else "not run" for _, _, r in cs)
        peers = joined(ms(r.peer) for r in found if r.peer is not None)
        ratio = joined(f"{r.peer / r.ours:.2f}x" for r in found if r.peer is not None)
        misses = [i for i, (_, _, r) in enumerate(cs) if not r or not goal.met(r)]
        if len(found) < len(cs):
            met = "no (not all run)"
        elif not misses:
            met = "yes"
        elif len(cs) == 1 or len(misses) == len(cs):
            met = "no"
        else:
            met = "no (" + joined("no" if i in misses else "yes" for i in range(len(cs))) + ")"
        peer_cell = f"{peer} {peers}".strip() if peers else peer
        print(f"| {work} | {ours} | {peer_cell} | {ratio} | {goal.text()} | {met} |")


def also_table(results):
    print("| also measured | ours | peer | peer/ours |")
    print("|---|---|---|---|")
    for work, peer, spec, *shown in ALSO:
        cs = [r for _, _, r in cells(results, spec)]
        if shown:
            own_name, peer_name, unit = shown[0]
            pairs = [(r.counters.get(own_name), r.counters.get(peer_name)) if r else (None, None) for r in cs]
            ours = joined(f"{o:.0f} {unit}" if o is not None else "not run" for o, _ in pairs)
            peers = joined(f"{p:.0f} {unit}" for o, p in pairs if p is not None)
            ratio = joined(f"{p / o:.2f}x" for o, p in pairs if o and p is not None)
        else:
            ours = joined(ms(r.ours) if r else "not run" for r in cs)
            peers = joined(ms(r.peer) for r in cs if r and r.peer is not None)
            ratio = joined(f"{r.peer / r.ours:.2f}x" for r in cs if r and r.peer is not None)
        print(f"| {work} | {ours} | {peer} {peers} | {ratio} |")


def loaded_table(quiet, loaded):
    print("| beside a load on every core | ours quiet, beside the load | slowdown | peer quiet, beside the load "
          "| slowdown | goal: ours slows no more | met |")
    print("|---|---|---|---|---|---|---|")
    for work, peer, program, pattern in LOADED:
        q, l = find(quiet, program, pattern), find(loaded, program, pattern)
        if not q or not l or q.peer is None or l.peer is None:
            print(f"| {work} | not run | | {peer} | | | no (not run) |")
            continue
        own, other = l.ours / q.ours, l.peer / q.peer
        met = "yes" if own <= other else "no"
        print(f"| {work} | {ms(q.ours)}, {ms(l.ours)} | {own:.2f}x | {peer} {ms(q.peer)}, {ms(l.peer)} | {other:.2f}x "
              f"| {own:.2f}x <= {other:.2f}x | {met} |")


def scan_road(paths):
    for path in paths:
        model = os.path.basename(path).removeprefix("scanimage-throughput-").removesuffix(".txt")
        with open(path) as f:
            lines = [l.strip() for l in f if l.startswith(("median:", "processor time"))]
        print(f"scanimage-throughput {model}: " + "; ".join(lines))


def paired_table(results):
    table = [r for r in results.values() if r.peer is not None]
    if not table:
        print("no paired benchmark ran")
        return
    width = max(len(f"{r.program} {r.name}") for r in table)
    print(f"{'benchmark':<{width}}  {'ours ms':>10}  {'peer ms':>10}  {'peer/ours':>9}")
    for r in table:
        print(f"{r.program + ' ' + r.name:<{width}}  {r.ours:>10.2f}  {r.peer:>10.2f}  {r.peer / r.ours:>9.2f}")


def load_runs():
    runs = {}
    for _, _, program, pattern in LOADED:
        runs.setdefault(program, []).append("^" + pattern.replace("*", ".*"))
    for program, filters in runs.items():
        print(program, "|".join(filters))


def main(args):
    if args == ["--load-runs"]:
        load_runs()
        return 0
    load_dir = None
    if len(args) >= 2 and args[0] == "--load":
        load_dir, args = args[1], args[2:]
    quiet, contexts = {}, {}
    for path in (a for a in args if a.endswith(".json")):
        program, context, results = read_json(path)
        quiet.update(results)
        contexts[program] = context
    if not quiet:
        print("no benchmark ran")
        return 1
    conditions = sorted({(c.get("cpus_usable", "?"), c.get("openmp_idle_wait", "?"), c.get("allocator", "?"),
                          c.get("huge_pages", "?")) for c in contexts.values() if "allocator" in c})
    for cpus, wait, allocator, huge in conditions:
        print(f"conditions: {cpus} processors usable; OpenMP idle wait: {wait}; allocator: {allocator}; "
              f"huge pages: {huge}")
    print()
    goals_table(quiet)
    print()
    also_table(quiet)
    print()
    if load_dir:
        loaded_table(quiet, read_dir(load_dir))
        print()
    scan_road([a for a in args if a.endswith(".txt")])
    print()
    paired_table(quiet)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
