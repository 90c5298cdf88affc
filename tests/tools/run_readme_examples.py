#!/usr/bin/env python3
"""Runs every command line README.md shows, as written, on a build.

    run_readme_examples.py REPOSITORY BUILD

The commands are the indented code lines (with their continuation lines) and the inline code that
starts with "scripts/render". Each runs in bash in a fresh folder that holds the repository's
scripts/ and resources/ and the build as build/, so "--output out.wav" writes there; HOME is that
folder too, and QUORVANE_RENDER_BUILD makes scripts/render run the build's tools without setting
up. A command passes when it exits 0 and, when it renders, prints a peak that is not silence.
"""

import os
import pathlib
import re
import subprocess
import sys
import tempfile

COMMAND_START = "scripts/render"


def readme_commands(text):
    commands = []
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        if re.match(r"    \S", line):
            command = [line.strip()]
            while command[-1].split("#")[0].rstrip().endswith("\\") and i + 1 < len(lines):
                i += 1
                command.append(lines[i].strip())
            commands.append("\n".join(command))
        else:
            commands += [code for code in re.findall(r"`([^`]+)`", line) if code.startswith(COMMAND_START)]
        i += 1
    return list(dict.fromkeys(commands))


def silent(output):
    """True when no printed peak is above -100 dBFS; None when no peak is printed."""
    peaks = [line for line in output.splitlines() if re.search(r"\bpeak:", line, re.IGNORECASE)]
    if not peaks:
        return None
    values = [float(v) for line in peaks for v in re.findall(r"(?<![\w.])[-+]?\d+(?:\.\d+)?(?=\s|/|$| dBFS)", line.split(":", 1)[1])]
    return not any(v > -100.0 for v in values)


def main():
    repository, build = (pathlib.Path(p).resolve() for p in sys.argv[1:3])
    commands = readme_commands((repository / "README.md").read_text(encoding="utf-8"))
    if not commands:
        print("README.md shows no render command")
        return 1

    failures = 0
    environment = dict(os.environ, QUORVANE_RENDER_BUILD=str(build))
    for command in commands:
        with tempfile.TemporaryDirectory(prefix="readme-example-") as folder:
            for name in ("scripts", "resources"):
                os.symlink(repository / name, pathlib.Path(folder) / name)
            os.symlink(build, pathlib.Path(folder) / "build")
            environment["HOME"] = folder
            run = subprocess.run(["bash", "-c", command], cwd=folder, env=environment, capture_output=True, text=True, timeout=300)

        renders = command.startswith(COMMAND_START) and not any(option in command.split() for option in ("--list", "--help"))
        problem = None
        if run.returncode != 0:
            problem = f"exit {run.returncode}"
        elif renders and silent(run.stdout) is None:
            problem = "no peak printed"
        elif renders and silent(run.stdout):
            problem = "silent output"

        print(("FAILED (" + problem + "): " if problem else "ok: ") + command)
        if problem:
            failures += 1
            print(run.stdout + run.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
