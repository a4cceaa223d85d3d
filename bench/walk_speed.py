#!/usr/bin/env python3
"""The shipped walk, timed from outside, for two builds of the guide side by side.

    bench/walk_speed.py BEFORE_GUIDE AFTER_GUIDE [--runs 3] [--cores 0,1] [--scenario FILE]
    bench/walk_speed.py BEFORE_GUIDE AFTER_GUIDE --start-up [--runs 5] [--cores 0,1]

Each round runs BEFORE and then AFTER (the order alternates from round to round) on the pinned cores
(`taskset -c`) and on every core the process may use, each on a fresh data folder, and reads:
- wall: seconds from launch to exit;
- cpu: user + system seconds (the child's own rusage, what /usr/bin/time -v reports), and cpu per simulated
  second (the guide's "stopped after N s" is its simulated time);
- rss: the child's peak resident set;
- start-up: wall seconds from launch to the main scene ("scene ARMain loaded", the embedded cloud being
  seeded before) and to the walk's start ("branch 0 chosen on the screen": every marker image is loaded and
  refreshed, and the next camera frame is tracked);
- story: the report's finds (markers in order, a marker found again at once counted once), spawns,
  placed parts and summary, without times and without the found nodes' world positions (those depend on
  which target held the camera centre, and vary from run to run in both builds).
With --start-up only the start is timed, on the pinned cores: a first start on a fresh data folder and a
repeat start on the folder the first one left (its downloaded markers and prepared marker features), each
stopped once the walk starts.
Every figure is printed with the load average read just before its run; the summary gives medians. A run
whose start-up scene took more than 10 simulated seconds (the first storage request stalled until its
time-out, in both builds now and then on a busy machine) is printed but left out of the medians.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


# A start-up scene that took this many simulated seconds hit the first storage request's stall (its
# time-out, then a retry); such runs are printed but left out of the medians.
kStalledStartUp = 10.0


def story(lines):
    out, last = [], None
    for line in lines:
        line = re.sub(r"^vellora-guide: scenario: +[0-9.]+ s ", "vellora-guide: scenario: ", line)
        m = re.match(r"vellora-guide: scenario: found (\S+)", line)
        if m:
            if m.group(1) != last:
                out.append("found " + m.group(1))
            last = m.group(1)
        elif re.search(r"spawned|placed part|done:|chosen", line):
            out.append(line)
    return out


def start_once(guide, scenario, cores, data):
    """Wall seconds from launch to the main scene and to the walk's start; the guide is stopped there."""
    command = [guide, "--headless", "--scenario", scenario, "--debug-log", "false", "--data-dir", data]
    if cores:
        command = ["taskset", "-c", cores] + command
    load = os.getloadavg()[0]
    start = time.monotonic()
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
    main_at, walk_at = None, None
    for line in proc.stdout:
        now = time.monotonic() - start
        if main_at is None and "scene ARMain loaded" in line:
            main_at = now
        if re.search(r"branch 0 (chosen on the screen|\(already chosen\))", line):
            walk_at = now
            break
    proc.terminate()
    proc.wait()
    return {"load": load, "main": main_at, "walk": walk_at}


