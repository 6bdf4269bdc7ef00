#!/usr/bin/env python3
"""Writes a synthetic tagline database for the benchmark, from a fixed seed.

Usage: gen_source.py COUNT SEED SOURCE FORTUNE

SOURCE gets COUNT taglines in the source text format (CR LF line ends, an empty line between
taglines); FORTUNE gets the same taglines in fortune's format (LF line ends, a line holding "%"
between entries) for strfile and fortune. Each tagline has 1 to 4 lines of 1 to 78 characters.
"""
import random
import sys

WORDS = (
    "the modem sysop tagline message quip disk byte floppy reply flame echo net node "
    "point baud keyboard cursor screen error retry abort buffer coffee cat printer "
    "manual upgrade version bug feature menu random index line file record compile "
    "never always maybe today tomorrow yesterday forgot remember lost found again "
    "why how who what when a an of in on at to for with without my your our their"
).split()


def make_line(rng, length):
    words = []
    size = -1
    while size < length:
        word = rng.choice(WORDS)
        words.append(word)
        size += len(word) + 1
    line = " ".join(words)[:length].rstrip()
    return line or "x"


def main():
    count, seed, source_path, fortune_path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
    rng = random.Random(seed)
    # A pool of lines drawn once keeps the generation of a million taglines to seconds.
    pool = [make_line(rng, rng.randint(1, 78)) for _ in range(20011)]
    with open(source_path, "wb") as source, open(fortune_path, "wb") as fortune:
        src, fort = [], []
        for i in range(count):
            lines = [pool[rng.randrange(len(pool))] for _ in range(rng.randint(1, 4))]
            src.append("\r\n".join(lines) + "\r\n\r\n")
            fort.append("\n".join(lines) + "\n%\n")
            if len(src) == 10000:
                source.write("".join(src).encode("latin-1"))
                fortune.write("".join(fort).encode("latin-1"))
                src, fort = [], []
        source.write("".join(src).encode("latin-1"))
        fortune.write("".join(fort).encode("latin-1"))


if __name__ == "__main__":
    main()
