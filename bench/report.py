#!/usr/bin/env python3
"""Prints the benchmark tables from tools/bench's results (one line per corpus).

The times are hyperfine's medians (its commands side by side in one call); the ratios are the
medians of the pair-by-pair ratios from bench/pairs.py, with the middle half of the pairs after
them.
"""
import json
import sys


def medians(path):
    with open(path) as f:
        return {r["command"]: r["median"] * 1000 for r in json.load(f)["results"]}


def pairs(path):
    with open(path) as f:
        return json.load(f)


def ratio(p, other):
    r = p["ratios"][other]
    return f"{r['median']:.2f} ({r['q1']:.2f}-{r['q3']:.2f})"


def spread(p, other):
    r = p["ratios"][other]
    return f"{r['min']:.2f}-{r['max']:.2f}"


def table(head, rows):
    print("| " + " | ".join(head) + " |")
    print("|" + "|".join("---" if i == 0 else "---:" for i in range(len(head))) + "|")
    for r in rows:
        print("| " + " | ".join(r) + " |")


def main():
    compile_rows, pick_rows, memory_rows = [], [], []
    with open(sys.argv[1]) as f:
        for line in f:
            (name, count, compile_json, pick_json, rss_c, rss_s, rss_p, rss_f, size,
             compile_pairs, pick_pairs, compile_load, pick_load) = line.rstrip("\n").split("\t")
            c, p = medians(compile_json), medians(pick_json)
            cp, pp = pairs(compile_pairs), pairs(pick_pairs)
            floor_ms = cp["commands"]["floor"]["median_ms"]
            alone_ms = cp["commands"]["alone"]["median_ms"]
            shown_ms = cp["commands"]["shown"]["median_ms"]
            compile_rows.append([
                name, f"{int(count):,}", f"{int(size) / 1e6:.1f}",
                f"{c['quipster']:.1f}", f"{c['strfile']:.1f}", f"{shown_ms:.1f}",
                f"{alone_ms:.1f}", f"{floor_ms:.1f}",
                ratio(cp, "shown/strfile"), spread(cp, "shown/strfile"),
                ratio(cp, "quipster/strfile"), spread(cp, "quipster/strfile"),
                ratio(cp, "alone/strfile"), ratio(cp, "shown/floor"), ratio(cp, "quipster/floor"),
                ratio(cp, "alone/floor"), compile_load,
            ])
            pick_rows.append([
                name, f"{p['quipster']:.2f}", f"{pp['commands']['shown']['median_ms']:.2f}",
                f"{p['fortune']:.2f}", f"{p['true']:.2f}",
                ratio(pp, "quipster/fortune"), spread(pp, "quipster/fortune"),
                ratio(pp, "shown/fortune"), spread(pp, "shown/fortune"), pick_load,
            ])
            memory_rows.append([
                name, f"{int(rss_c) / 1024:.1f}", f"{int(rss_s) / 1024:.1f}",
                f"{int(rss_p) / 1024:.1f}", f"{int(rss_f) / 1024:.1f}",
            ])
    table(["corpus", "taglines", "source MB", "/M /N ms", "strfile ms", "/M /O /N ms", "/M /D ms",
           "floor ms", "/M /O /N / strfile", "all pairs", "/M /N / strfile", "all pairs",
           "/M /D / strfile", "/M /O /N / floor", "/M /N / floor", "/M /D / floor", "load"],
          compile_rows)
    print()
    table(["corpus", "/N ms", "/O /N ms", "fortune ms", "true ms", "/N / fortune", "all pairs",
           "/O /N / fortune", "all pairs", "load"], pick_rows)
    print()
    table(["corpus", "RSS compile MB", "RSS strfile MB", "RSS /N MB", "RSS fortune MB"],
          memory_rows)
    print()
    print("Compile: /M /N is the whole run (compile, pick, the message tagged and synced to the "
          "disk), /M /O /N the same with the tagline only shown and the message left alone (the "
          "measure of the compile's targets), /M /D without a terminal the compile alone; floor: "
          "reading the source and writing two files of the compiled sizes (bench/floor.cc). "
          "Times (ms): medians of hyperfine runs, the commands of a group side by side in one "
          "call; /M /O /N's, /M /D's and the floor's from the pairs. Ratios: the median of the "
          "ratios within pairs run in alternation (bench/pairs.py), the middle half of the pairs "
          "in brackets, then the lowest and highest pair. RSS: median max RSS (MB). Load: the "
          "load average over the last minute before and after the pairs of that row.")


if __name__ == "__main__":
    main()
