#!/usr/bin/env python3
"""Converts fortune files into one tagline source text and one fortune file of the same entries.

Usage: fortunes_to_source.py SOURCE FORTUNE FILE...

Each entry (the text between lines holding "%") becomes one tagline: lines over 80 characters
are wrapped at a blank where there is one (else cut at 80), a blank line inside the entry becomes
a line holding one byte 0 (the source text's mark for it), blank lines at the start and end of an
entry are dropped, and empty entries are skipped. The same wrapped entries are written to FORTUNE
in fortune's format, so both programs work on exactly the same taglines. Bytes are kept as they
are (read and written as Latin-1).
"""
import sys

WIDTH = 80


def wrap(line):
    line = line.rstrip()
    while len(line) > WIDTH:
        cut = line.rfind(" ", 1, WIDTH + 1)
        if cut <= 0:
            cut = WIDTH
        yield line[:cut].rstrip()
        line = line[cut:].lstrip()
    yield line


def entries(text):
    for raw in text.replace("\r\n", "\n").split("\n%\n"):
        lines = []
        for line in raw.split("\n"):
            if line.strip() == "%":
                continue
            lines.extend(wrap(line.expandtabs(8)))
        while lines and not lines[0]:
            lines.pop(0)
        while lines and not lines[-1]:
            lines.pop()
        if lines:
            yield lines


def main():
    source_path, fortune_path, inputs = sys.argv[1], sys.argv[2], sys.argv[3:]
    count = 0
    with open(source_path, "wb") as source, open(fortune_path, "wb") as fortune:
        for path in inputs:
            with open(path, "rb") as f:
                text = f.read().decode("latin-1")
            for lines in entries(text):
                source.write(("\r\n".join(l if l else "\0" for l in lines) + "\r\n\r\n").encode("latin-1"))
                fortune.write(("\n".join(lines) + "\n%\n").encode("latin-1"))
                count += 1
    print(count)


if __name__ == "__main__":
    main()
