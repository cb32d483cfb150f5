#!/usr/bin/env python3
"""Checks that two PDFs hold the same words at the same places, within a tolerance in points
(default 1): same_words.py EXPECTED.pdf ACTUAL.pdf [POINTS]. Exits non-zero naming the first
word that differs."""
import re
import subprocess
import sys


def words(pdf):
    xml = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True).stdout
    return re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>', xml)


tolerance = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
want, got = words(sys.argv[1]), words(sys.argv[2])
if len(want) != len(got) or not want:
    sys.exit(f"{len(want)} words expected, {len(got)} found")
for (wx, wy, wt), (gx, gy, gt) in zip(want, got):
    if wt != gt:
        sys.exit(f"{wt!r} expected, {gt!r} found")
    if abs(float(wx) - float(gx)) > tolerance or abs(float(wy) - float(gy)) > tolerance:
        sys.exit(f"{wt!r} at ({gx}, {gy}), expected at ({wx}, {wy})")
