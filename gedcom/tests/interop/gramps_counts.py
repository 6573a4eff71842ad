#!/usr/bin/env python3
"""Imports each shared GEDCOM 5.5.x file and our 5.5.1 output of it into Gramps and compares
what Gramps counts: our output must never give fewer people, families, events, citations,
places or notes (Gramps' own "Records not imported into ..." notes left out). Exits 77, which
CTest takes as skipped, when Gramps or the shared files are absent.

gramps_counts.py REWRITE PROJECT_DIR"""

import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

KINDS = ("person", "family", "event", "citation", "placeobj", "note")


def testdata(project: Path) -> Path | None:
    env = os.environ.get("KIVORA_TESTDATA")
    folder = Path(env) if env else project.parent / "shared" / "testdata"
    return folder if folder.is_dir() else None


def gramps_counts(gedcom: Path, work: Path) -> dict[str, int]:
    """Gramps' counts of one file, imported in a fresh home into a new tree."""
    home = work / "home"
    shutil.rmtree(home, ignore_errors=True)
    home.mkdir()
    exported = work / "out.gramps"
    exported.unlink(missing_ok=True)
    result = subprocess.run(
        ["gramps", "-y", "-C", "interop", "-i", str(gedcom), "-e", str(exported)],
        env={**os.environ, "HOME": str(home), "LANG": "C.UTF-8"},
        capture_output=True, text=True, timeout=600)
    if result.returncode != 0 or not exported.exists():
        raise RuntimeError(f"gramps failed on {gedcom}:\n{result.stdout}\n{result.stderr}")
    xml = gzip.open(exported).read().decode("utf-8")
    counts = {kind: len(re.findall(rf"<{kind} handle=", xml)) for kind in KINDS}
    counts["note"] -= len(re.findall(r"<note handle=[^>]*>\s*<text>Records not imported into", xml))
    return counts


def main() -> int:
    rewrite, project = Path(sys.argv[1]), Path(sys.argv[2])
    data = testdata(project)
    if shutil.which("gramps") is None or data is None:
        print("skipped: Gramps or the shared test files are absent")
        return 77
    files = sorted(p for p in (data / "gedcom").rglob("*")
                   if p.suffix.lower() == ".ged" and "gedcom7" not in p.parts)
    failures = []
    with tempfile.TemporaryDirectory(prefix="kvr-interop-") as tmp:
        work = Path(tmp)
        for source in files:
            ours = work / "ours.ged"
            subprocess.run([str(rewrite), str(source), str(ours)], check=True)
            theirs_counts = gramps_counts(source, work)
            ours_counts = gramps_counts(ours, work)
            fewer = {k: (theirs_counts[k], ours_counts[k]) for k in KINDS
                     if ours_counts[k] < theirs_counts[k]}
            print(f"{source.relative_to(data)}: {theirs_counts} -> {ours_counts}")
            if fewer:
                failures.append(f"{source.relative_to(data)}: fewer in our output {fewer}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
