#!/usr/bin/env python3
"""An area compiles against its own headers and those of the areas it depends on, never those
above it or beside it.

Each case compiles one line, an include, with the flags the build gives a source file of an area
(read from compile_commands.json), and checks that it compiles or that it fails for the reason
that matters: the header is not found. Usage: check_includes.py BUILD/compile_commands.json
"""
import json
import os
import shlex
import subprocess
import sys
import tempfile

# (area whose flags are used, header included, whether it must compile)
CASES = [
    # The areas it depends on, directly and through them.
    ("printer", "device/dc.h", True),
    ("report", "core/text.h", True),
    ("app", "report/report.h", True),
    # Upward: the lowest areas see nothing of those that build on them.
    ("core", "report/report.h", False),
    ("pdf", "draw/canvas.h", False),
    ("system", "kit/kit.h", False),
    # Beside: the report engine does not reach the preview, nor the PDF writer the kit.
    ("report", "preview/preview.h", False),
    ("pdf", "kit/kit.h", False),
    # Every area sees the export macro's header, and through its folder nothing else of core.
    ("session", "core/export.h", True),
    ("session", "core/text.h", False),
]


def area_command(entries, area):
    """The compiler's arguments for a source file of `area`, without its input and output."""
    folder = os.sep + os.path.join("src", area) + os.sep
    for entry in entries:
        if folder in entry["file"] and entry["file"].endswith(".cpp"):
            args = shlex.split(entry["command"])
            kept = []
            skip = False
            for arg in args:
                if skip:
                    skip = False
                elif arg in ("-o", "-c", "-MF", "-MT", "-MQ"):
                    skip = True
                elif arg not in ("-MD", "-MMD"):
                    kept.append(arg)
            return kept, entry["directory"]
    sys.exit(f"check_includes: no source file of src/{area} in the compile commands")


def main():
    entries = json.load(open(sys.argv[1], encoding="utf-8"))
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for area, header, must_compile in CASES:
            args, directory = area_command(entries, area)
            probe = os.path.join(work, "probe.cpp")
            with open(probe, "w", encoding="utf-8") as f:
                f.write(f'#include "{header}"\n')
            run = subprocess.run(args + ["-fsyntax-only", probe], cwd=directory,
                                 capture_output=True, text=True)
            compiled = run.returncode == 0
            not_found = f"{header}: No such file" in run.stderr
            if must_compile and not compiled:
                print(f"{area} should reach {header} but does not:\n{run.stderr}")
                failures += 1
            elif not must_compile and compiled:
                print(f"{area} reaches {header}, which it must not")
                failures += 1
            elif not must_compile and not not_found:
                print(f"{area} including {header} failed, but not for want of the header:\n"
                      f"{run.stderr}")
                failures += 1
            else:
                print(f"{area} {'reaches' if must_compile else 'does not reach'} {header}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
