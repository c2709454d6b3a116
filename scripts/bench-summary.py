"""The table of the paired benchmarks in Google Benchmark JSON files:
python3 scripts/bench-summary.py FILE.json...

A paired benchmark reports the peer's mean time a run, peer_ms, and vs_peer,
the peer's total time over ours; our time is peer_ms / vs_peer. Failed runs
and aggregates are left out."""
import json
import os
import sys


def rows(path):
    with open(path) as f:
        data = json.load(f)
    program = os.path.basename(path).removesuffix(".json")
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" or b.get("error_occurred"):
            continue
        peer, ratio = b.get("peer_ms"), b.get("vs_peer")
        if peer is None or not ratio:
            continue
        yield program, b["name"], peer / ratio, peer, ratio


def main(paths):
    table = [r for p in paths for r in rows(p)]
    if not table:
        print("no paired benchmark ran")
        return 1
    width = max(len(f"{p} {n}") for p, n, *_ in table)
    print(f"{'benchmark':<{width}}  {'ours ms':>10}  {'peer ms':>10}  {'peer/ours':>9}")
    for program, name, own, peer, ratio in table:
        print(f"{program + ' ' + name:<{width}}  {own:>10.2f}  {peer:>10.2f}  {ratio:>9.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
