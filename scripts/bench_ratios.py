#!/usr/bin/env python3
"""Prints the speed goals of the foundation's hot paths from one benchmark run.

Reads Google Benchmark's JSON output (run with repetitions; the medians are
used) and prints one line per goal:

    <goal>  <ratio>  pass|short

followed by "N of M speed goals met". A time goal's ratio is our time over the
reference's (lower is better); a speed goal's is the reference's time over
ours (higher is better); a per-job goal's is microseconds per job. Lines
marked "info" show a pair without a goal and are not counted.
"""
import json
import sys


def load(path):
    with open(path) as f:
        data = json.load(f)
    medians, hardware = {}, data.get("context", {}).get("num_cpus", 1)
    singles = {}
    for b in data["benchmarks"]:
        run = b.get("run_name", b["name"])
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[run] = b
        else:
            singles.setdefault(run, b)
    for run, b in singles.items():
        medians.setdefault(run, b)
    return medians, hardware


def main():
    if len(sys.argv) != 2:
        print("usage: bench_ratios.py <benchmark json>", file=sys.stderr)
        return 2
    runs, cpus = load(sys.argv[1])
    missing = []

    def time(name):
        b = runs.get(name)
        if b is None:
            missing.append(name)
            return None
        # Pairs measured on one thread compare processor time (steadier on a loaded
        # machine); threaded and waiting pairs are measured by the wall clock.
        return float(b["real_time"] if "/real_time" in name else b["cpu_time"])

    def per_item_us(name):
        b = runs.get(name)
        if b is None or not b.get("items_per_second"):
            missing.append(name)
            return None
        return 1e6 / float(b["items_per_second"])

    lines = []  # (goal, ratio, verdict or None for info)

    def time_goal(goal, pairs, limit):
        ratios = []
        for ours, ref in pairs:
            a, b = time(ours), time(ref)
            if a is None or b is None:
                lines.append((goal, None, "short"))
                return
            ratios.append(a / b)
        worst = max(ratios)
        lines.append((goal, worst, "pass" if worst <= limit else "short"))

    def speed_goal(goal, ours, ref, limit):
        a, b = time(ours), time(ref)
        if a is None or b is None:
            lines.append((goal, None, "short"))
            return
        ratio = b / a
        lines.append((goal, ratio, "pass" if ratio >= limit else "short"))

    sizes = [16, 32, 64, 128]
    for threads in (1, 8):
        time_goal("small blocks 16-128 B, %d thread(s), time vs glibc <= 1.0x (worst size)" % threads,
                  [("BM_DefaultLabel/%d/real_time/threads:%d" % (s, threads),
                    "BM_SystemMalloc/%d/real_time/threads:%d" % (s, threads)) for s in sizes], 1.0)
    for threads in (1, 8):
        time_goal("small blocks, 1,024 live freed shuffled, %d thread(s), time vs glibc <= 1.0x" % threads,
                  [("BM_DefaultLabelLiveSet/real_time/threads:%d" % threads,
                    "BM_SystemMallocLiveSet/real_time/threads:%d" % threads)], 1.0)
    for threads in (1, 8):
        speed_goal("TempAlloc push/pop 64-1,024 B, %d thread(s), speed vs glibc >= 10x" % threads,
                   "BM_TempAllocPushPop/real_time/threads:%d" % threads,
                   "BM_SystemMallocPushPop/real_time/threads:%d" % threads, 10.0)
    time_goal("TempJobAlloc 256 B and 4 KiB, 8 threads, time vs glibc <= 1.0x (worst size)",
              [("BM_TempJobAllocLabel/%d/real_time/threads:8" % s, "BM_SystemMalloc/%d/real_time/threads:8" % s)
               for s in (256, 4096)], 1.0)

    # The 8-thread pairs above compare the wall clock, which on a shared machine
    # also measures the share of processors the run got: the processor time
    # each thread spent per operation shows the work apart from that.
    def cpu_ratio(pairs):
        ratios = []
        for ours, ref in pairs:
            a, b = runs.get(ours), runs.get(ref)
            if a is None or b is None:
                return None
            ratios.append(float(a["cpu_time"]) / float(b["cpu_time"]))
        return max(ratios)

    for goal, pairs in (
            ("small blocks 16-128 B, 8 threads, processor time per thread vs glibc (worst size)",
             [("BM_DefaultLabel/%d/real_time/threads:8" % s, "BM_SystemMalloc/%d/real_time/threads:8" % s)
              for s in sizes]),
            ("small blocks, 1,024 live freed shuffled, 8 threads, processor time per thread vs glibc",
             [("BM_DefaultLabelLiveSet/real_time/threads:8", "BM_SystemMallocLiveSet/real_time/threads:8")]),
            ("TempAlloc push/pop, 8 threads, speed vs glibc in processor time per thread",
             [("BM_SystemMallocPushPop/real_time/threads:8", "BM_TempAllocPushPop/real_time/threads:8")]),
            ("TempJobAlloc 256 B and 4 KiB, 8 threads, processor time per thread vs glibc (worst size)",
             [("BM_TempJobAllocLabel/%d/real_time/threads:8" % s, "BM_SystemMalloc/%d/real_time/threads:8" % s)
              for s in (256, 4096)])):
        lines.append((goal, cpu_ratio(pairs), "info"))
    # The read parses iteratively (deep nesting cannot exhaust the stack) and
    # with full-precision numbers: the floor is the same parse with the same
    # flags, and walk. RapidJSON's default parse does less (recursive, and
    # faster inexact numbers) and stays beside it as information.
    time_goal("JSON read, time vs the same RapidJSON parse (iterative, full precision) and walk <= 1.3x",
              [("BM_JSONRead_PointsAndCurve", "BM_RapidJSONDocumentParseReaderFlags_PointsAndCurve")], 1.3)
    a, b = time("BM_JSONRead_PointsAndCurve"), time("BM_RapidJSONDocumentParse_PointsAndCurve")
    lines.append(("JSON read, time vs RapidJSON's default parse (recursive, inexact numbers) and walk",
                  None if a is None or b is None else a / b, "info"))
    time_goal("JSON write, time vs RapidJSON DOM build and print <= 1.5x",
              [("BM_JSONWrite_PointsAndCurve", "BM_RapidJSONDocumentBuildAndWrite_PointsAndCurve")], 1.5)

    most = max(cpus - 1, 1)
    counts = []
    for w in (0, 1, 3, most):
        if w <= most and w not in counts:
            counts.append(w)
    for w in counts:
        us = per_item_us("BM_JobQueue_SeparateJobs/%d/real_time" % w)
        goal = "separate jobs, %d worker(s), microseconds per job <= 1.0" % w
        lines.append((goal, us, None if us is None else ("pass" if us <= 1.0 else "short")))
        if us is None:
            lines[-1] = (goal, None, "short")
    time_goal("for-each jobs (100,000 trivial), time vs mutex-and-deque pool <= 1.0x",
              [("BM_JobQueue_ScheduleJobsForEachAndWait/real_time", "BM_MutexQueue_ForEachAndWait/real_time")], 1.0)
    for w in counts:
        a = time("BM_JobQueue_ParallelFor/%d/real_time" % w)
        b = time("BM_StdThread_ParallelFor/%d/real_time" % w)
        lines.append(("parallel for, %d worker(s), speed-up vs std::thread on the same work" % w,
                      None if a is None or b is None else b / a, "info"))
        single = time("BM_JobQueue_ParallelFor/0/real_time")
        if a is not None and single is not None and w > 0:
            lines.append(("parallel for, %d worker(s), speed-up vs no worker (work grows with threads)" % w,
                          single * (w + 1) / a, "info"))

    for size in (4096, 1048576):
        speed_goal("CRC-32 of %d B, speed vs zlib crc32 >= 0.9x" % size,
                   "BM_CRC32/%d" % size, "BM_ZlibCRC32/%d" % size, 0.9)
    speed_goal("streamed read of a 4 KiB float array (presized), speed vs memcpy >= 0.5x",
               "BM_StreamedRead_FloatArray4KPresized", "BM_Memcpy_FloatArray4K", 0.5)
    speed_goal("streamed read of 64-byte records field by field in cache, speed vs memcpy >= 0.15x",
               "BM_StreamedRead_Record64FieldByFieldInCache", "BM_Memcpy_Record64InCache", 0.15)
    lines.append(("streamed read of a 4 MiB float array (reallocated each time), speed vs memcpy",
                  None if time("BM_StreamedRead_FloatArray") is None else
                  time("BM_Memcpy_FloatArray") / time("BM_StreamedRead_FloatArray"), "info"))
    lines.append(("streamed read of 64 MiB of 64-byte records field by field, speed vs memcpy",
                  None if time("BM_StreamedRead_Record64FieldByField") is None else
                  time("BM_Memcpy_Record64") / time("BM_StreamedRead_Record64FieldByField"), "info"))

    width = max(len(goal) for goal, _, _ in lines)
    met = total = 0
    for goal, ratio, verdict in lines:
        shown = "   n/a" if ratio is None else "%6.2f" % ratio
        print("%-*s  %s  %s" % (width, goal, shown, verdict))
        if verdict != "info":
            total += 1
            met += verdict == "pass"
    print("%d of %d speed goals met" % (met, total))
    if missing:
        print("missing benchmarks: " + ", ".join(sorted(set(missing))), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
