#!/usr/bin/env python3
"""Rewrites the IR golden blocks of tests/lit/ir/*.sop from the current compiler's --dump-ir.

A golden block is a "PREFIX-LABEL:함수 …" line followed by "PREFIX-NEXT:" lines: the header of
one function of the dump and its body. For every such block the script runs the file's RUN line
of that prefix (the part before the pipe), finds the function in the dump and writes its body
back under the label. A block that is followed directly by another directive of the same
prefix (CHECK:, CHECK-NOT:, ...) checks only the start of the function, so it keeps its length.
Nothing else in the file changes: the comment text, the RUN lines and every other directive
stay as they are.

Use it only after a deliberate change to the lowering, and review the diff:

    python3 tests/lit/update_ir_checks.py BUILD/sopc [FILE.sop ...]

Without file arguments every file of tests/lit/ir is updated. --check only reports the blocks
that differ and exits 1 if there are any.
"""
import glob
import os
import re
import shlex
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
RUN_LINE = re.compile(r"RUN:\s*(.*)$")
DIRECTIVE = re.compile(r"^(?P<lead>.*?)(?P<prefix>[A-Z][A-Z0-9_]*)(?P<kind>-[A-Z]+)?:(?P<text>.*)$")


def run_commands(lines):
    """prefix -> the dump command of the RUN line that checks that prefix."""
    commands = {}
    for line in lines:
        match = RUN_LINE.search(line)
        if not match or "--dump-ir" not in match.group(1):
            continue
        command, _, checker = match.group(1).partition("|")
        prefix = "CHECK"
        prefix_match = re.search(r"--check-prefix[= ](\S+)", checker)
        if prefix_match:
            prefix = prefix_match.group(1)
        commands.setdefault(prefix, command.strip())
    return commands


def functions_of(dump):
    """Header line -> body lines, in dump order (an indented line belongs to the header above)."""
    functions, current = {}, None
    for line in dump.splitlines():
        if line.startswith("함수 "):
            current = functions.setdefault(line, [])
        elif line.startswith(" ") and current is not None:
            current.append(line)
        else:
            current = None
    return functions


def find_function(functions, header):
    if header in functions:
        return header
    name = header.split("(", 1)[0] + "("
    for candidate in functions:
        if candidate.startswith(name):
            return candidate
    return None


def pattern_of(check_text):
    """The line a FileCheck text with {{regex}} and [[VAR]] / [[VAR:regex]] parts stands for."""
    parts, rest = [], check_text
    while rest:
        match = re.search(r"\{\{(.*?)\}\}|\[\[(\w+)(?::(.*?))?\]\]", rest)
        if not match:
            parts.append(re.escape(rest))
            break
        parts.append(re.escape(rest[:match.start()]))
        if match.group(1) is not None:
            parts.append(f"(?:{match.group(1)})")
        else:
            parts.append(f"(?:{match.group(3)})" if match.group(3) is not None else ".*?")
        rest = rest[match.end():]
    return re.compile("".join(parts) + "$")


def keep_or_replace(old_line, prefix_text, body_line):
    """The old directive when its pattern still matches the new line, else the new line."""
    if old_line is not None:
        text = DIRECTIVE.match(old_line).group("text")
        if ("{{" in text or "[[" in text) and pattern_of(text).match(body_line):
            return old_line
    return prefix_text + body_line


def directive(line, prefix):
    match = DIRECTIVE.match(line)
    if not match or match.group("prefix") != prefix:
        return None
    return match


def update_file(sopc, path, check_only):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    dumps = {}
    for prefix, command in run_commands(lines).items():
        argv = [sopc if word == "%sopc" else path if word == "%s" else word
                for word in shlex.split(command)]
        result = subprocess.run(argv, capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit(f"{path}: {' '.join(argv)} exited with {result.returncode}:\n{result.stderr}")
        dumps[prefix] = functions_of(result.stdout)

    out, changed, i = [], 0, 0
    while i < len(lines):
        line = lines[i]
        out.append(line)
        i += 1
        label = None
        for prefix in dumps:
            match = directive(line, prefix)
            if match and match.group("kind") == "-LABEL" and match.group("text").startswith("함수 "):
                label = (prefix, match)
        if label is None:
            continue
        prefix, match = label
        start = i
        while i < len(lines) and (m := directive(lines[i], prefix)) and m.group("kind") == "-NEXT":
            i += 1
        old = lines[start:i]
        follower = directive(lines[i], prefix) if i < len(lines) else None
        partial = follower is not None and follower.group("kind") != "-LABEL"
        header = find_function(dumps[prefix], match.group("text"))
        if header is None:
            sys.exit(f"{path}: {match.group('text')} is not in the dump")
        body = dumps[prefix][header]
        if partial:
            body = body[:len(old)]
        lead = match.group("lead")
        if header != match.group("text"):
            out[-1] = f"{lead}{prefix}-LABEL:{header}"
        new = [keep_or_replace(old[k] if k < len(old) else None, f"{lead}{prefix}-NEXT:", body_line)
               for k, body_line in enumerate(body)]
        if new != old or header != match.group("text"):
            changed += 1
            print(f"{os.path.relpath(path)}: {header}")
        out.extend(new)
    if changed and not check_only:
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(out))
    return changed


def main(argv):
    check_only = "--check" in argv
    argv = [a for a in argv if a != "--check"]
    if not argv:
        sys.exit(__doc__)
    sopc = os.path.abspath(argv[0])
    paths = argv[1:] or sorted(glob.glob(os.path.join(here, "ir", "*.sop")))
    changed = sum(update_file(sopc, path, check_only) for path in paths)
    print(f"{changed} block(s) {'differ' if check_only else 'rewritten'}")
    return 1 if check_only and changed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
