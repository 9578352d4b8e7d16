#!/usr/bin/env python3
"""Runs every benchmark row that has a peer beside that peer and prints
ours / peer for each.

Each program runs once with only its rows and their peers selected, three
repetitions interleaved in random order (so that a busy spell of the
machine falls on both sides alike), and the medians are compared. A ratio
above 1 means the peer is ahead. Rows whose program was not built (the
IGES and peer programs need OpenCASCADE) are reported as missing.

    bench/peer_guard.py [--build DIR] [--repetitions N] [--only TEXT] [--json FILE]

--only keeps the rows whose name contains TEXT. The exit status is 0 when
every selected row ran, 1 otherwise; the ratios themselves never fail the
run (a loaded machine moves them): compare them with the table kept in the
change that last touched a row. Rows that report the peak memory of their
process (the counter peak_MB, the cold reads) get a second table of ours
and the peer's peak memory.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

# (program, our row, the peer's row, what the two do)
PAIRS = [
    ("iges_bench", "ReadIGES", "OcctReadTransfer", "IGES read, 2,000 B-spline curves"),
    ("iges_bench", "ReadIGESTrimmed", "OcctReadTransferTrimmed", "IGES read, 200 trimmed surfaces"),
    ("iges_bench", "ReadIGESSurfaces", "OcctReadTransferSurfaces", "IGES read, 2,000 B-spline patches"),
    ("iges_bench", "ReadIGESSurfaces", "OcctReadTransferSurfacesEvaluated",
     "IGES read, 2,000 B-spline patches, both tabulated on our grids"),
    ("iges_bench", "ReadIGESSurfacesCold", "OcctReadTransferSurfacesCold",
     "IGES read in a fresh process, 2,000 B-spline patches"),
    ("iges_bench", "ImportIGES", "ReadIGESAfterPause",
     "the program's IGES import against the kernel's read, curves, each after a person's pause"),
    ("iges_bench", "ReadIGESAfterPainting", "ReadIGES",
     "the kernel's read after the toolkit's painting, registers cleared, against the read"),
    ("iges_bench", "ImportIGESSurfaces", "ReadIGESSurfacesAfterPause",
     "the program's IGES import against the kernel's read, patches, each after a person's pause"),
    ("iges_bench", "ReadIGESConics", "OcctReadTransferConics", "IGES read, 2,000 elliptic arcs"),
    ("iges_bench", "ReadIGESOffsets", "OcctReadTransferOffsets", "IGES read, 2,000 offset curves"),
    ("iges_bench", "ReadIGESOffsets", "OcctReadTransferOffsetsEvaluated",
     "IGES read, 2,000 offset curves, both evaluated"),
    ("iges_bench", "WriteIGES", "OcctWriteIGES", "IGES write, 2,000 B-spline curves"),
    ("stl_bench", "CheckSTL/100000", "AdmeshCheck/100000", "STL check, 10^5 facets"),
    ("stl_bench", "CheckSTL/1000000", "AdmeshCheck/1000000", "STL check, 10^6 facets"),
    ("stl_bench", "RepairSTL/100000", "AdmeshRepair/100000", "STL repair, 10^5 facets"),
    ("stl_bench", "RepairSTL/1000000", "AdmeshRepair/1000000", "STL repair, 10^6 facets"),
    ("dxf_bench", "ReadDXF/10000", "EzdxfRead/10000", "DXF read, 10^4 entities"),
    ("dxf_bench", "ReadDXF/100000", "EzdxfRead/100000", "DXF read, 10^5 entities"),
    ("kernel_peers_bench", "BM_ProjectKernel/5", "BM_ProjectOpenCascade/5", "projection, 5"),
    ("kernel_peers_bench", "BM_ProjectKernel/30", "BM_ProjectOpenCascade/30", "projection, 30"),
    ("kernel_peers_bench", "BM_OffsetPointKernel", "BM_OffsetPointOpenCascade", "offset point"),
    ("kernel_peers_bench", "BM_ChordHeightKernel/hull:0", "BM_ChordHeightBRepMesh/hull:0/matched:0",
     "chord-height tuning, round bilge"),
    ("kernel_peers_bench", "BM_ChordHeightKernel/hull:1", "BM_ChordHeightBRepMesh/hull:1/matched:0",
     "chord-height tuning, hard bilge"),
]


def run_program(path, rows, repetitions):
    """Medians (ms) of the rows and the medians of their peak_MB counters
    (for the rows that have one), by name."""
    pattern = "^(" + "|".join(re.escape(r) for r in sorted(rows)) + r")(/iterations:[0-9]+)?(/manual_time)?$"
    # The results go to a file of their own: the programs' own progress
    # lines go to standard output.
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "results.json")
        cmd = [path, "--benchmark_filter=" + pattern, "--benchmark_repetitions=%d" % repetitions,
               "--benchmark_enable_random_interleaving=true", "--benchmark_out=" + out,
               "--benchmark_out_format=json", "--benchmark_report_aggregates_only=true"]
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        try:
            with open(out) as f:
                data = json.load(f)
        except (OSError, ValueError):
            return {}, {}
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    medians, peaks = {}, {}
    for b in data.get("benchmarks", []):
        if b.get("aggregate_name") != "median" or b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"])
        # Rows timed by hand carry "/manual_time" and fixed iterations
        # "/iterations:N" in their names.
        name = re.sub(r"/(manual_time|iterations:\d+)", "", name)
        medians[name] = b["real_time"] * scale.get(b.get("time_unit", "ns"), 1e-6)
        if "peak_MB" in b:
            peaks[name] = b["peak_MB"]
    return medians, peaks


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(os.path.dirname(here), "build"),
                    help="the build folder (default: build/ beside bench/)")
    ap.add_argument("--repetitions", type=int, default=3)
    ap.add_argument("--only", default="")
    ap.add_argument("--json", help="also write the table to this file")
    args = ap.parse_args()

    pairs = [p for p in PAIRS if args.only in p[1] or args.only in p[2] or args.only in p[3]]
    by_program = {}
    for prog, ours, peer, _ in pairs:
        by_program.setdefault(prog, set()).update((ours, peer))
    medians, peaks = {}, {}
    for prog, rows in by_program.items():
        path = os.path.join(args.build, "bench", prog)
        if not os.access(path, os.X_OK):
            continue
        medians[prog], peaks[prog] = run_program(path, rows, args.repetitions)

    ok = True
    table = []
    print("%-38s %-36s %11s %11s %8s" % ("row", "peer", "ours ms", "peer ms", "ours/peer"))
    for prog, ours, peer, what in pairs:
        m = medians.get(prog, {})
        a, b = m.get(ours), m.get(peer)
        if a is None or b is None:
            ok = False
            print("%-38s %-36s %11s %11s %8s" % (prog + " " + ours, peer, "-" if a is None else "%.3f" % a,
                                                  "-" if b is None else "%.3f" % b, "missing"))
            continue
        ratio = a / b if b > 0 else float("inf")
        entry = {"program": prog, "row": ours, "peer": peer, "work": what, "ours_ms": a, "peer_ms": b,
                 "ratio": ratio}
        pa, pb = peaks.get(prog, {}).get(ours), peaks.get(prog, {}).get(peer)
        if pa is not None and pb is not None:
            entry.update({"ours_peak_mb": pa, "peer_peak_mb": pb})
        table.append(entry)
        print("%-38s %-36s %11.3f %11.3f %8.3g" % (prog + " " + ours, peer, a, b, ratio))
    memory = [e for e in table if "ours_peak_mb" in e]
    if memory:
        print()
        print("%-38s %-36s %11s %11s %8s" % ("row", "peer", "ours MB", "peer MB", "ours/peer"))
        for e in memory:
            pa, pb = e["ours_peak_mb"], e["peer_peak_mb"]
            print("%-38s %-36s %11.1f %11.1f %8.3g" % (e["program"] + " " + e["row"], e["peer"], pa, pb,
                                                         pa / pb if pb > 0 else float("inf")))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(table, f, indent=1)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
