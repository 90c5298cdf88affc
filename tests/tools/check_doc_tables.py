#!/usr/bin/env python3
"""Checks the reference tables of docs/ against the tools they describe.

    check_doc_tables.py REPOSITORY BUILD

- The options tables of docs/render-hosts.md (under "## Options", one "### `tool`" table per render
  tool) name exactly the options that tool's --help lists: an option the table lacks, or one the
  tool does not list, is a fault. Lines of --help that point to the other tool (they name
  scripts/render) are not its options.
- The table of docs/media-files.md that tells what a `media:` line ends in holds every text
  tools/enginerender/MediaStates.cpp makes a state of, and nothing else: each string of that file
  appears in the table (but for the joins and figures it puts between them), and each state the
  table shows is made of those strings, of figures, of the system's error texts and of "..." for
  what varies.

Exits 1, naming each fault, when any is found.
"""

import errno
import os
import pathlib
import re
import subprocess
import sys

TOOLS = ("quorvane_render", "tarvex_render")
HELP_OPTION = re.compile(r"(?<![\w-])(--[a-z][a-z-]*[a-z]|-h)\b")

# What MediaStates.cpp puts between the texts of a state (or before the line), not a state itself;
# "state " is the text of a state code the sample cache does not have.
MEDIA_JOINS = {"media:        ", ": ", "; ", "\n", " s", " samples", " s so far", " has not returned in ", "state "}


def section(text, heading):
    """The lines under a heading, up to the next heading of its level or higher."""
    level = len(heading) - len(heading.lstrip("#"))
    lines = text.splitlines()
    start = lines.index(heading) + 1
    end = next((i for i in range(start, len(lines)) if re.match(r"#{1,%d} " % level, lines[i])), len(lines))
    return lines[start:end]


def table_rows(lines):
    """The cells of the rows of the first table in lines, its header and rule left out."""
    rows = [line for line in lines if line.startswith("|")]
    return [[cell.strip() for cell in re.split(r"(?<!\\)\|", row)[1:-1]] for row in rows[2:]]


def tool_options_faults(repository, build):
    faults = []
    text = (repository / "docs" / "render-hosts.md").read_text(encoding="utf-8")
    options = section(text, "## Options")
    for tool in TOOLS:
        rows = table_rows(section("\n".join(options), f"### `{tool}`"))
        documented = {code for row in rows for code in re.findall(r"`(-[^`]*)`", row[0])}
        run = subprocess.run([str(build / "tools" / tool), "--help"], capture_output=True, text=True, timeout=60)
        listed = {option for line in run.stdout.splitlines() if "scripts/render" not in line for option in HELP_OPTION.findall(line)}
        if run.returncode != 0 or not listed:
            faults.append(f"{tool} --help: exit {run.returncode}, {len(listed)} options")
        faults += [f"render-hosts.md: {tool}'s table lacks {o}, which its --help lists" for o in sorted(listed - documented)]
        faults += [f"render-hosts.md: {tool}'s table has {o}, which its --help does not list" for o in sorted(documented - listed)]
    return faults


def source_strings(path):
    """The string literals of a C++ file's code (not its includes or comments)."""
    code = "\n".join(line.split("//")[0] for line in path.read_text(encoding="utf-8").splitlines() if not line.startswith("#"))
    return [bytes(s, "utf-8").decode("unicode_escape") for s in re.findall(r'"((?:[^"\\]|\\.)*)"', code)]


def media_state_faults(repository):
    faults = []
    strings = set(source_strings(repository / "tools" / "enginerender" / "MediaStates.cpp"))
    states = strings - MEDIA_JOINS
    page = (repository / "docs" / "media-files.md").read_text(encoding="utf-8")
    rows = table_rows(section(page, "## The media line"))
    table = "\n".join(" | ".join(row) for row in rows)

    for state in sorted(states):
        if state.strip(" :;") not in table:
            faults.append(f"media-files.md: the media line's table lacks {state!r}, which MediaStates.cpp can print")

    # A state the table shows is made of the file's strings, figures, error texts and "...".
    errors = {os.strerror(code) for code in errno.errorcode}
    parts = sorted(strings | {s.strip() for s in strings} | errors, key=len, reverse=True)
    made_of = re.compile("(?:" + "|".join([re.escape(p) for p in parts if p] + [r"\d+", r"\.\.\.", " "]) + ")+")
    for row in rows:
        for shown in re.findall(r"`([^`]+)`", row[0]):
            if not made_of.fullmatch(shown):
                faults.append(f"media-files.md: the media line's table shows {shown!r}, which MediaStates.cpp does not make")
    return faults


def main():
    repository, build = (pathlib.Path(p).resolve() for p in sys.argv[1:3])
    faults = tool_options_faults(repository, build) + media_state_faults(repository)
    for fault in faults:
        print(fault)
    print(f"options tables and the media line's table checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
