#!/usr/bin/env python3
"""Runs every command line that README.md and the pages of docs/ show, as written, on a build.

    run_readme_examples.py REPOSITORY BUILD

A command is a line of a code block, with the lines that continue it (a "\\" at its end, before
any comment), or inline code that starts with a render command (scripts/render,
build/tools/quorvane_render, build/tools/tarvex_render). A code block is indented by four spaces
or fenced by ``` lines. Each command runs in bash in a fresh folder that holds the repository's
scripts/ and resources/ and the build as build/, so "--output out.wav" writes there; HOME is that
folder too, and QUORVANE_RENDER_BUILD makes scripts/render run the build's tools without setting
up. A command passes when it exits 0 and, when it renders, prints a peak that is not silence.

A fenced block marked "text" shows what a tool prints, as a terminal shows it: each line that
starts with "$ " is a command, and the lines after it, up to the next command, what it prints
(standard output and error, whatever its exit code). Its commands run one after another in one
such folder, and each must print what the block shows, but for what depends on the machine: the
figures of the "real-time:" and "worst block:" lines, the folder "/home/me/quorvane/" stands for,
where the repository is, and the build's folder and configuration in the plug-in's path (a
sanitizer build has others). A printed block without a command fails.
"""

import os
import pathlib
import re
import subprocess
import sys
import tempfile

RENDER_COMMANDS = ("scripts/render", "build/tools/quorvane_render", "build/tools/tarvex_render")
NOT_RENDERING = ("--list", "--help", "--types")


def pages(repository):
    """README.md and the pages of docs/, as paths relative to the repository."""
    return [pathlib.Path("README.md")] + sorted(p.relative_to(repository) for p in (repository / "docs").glob("*.md"))


def starts_with_render_command(code):
    return any(code == c or code.startswith(c + " ") for c in RENDER_COMMANDS)


def continues(line):
    return line.split("#")[0].rstrip().endswith("\\")


def page_commands(text):
    """The commands a page shows, in order: code block lines with their continuations, and inline
    render commands (which may wrap onto the next line of their paragraph)."""
    commands = []
    prose = []
    lines = text.splitlines()
    fence = None  # the fence of the block being read, and whether it runs
    i = 0
    while i < len(lines):
        line = lines[i]
        opening = re.match(r"\s*(```+|~~~+)\s*(\S*)", line)
        if fence is not None:
            if opening and opening.group(1).startswith(fence[0]) and not opening.group(2):
                fence = None
            elif fence[1] and line.strip():
                command = [line.strip()]
                while continues(command[-1]) and i + 1 < len(lines):
                    i += 1
                    command.append(lines[i].strip())
                commands.append("\n".join(command))
            i += 1
            continue
        if opening:
            fence = (opening.group(1), opening.group(2) != "text")
            prose.append("")
        elif re.match(r"    \S", line):
            command = [line.strip()]
            while continues(command[-1]) and i + 1 < len(lines):
                i += 1
                command.append(lines[i].strip())
            commands.append("\n".join(command))
            prose.append("")
        else:
            prose.append(line)
        i += 1

    for paragraph in "\n".join(prose).split("\n\n"):
        for code in re.findall(r"`([^`]+)`", paragraph):
            code = " ".join(code.split())
            if starts_with_render_command(code):
                commands.append(code)
    return commands


MACHINE_FIGURES = ("real-time:", "worst block:")
NUMBER = r"[-+]?\d+(?:\.\d+)?"


def printed_blocks(text):
    """The fenced "text" blocks of a page, each a list of its lines."""
    blocks = []
    block = None
    for line in text.splitlines():
        opening = re.match(r"\s*(```+|~~~+)\s*(\S*)", line)
        if block is not None:
            if opening and not opening.group(2):
                blocks.append(block)
                block = None
            else:
                block.append(line)
        elif opening and opening.group(2) == "text":
            block = []
    return blocks


def sessions(block):
    """A printed block as (command, the lines it prints) pairs; None when it shows no command."""
    if not block or not block[0].startswith("$ "):
        return None
    pairs = []
    for line in block:
        if line.startswith("$ "):
            pairs.append((line[2:], []))
        else:
            pairs[-1][1].append(line)
    return pairs


