#!/usr/bin/env python3
"""Groups the samples of one command in `perf script -F comm,ip,sym` output by what the process
was doing: the system call it was in (the outermost __x64_sys_* frame), a page fault, or the
innermost function of its own (or of the C library) that it was running.

Usage: perf script -i perf.data -F comm,ip,sym | perf_groups.py COMMAND [LINES]
Prints the share of each group among COMMAND's samples, largest first (LINES of them, 20 by
default). bench/profile.sh records and prints such a profile.
"""
import collections
import re
import sys


def group(frames):
    symbols = [symbol for _, symbol in frames]
    for symbol in reversed(symbols):  # outermost first
        call = re.match(r"__(?:x64|se)_sys_(\w+)", symbol)
        if call:
            return "system call " + call.group(1)
    if any(symbol in ("asm_exc_page_fault", "exc_page_fault") for symbol in symbols):
        return "page fault"
    user = [symbol for address, symbol in frames if not address.startswith("ffffffff")]
    if user:
        return user[0]
    return "kernel " + symbols[-1] if symbols else "?"


def main():
    command = sys.argv[1]
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    counts = collections.Counter()
    comm, frames = None, []

    def finish():
        if comm == command:
            counts[group(frames)] += 1

    for line in sys.stdin:
        if not line.strip():
            finish()
            comm, frames = None, []
        elif not line[0].isspace():
            comm = line.split()[0]
        else:
            parts = line.split(None, 1)
            frames.append((parts[0], parts[1].strip() if len(parts) > 1 else "?"))
    finish()
    total = sum(counts.values())
    print(f"{total} samples of {command}")
    for name, n in counts.most_common(lines):
        print(f"{100 * n / total:6.2f}%  {name}")


if __name__ == "__main__":
    main()
