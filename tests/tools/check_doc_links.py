#!/usr/bin/env python3
"""Checks the links of README.md and the pages of docs/.

    check_doc_links.py REPOSITORY

Every page of docs/ is linked from README.md, and every relative link of README.md and docs/
resolves: its file or folder exists inside the repository, and an #anchor names a heading of the
page it points into (as GitHub makes anchors of headings). Links in code are not links. Exits 1,
naming each fault, when any is found.
"""

import pathlib
import re
import sys

INLINE_LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE_DEFINITION = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+.*)?$", re.MULTILINE)
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def without_code(text):
    """The page's text with its code blocks and code spans blanked out."""
    kept = []
    fence = None
    for line in text.splitlines():
        opening = re.match(r"\s*(```+|~~~+)", line)
        if fence is not None:
            if opening and opening.group(1).startswith(fence):
                fence = None
            kept.append("")
        elif opening:
            fence = opening.group(1)
            kept.append("")
        elif re.match(r"    \S", line):
            kept.append("")
        else:
            kept.append(line)
    return re.sub(r"(`+)(?:(?!\1).)+?\1", "", "\n".join(kept), flags=re.DOTALL)


def anchors(text):
    """The anchors GitHub gives the headings of a page."""
    found = set()
    counts = {}
    for heading in re.findall(r"^ {0,3}#{1,6}\s+(.*?)\s*#*\s*$", without_code(text.replace("`", "")), re.MULTILINE):
        heading = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)
        slug = re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")
        n = counts.get(slug, 0)
        counts[slug] = n + 1
        found.add(slug if n == 0 else f"{slug}-{n}")
    return found


def links(text):
    plain = without_code(text)
    return INLINE_LINK.findall(plain) + REFERENCE_DEFINITION.findall(plain)


def main():
    repository = pathlib.Path(sys.argv[1]).resolve()
    docs = sorted((repository / "docs").glob("*.md"))
    pages = [repository / "README.md"] + docs
    faults = []
    linked_from_readme = set()

    for page in pages:
        name = page.relative_to(repository)
        for target in links(page.read_text(encoding="utf-8")):
            if not target or SCHEME.match(target):
                continue
            path, _, anchor = target.partition("#")
            resolved = (page.parent / path).resolve() if path else page
            if repository not in resolved.parents and resolved != repository:
                faults.append(f"{name}: {target}: outside the repository")
                continue
            if not resolved.exists():
                faults.append(f"{name}: {target}: no such file or folder")
                continue
            if page.name == "README.md" and page.parent == repository:
                linked_from_readme.add(resolved)
            if anchor:
                if resolved.suffix != ".md" or not resolved.is_file():
                    faults.append(f"{name}: {target}: an anchor into what is not a page")
                elif anchor not in anchors(resolved.read_text(encoding="utf-8")):
                    faults.append(f"{name}: {target}: no heading has the anchor #{anchor}")

    for page in docs:
        if page.resolve() not in linked_from_readme:
            faults.append(f"README.md does not link {page.relative_to(repository)}")

    for fault in faults:
        print(fault)
    print(f"{len(pages)} pages checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
