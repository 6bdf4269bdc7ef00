#!/usr/bin/env python3
"""Compares commands pair by pair: A, B, A, B ... (or A, B, C, A, B, C ... for more than two).

Usage: pairs.py [--runs N] [--warmup N] [--prepare CMD] [--sync] [--label TEXT] [--json FILE]
                [--ratio NAME/NAME ...] NAME=COMMAND NAME=COMMAND [NAME=COMMAND ...]

Each round runs every command once, in the order given. Before each command the --prepare
shell command runs (it restores the inputs and removes the outputs, the same way for each
command) and, with --sync, `sync` writes out what earlier runs left in the page cache, so that
no run pays for another's writes. The commands run without a shell (split like a shell would),
standard input from /dev/null and output to /dev/null; a command that fails stops the
comparison.

Commands timed in alternation see the same state of a shared machine: a load that comes and goes
slows both sides of a round alike, where separate blocks of runs (all of A, then all of B) can
differ by a factor of two. So the figure that counts is the ratio within each round, first
command over each other one: the report gives its median with the middle half and the whole range
of the rounds, and the median wall, user and system times of each command. --ratio chooses
other pairs of commands to compare (e.g. --ratio b/c); each is reported under "b/c".

Prints one line per other command, e.g.
  compile 10k: quipster / strfile = 0.52 x (median of 15 pairs; middle half 0.49-0.56, all 0.41-0.70); quipster 2.10 ms, strfile 4.03 ms
"""
import argparse
import json
import os
import shlex
import statistics
import subprocess
import sys
import time


def quantile(values, q):
    s = sorted(values)
    if len(s) == 1:
        return s[0]
    pos = q * (len(s) - 1)
    lo = int(pos)
    hi = min(lo + 1, len(s) - 1)
    return s[lo] + (s[hi] - s[lo]) * (pos - lo)


def run_once(argv, devnull):
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 0),
                                       (os.POSIX_SPAWN_DUP2, devnull, 1),
                                       (os.POSIX_SPAWN_DUP2, devnull, 2)])
    _, status, usage = os.wait4(pid, 0)
    wall = (time.perf_counter_ns() - start) / 1e6
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"pairs: `{shlex.join(argv)}` failed with exit code {code}")
    return wall, usage.ru_utime * 1000, usage.ru_stime * 1000


def resolve(argv):
    if "/" not in argv[0]:
        for d in os.environ.get("PATH", "").split(":"):
            p = os.path.join(d, argv[0])
            if os.access(p, os.X_OK):
                return [p] + argv[1:]
        sys.exit(f"pairs: {argv[0]} not found")
    return argv


def summary(rows):
    """rows: ratios; returns median, (q1, q3), (min, max)."""
    return statistics.median(rows), (quantile(rows, 0.25), quantile(rows, 0.75)), (min(rows), max(rows))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--runs", type=int, default=15, help="rounds (default 15)")
    ap.add_argument("--warmup", type=int, default=1, help="untimed rounds first (default 1)")
    ap.add_argument("--prepare", default="", help="shell command before each run")
    ap.add_argument("--sync", action="store_true", help="run `sync` before each run")
    ap.add_argument("--label", default="", help="what is compared, for the printed lines")
    ap.add_argument("--json", help="write every time and the ratios here")
    ap.add_argument("--ratio", action="append", default=[], metavar="NAME/NAME",
                    help="a ratio to report (default: the first command over each other one)")
    ap.add_argument("commands", nargs="+", metavar="NAME=COMMAND")
    args = ap.parse_args()
    if len(args.commands) < 2:
        sys.exit("pairs: give at least two commands")
    names, argvs = [], []
    for given in args.commands:
        name, sep, command = given.partition("=")
        if not sep or not name or not command:
            sys.exit(f"pairs: expected NAME=COMMAND, got {given!r}")
        names.append(name)
        argvs.append(resolve(shlex.split(command)))

    devnull = os.open(os.devnull, os.O_RDWR)
    times = {n: {"wall": [], "user": [], "system": []} for n in names}
    for round_no in range(args.warmup + args.runs):
        for name, argv in zip(names, argvs):
            if args.prepare:
                subprocess.run(["bash", "-c", args.prepare], check=True, stdin=subprocess.DEVNULL)
            if args.sync:
                os.sync()
            wall, user, system = run_once(argv, devnull)
            if round_no >= args.warmup:
                times[name]["wall"].append(wall)
                times[name]["user"].append(user)
                times[name]["system"].append(system)

    first = names[0]
    result = {"label": args.label, "runs": args.runs, "commands": {}, "ratios": {}}
    for name, argv in zip(names, argvs):
        t = times[name]
        result["commands"][name] = {
            "command": shlex.join(argv), "times": t,
            "median_ms": statistics.median(t["wall"]),
            "user_ms": statistics.median(t["user"]), "system_ms": statistics.median(t["system"]),
        }
    wanted = [r.split("/", 1) for r in args.ratio] or [[first, other] for other in names[1:]]
    for a, b in wanted:
        if a not in times or b not in times:
            sys.exit(f"pairs: --ratio {a}/{b} names a command not given")
        ratios = [x / y for x, y in zip(times[a]["wall"], times[b]["wall"])]
        median, middle, whole = summary(ratios)
        key = b if a == first and not args.ratio else f"{a}/{b}"
        result["ratios"][key] = {"of": a, "to": b, "ratios": ratios, "median": median,
                                 "q1": middle[0], "q3": middle[1], "min": whole[0], "max": whole[1]}
        label = f"{args.label}: " if args.label else ""
        print(f"{label}{a} / {b} = {median:.2f} x (median of {args.runs} pairs; "
              f"middle half {middle[0]:.2f}-{middle[1]:.2f}, all {whole[0]:.2f}-{whole[1]:.2f}); "
              f"{a} {result['commands'][a]['median_ms']:.2f} ms, "
              f"{b} {result['commands'][b]['median_ms']:.2f} ms", flush=True)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(result, f, indent=1)


if __name__ == "__main__":
    main()
