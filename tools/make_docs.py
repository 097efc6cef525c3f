#!/usr/bin/env python3
"""Brings the manual and the man page up to date.

    tools/make_docs.py [--check]

In docs/manual.md every marker line "<!-- example: NAME -->" is followed by the text of
docs/examples/NAME.dat and its picture docs/pictures/NAME.png, up to "<!-- end example -->".
docs/lumiko.1 is made from the same manual: its headings, paragraphs, lists, tables and code,
without the example scenes and pictures. With --check nothing is written; the status is 1 when
either file is not up to date.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOCS = os.path.join(ROOT, "docs")
MARK = re.compile(r"^<!-- example: ([a-z_0-9]+) -->$")
END = "<!-- end example -->"


def fill_examples(text):
    out = []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        m = MARK.match(line)
        i += 1
        if not m:
            out.append(line)
            continue
        if END in lines[i:i + 400]:
            i = lines.index(END, i) + 1
        name = m.group(1)
        with open(os.path.join(DOCS, "examples", name + ".dat")) as f:
            scene = f.read().rstrip("\n")
        out += [line, "", f"`docs/examples/{name}.dat`:", "", "```", scene, "```", "",
                f"![{name}](pictures/{name}.png)", END]
    return "\n".join(out)


def roff_text(text):
    text = text.replace("\\", "\\e")
    text = re.sub(r"!\[[^]]*\]\([^)]*\)", "", text)
    text = re.sub(r"\[([^]]+)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"`([^`]+)`", r"\\fB\1\\fR", text)
    text = re.sub(r"\*\*([^*]+)\*\*", r"\\fB\1\\fR", text)
    return "".join(c if ord(c) < 128 else "\\[u%04X]" % ord(c) for c in text)


def roff_line(text):
    text = roff_text(text)
    return "\\&" + text if text.startswith((".", "'")) else text


def man_page(manual):
    out = ['.TH LUMIKO 1 "" "Lumiko" "User Commands"',
           ".SH NAME", "lumiko \\- a command-line ray tracer",
           ".SH SYNOPSIS", "\\fBlumiko\\fR [\\fIoptions\\fR] [\\fIoptions-file\\fR]",
           ".SH DESCRIPTION"]
    lines = manual.split("\n")
    i = 0
    skipping_example = False
    in_code = False
    while i < len(lines):
        line = lines[i]
        i += 1
        if MARK.match(line):
            skipping_example = True
            continue
        if skipping_example:
            skipping_example = line != END
            continue
        if line.startswith("```"):
            in_code = not in_code
            out += [".PP", ".nf", ".RS 4"] if in_code else [".RE", ".fi"]
            continue
        if in_code:
            out.append("\\&" + "".join(c if ord(c) < 128 else "\\[u%04X]" % ord(c)
                                          for c in line.replace("\\", "\\e")))
            continue
        if line.startswith("# "):
            continue
        if line.startswith("## "):
            out.append(".SH " + roff_text(line[3:]).upper())
            continue
        if line.startswith("### "):
            out.append(".SS " + roff_text(line[4:]))
            continue
        if line.startswith("|"):
            cells = [c.strip() for c in line.strip("|").split("|")]
            if all(re.fullmatch(r"-+", c) for c in cells):
                continue
            if i < len(lines) and re.fullmatch(r"\|(\s*-+\s*\|)+", lines[i].strip()):
                continue  # a table's header row
            out += [".TP", roff_line(cells[0]),
                    " \\(em ".join(roff_line(c) for c in cells[1:] if c)]
            continue
        if re.match(r"^\d+\. \[", line):
            continue  # the table of contents: a man page has its own sections
        if re.match(r"^(\d+\.|-) ", line):
            out += [".IP \\(bu 2", roff_line(re.sub(r"^(\d+\.|-) ", "", line))]
            continue
        if not line.strip():
            if out and out[-1] != ".PP":
                out.append(".PP")
            continue
        out.append(roff_line(line.strip()))
    return "\n".join(out) + "\n"


def main():
    check = "--check" in sys.argv[1:]
    manual_path = os.path.join(DOCS, "manual.md")
    man_path = os.path.join(DOCS, "lumiko.1")
    with open(manual_path) as f:
        old_manual = f.read()
    manual = fill_examples(old_manual)
    page = man_page(manual)
    old_page = open(man_path).read() if os.path.exists(man_path) else ""
    stale = [p for p, new, old in ((manual_path, manual, old_manual), (man_path, page, old_page))
             if new != old]
    if check:
        for p in stale:
            print(f"{os.path.relpath(p, ROOT)} is not up to date: run tools/make_docs.py",
                  file=sys.stderr)
        sys.exit(1 if stale else 0)
    with open(manual_path, "w") as f:
        f.write(manual)
    with open(man_path, "w") as f:
        f.write(page)


if __name__ == "__main__":
    main()