def line_pattern(shown):
    """What a shown line matches, what depends on the machine masked."""
    pattern = re.escape(shown)
    for where, stands_for in (("/home/me/quorvane/build/", ".*/"), ("/home/me/quorvane/", ".*/"),
                              ("Quorvane_artefacts/Release/", "Quorvane_artefacts/[^/]+/")):
        pattern = pattern.replace(re.escape(where), stands_for)
    if shown.startswith(MACHINE_FIGURES):
        label, _, rest = shown.partition(":")
        pattern = re.escape(label + ":") + NUMBER.join(re.escape(part) for part in re.split(NUMBER, rest))
    return pattern


def printed_differences(command, shown, printed):
    """How what a command printed differs from what the page shows, or None."""
    lines = printed.splitlines()
    for i, expected in enumerate(shown):
        actual = lines[i] if i < len(lines) else "(nothing)"
        if not re.fullmatch(line_pattern(expected), actual):
            return f"{command}: line {i + 1} is\n    {actual}\n  not, as shown,\n    {expected}"
    if len(lines) > len(shown):
        return f"{command}: prints more than shown:\n    " + "\n    ".join(lines[len(shown):])
    return None


def prepared_folder(folder, repository, build, environment):
    for name in ("scripts", "resources"):
        os.symlink(repository / name, pathlib.Path(folder) / name)
    os.symlink(build, pathlib.Path(folder) / "build")
    environment["HOME"] = folder


def check_printed_blocks(repository, build, environment):
    """Runs the commands of every printed block; returns the number that failed."""
    failures = 0
    for page in pages(repository):
        for block in printed_blocks((repository / page).read_text(encoding="utf-8")):
            pairs = sessions(block)
            if pairs is None:
                print(f"FAILED (a printed block with no command): {block[0] if block else '(empty)'}   [{page}]")
                failures += 1
                continue
            with tempfile.TemporaryDirectory(prefix="readme-printed-") as folder:
                prepared_folder(folder, repository, build, environment)
                problem = None
                for command, shown in pairs:
                    run = subprocess.run(["bash", "-c", command], cwd=folder, env=environment, stdout=subprocess.PIPE,
                                         stderr=subprocess.STDOUT, text=True, timeout=300)
                    problem = printed_differences(command, shown, run.stdout)
                    if problem:
                        break
            print(("FAILED (printed differently): " if problem else "ok, prints as shown: ") + pairs[-1][0] + "   [" + str(page) + "]")
            if problem:
                failures += 1
                print(problem)
    return failures


def silent(output):
    """True when no printed peak is above -100 dBFS; None when no peak is printed."""
    peaks = [line for line in output.splitlines() if re.search(r"\bpeak:", line, re.IGNORECASE)]
    if not peaks:
        return None
    values = [float(v) for line in peaks for v in re.findall(r"(?<![\w.])[-+]?\d+(?:\.\d+)?(?=\s|/|$| dBFS)", line.split(":", 1)[1])]
    return not any(v > -100.0 for v in values)


def main():
    repository, build = (pathlib.Path(p).resolve() for p in sys.argv[1:3])
    shown = {}  # command -> the pages that show it
    for page in pages(repository):
        for command in page_commands((repository / page).read_text(encoding="utf-8")):
            shown.setdefault(command, []).append(str(page))
    if not any(starts_with_render_command(c) for c in shown):
        print("README.md and docs/ show no render command")
        return 1

    failures = 0
    environment = dict(os.environ, QUORVANE_RENDER_BUILD=str(build))
    for command, where in shown.items():
        with tempfile.TemporaryDirectory(prefix="readme-example-") as folder:
            prepared_folder(folder, repository, build, environment)
            run = subprocess.run(["bash", "-c", command], cwd=folder, env=environment, capture_output=True, text=True, timeout=300)

        renders = starts_with_render_command(command) and not any(option in command.split() for option in NOT_RENDERING)
        problem = None
        if run.returncode != 0:
            problem = f"exit {run.returncode}"
        elif renders and silent(run.stdout) is None:
            problem = "no peak printed"
        elif renders and silent(run.stdout):
            problem = "silent output"

        print(("FAILED (" + problem + "): " if problem else "ok: ") + command + "   [" + ", ".join(dict.fromkeys(where)) + "]")
        if problem:
            failures += 1
            print(run.stdout + run.stderr)
    failures += check_printed_blocks(repository, build, environment)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
