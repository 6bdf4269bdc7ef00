#!/usr/bin/env python3
"""Prints the benchmark table from tools/bench's results (one line per corpus)."""
import json
import sys


def medians(path):
    with open(path) as f:
        return {r["command"]: r["median"] * 1000 for r in json.load(f)["results"]}


def main():
    rows = []
    with open(sys.argv[1]) as f:
        for line in f:
            name, count, compile_json, pick_json, rss_c, rss_s, rss_p, rss_f, size = line.rstrip("\n").split("\t")
            c, p = medians(compile_json), medians(pick_json)
            rows.append([
                name, f"{int(count):,}", f"{int(size) / 1e6:.1f}",
                f"{c['quipster']:.1f}", f"{c['strfile']:.1f}", f"{c['quipster'] / c['strfile']:.2f}",
                f"{p['quipster']:.2f}", f"{p['fortune']:.2f}", f"{p['true']:.2f}",
                f"{p['quipster'] / p['fortune']:.2f}",
                f"{int(rss_c) / 1024:.1f}", f"{int(rss_s) / 1024:.1f}",
                f"{int(rss_p) / 1024:.1f}", f"{int(rss_f) / 1024:.1f}",
            ])
    head = ["corpus", "taglines", "source MB", "compile ms", "strfile ms", "ratio",
            "/N ms", "fortune ms", "true ms", "ratio",
            "RSS compile MB", "RSS strfile MB", "RSS /N MB", "RSS fortune MB"]
    print("| " + " | ".join(head) + " |")
    print("|" + "|".join("---" if i == 0 else "---:" for i in range(len(head))) + "|")
    for r in rows:
        print("| " + " | ".join(r) + " |")
    print()
    print("Times are medians of hyperfine runs (ms), the commands of each group measured side by "
          "side in one hyperfine call; each ratio is the quipster figure before it divided by "
          "strfile's or fortune's. RSS: median max RSS (MB).")


if __name__ == "__main__":
    main()