def start_up(args):
    work = tempfile.mkdtemp(prefix="walk-speed-")
    results = {}
    print(f"start-up on cores {args.cores}: wall seconds to the main scene / to the walk's start")
    print("build  start    load  main s  walk s")
    try:
        for r in range(args.runs):
            order = [("before", args.before), ("after", args.after)]
            if r % 2:
                order.reverse()
            for name, guide in order:
                data = tempfile.mkdtemp(prefix="start-", dir=work)
                for kind in ("first", "repeat"):
                    res = start_once(guide, args.scenario, args.cores, data)
                    results.setdefault((name, kind), []).append(res)
                    print(f"{name:6} {kind:6} {res['load']:6.1f} {res['main'] or float('nan'):7.2f} "
                          f"{res['walk'] or float('nan'):7.2f}", flush=True)
                shutil.rmtree(data, ignore_errors=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("\nmedians (before -> after)")
    for kind in ("first", "repeat"):
        def med(rs, key):
            vals = [x[key] for x in rs if x[key] is not None]
            return statistics.median(vals) if vals else float("nan")
        b, a = results[("before", kind)], results[("after", kind)]
        print(f"  {kind} start: walk starts {med(b, 'walk'):.2f} -> {med(a, 'walk'):.2f} s "
              f"(main scene {med(b, 'main'):.2f} -> {med(a, 'main'):.2f} s); load {med(b + a, 'load'):.1f}")
    return 0


def run_once(guide, scenario, cores, work):
    data = tempfile.mkdtemp(prefix="walk-", dir=work)
    command = [guide, "--headless", "--scenario", scenario, "--debug-log", "false", "--data-dir", data]
    if cores:
        command = ["taskset", "-c", cores] + command
    load = os.getloadavg()[0]
    start = time.monotonic()
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
    lines, main_at, walk_at = [], None, None
    for line in proc.stdout:
        now = time.monotonic() - start
        lines.append(line.rstrip("\n"))
        if main_at is None and "scene ARMain loaded" in line:
            main_at = now
        if walk_at is None and "branch 0 chosen on the screen" in line:
            walk_at = now
    # This child's own rusage (taskset execs the guide in place).
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    wall = time.monotonic() - start
    shutil.rmtree(data, ignore_errors=True)
    cpu = usage.ru_utime + usage.ru_stime
    simulated, last_scenario = None, None
    for line in lines:
        m = re.search(r"stopped after ([0-9.]+) s", line)
        if m:
            simulated = float(m.group(1))
        m = re.match(r"vellora-guide: scenario: +([0-9.]+) s ", line)
        if m:
            last_scenario = float(m.group(1))
    # Simulated seconds before the main scene (scenario times count from it): about 2.6 normally.
    startup_sim = simulated - last_scenario if simulated is not None and last_scenario is not None else None
    return {
        "load": load, "wall": wall, "cpu": cpu, "rss_mb": usage.ru_maxrss / 1024.0, "code": proc.returncode,
        "simulated": simulated, "main": main_at, "walk": walk_at, "story": story(lines),
        "stalled": startup_sim is not None and startup_sim > kStalledStartUp,
        "nivcsw": usage.ru_nivcsw,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cores", default="0,1", help="the pinned run's cores (taskset -c)")
    parser.add_argument("--scenario", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                           "..", "data", "scenarios", "walk-every-branch.json"))
    parser.add_argument("--start-up", action="store_true", help="time only first and repeat starts")
    args = parser.parse_args()
    if args.start_up:
        return start_up(args)
    work = tempfile.mkdtemp(prefix="walk-speed-")
    results = {}
    print(f"machine: {os.cpu_count()} cores, this process may use {len(os.sched_getaffinity(0))}")
    print("build  cores   load   wall s   cpu s  cpu/sim-s  rss MB  main s  walk s  invol.cs  story")
    try:
        for r in range(args.runs):
            for cores in (args.cores, ""):
                order = [("before", args.before), ("after", args.after)]
                if r % 2:
                    order.reverse()
                for name, guide in order:
                    res = run_once(guide, args.scenario, cores, work)
                    results.setdefault((name, cores), []).append(res)
                    base = results.get(("before", args.cores), [None])[0]
                    same = "-" if base is None else ("same" if res["story"] == base["story"] else "DIFFERS")
                    cpu_sim = res["cpu"] / res["simulated"] if res["simulated"] else float("nan")
                    print(f"{name:6} {cores or 'all':5} {res['load']:6.1f} {res['wall']:8.2f} {res['cpu']:7.2f} "
                          f"{cpu_sim:10.3f} {res['rss_mb']:7.0f} {res['main'] or float('nan'):7.2f} "
                          f"{res['walk'] or float('nan'):7.2f} {res['nivcsw']:9d}  {same}"
                          + ("" if res["code"] == 0 else f"  exit {res['code']}")
                          + ("  (start-up stalled: left out of the medians)" if res["stalled"] else ""), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("\nmedians (after / before)")
    for cores in (args.cores, ""):
        b = [x for x in results[("before", cores)] if not x["stalled"]] or results[("before", cores)]
        a = [x for x in results[("after", cores)] if not x["stalled"]] or results[("after", cores)]
        def med(rs, key):
            vals = [x[key] for x in rs if x[key] is not None]
            return statistics.median(vals) if vals else float("nan")
        def cpu_sim(rs):
            return statistics.median([x["cpu"] / x["simulated"] for x in rs if x["simulated"]])
        print(f"  cores {cores or 'all'}: wall {med(b, 'wall'):.2f} -> {med(a, 'wall'):.2f} s; "
              f"cpu per simulated s {cpu_sim(b):.3f} -> {cpu_sim(a):.3f} ({cpu_sim(a) / cpu_sim(b):.2f}x); "
              f"rss {med(b, 'rss_mb'):.0f} -> {med(a, 'rss_mb'):.0f} MB; "
              f"walk starts {med(b, 'walk'):.2f} -> {med(a, 'walk'):.2f} s "
              f"(main scene {med(b, 'main'):.2f} -> {med(a, 'main'):.2f} s); load {med(b + a, 'load'):.1f}")
    stories = {tuple(x["story"]) for rs in results.values() for x in rs}
    print(f"  story (finds, spawns, placements): {'identical in every run' if len(stories) == 1 else 'DIFFERS'}")
    return 0 if len(stories) == 1 else 1


if __name__ == "__main__":
    sys.exit(main())
