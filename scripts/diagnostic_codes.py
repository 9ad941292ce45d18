#!/usr/bin/env python3
"""Keeps src/lexer/diagnostic_codes.def, the table of stable diagnostic codes, in step with
the messages in the sources.

Every format that a report call is given (errorAt, errorAtToken, errorAtNode, the lexer's
failAt and failWithChar, reportFormatted, reportWithoutPosition) is one message kind. A kind keeps its
code for ever: new kinds are appended with the next number of their stage's letter
(L lexer, P parser, C checker, D driver, G lowering, code generation and image), and a kind
whose message no longer occurs keeps its row, so that no code is ever given to another kind.
Messages that are formatted before they are reported (the report call then says "%s") are
written into the table by hand, numbered from 9001 in their stage's letter.

    python3 scripts/diagnostic_codes.py            # append new kinds, rewrite docs/진단코드.md
    python3 scripts/diagnostic_codes.py --check    # exit 1 when a kind has no code or the
                                                    # list in the docs is out of date
"""
import glob
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE = os.path.join(ROOT, "src", "lexer", "diagnostic_codes.def")
DOC = os.path.join(ROOT, "docs", "진단코드.md")
REPORTERS = ("errorAtToken", "errorAtNode", "errorAt", "failAt", "failWithChar",
             "reportFormatted", "reportWithoutPosition")
STAGE_LETTERS = {"lexer": "L", "parser": "P", "checker": "C", "driver": "D", "ir": "G",
                 "codegen": "G", "image": "G", "platform": "D"}
HAND_FIRST = 9001
ROW = re.compile(r'^SOP_DIAGNOSTIC\("([A-Z]\d{4})", (".*")\)\s*$')
CALL = re.compile(r"\b(" + "|".join(REPORTERS) + r")\(")
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')


def c_unescape(body):
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            nxt = body[i + 1]
            out.append({"n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'"}.get(nxt, "\\" + nxt))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def c_escape(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


CONSTANT = re.compile(r'constexpr const char\* (k\w+) = ((?:"(?:[^"\\]|\\.)*"\s*)+);')


def string_constants(source):
    """The format constants of a file: `constexpr const char* kName = "...";`."""
    return {m.group(1): c_unescape("".join(LITERAL.findall(m.group(2))))
            for m in CONSTANT.finditer(source)}


def first_format(source, start, constants):
    """The format literal among the arguments of the call whose "(" ends at `start`: the first
    argument that is a string literal (adjacent literals joined), a formatText call or a
    format constant of the file, or None."""
    depth, i, arg_start = 0, start, start
    while i < len(source):
        c = source[i]
        if c == '"':
            if depth == 0 and source[arg_start:i].strip() == "":
                parts, j = [], i
                while True:
                    m = LITERAL.match(source, j)
                    if not m:
                        break
                    parts.append(m.group(1))
                    j = m.end()
                    while j < len(source) and source[j] in " \t\n":
                        j += 1
                return c_unescape("".join(parts))
            m = LITERAL.match(source, i)
            i = m.end() if m else i + 1
            continue
        if c == "'":
            i += 3 if source[i + 1] != "\\" else 4
            continue
        if c == "(" and depth == 0 and source[arg_start:i].strip() == "formatText":
            return first_format(source, i + 1, constants)
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                return None
            depth -= 1
        elif c == "," and depth == 0:
            named = constants.get(source[arg_start:i].strip())
            if named is not None:
                return named
            arg_start = i + 1
        i += 1
    return None


def formats_in_sources():
    found = {}
    for path in sorted(glob.glob(os.path.join(ROOT, "src", "*", "*.cpp"))):
        stage = os.path.basename(os.path.dirname(path))
        if os.path.basename(path) in ("diagnostics.cpp",):
            continue
        with open(path, encoding="utf-8") as f:
            source = f.read()
        source = re.sub(r"//[^\n]*", lambda m: " " * len(m.group(0)), source)
        constants = string_constants(source)
        for m in CALL.finditer(source):
            fmt = first_format(source, m.end(), constants)
            if fmt is None or fmt == "%s":
                continue
            found.setdefault(fmt, STAGE_LETTERS.get(stage, "D"))
    return found


def read_table():
    rows, lines = [], []
    with open(TABLE, encoding="utf-8") as f:
        for line in f:
            lines.append(line)
            m = ROW.match(line)
            if m:
                rows.append((m.group(1), c_unescape(m.group(2)[1:-1])))
    return rows, lines


def doc_text(rows):
    out = ["# 진단 코드", "",
           "`--진단형식=json` 의 `code` 마당. 코드는 메시지 종류마다 하나이고 바뀌지 않습니다. "
           "이 목록은 `scripts/diagnostic_codes.py` 가 `src/lexer/diagnostic_codes.def` 에서 만듭니다.",
           "",
           "Codes of the `code` field of `--diagnostics-format=json`: one per message kind, never "
           "reused. L lexer, P parser, C checker, D driver, G lowering and code generation, "
           "I internal error. `%s`, `%lld`, `%.*s` and `%c` stand for the parts that vary.",
           "", "| 코드 | 메시지 |", "|---|---|"]
    for code, fmt in sorted(rows):
        out.append("| %s | %s |" % (code, fmt.replace("|", "\\|").replace("\n", " ")))
    return "\n".join(out) + "\n"


def main():
    check = "--check" in sys.argv[1:]
    rows, lines = read_table()
    known = {fmt for _, fmt in rows}
    missing = [(fmt, letter) for fmt, letter in formats_in_sources().items() if fmt not in known]
    doc_ok = os.path.exists(DOC) and open(DOC, encoding="utf-8").read() == doc_text(rows)
    if check:
        for fmt, letter in missing:
            print("코드가 없는 메시지 (%s): %s" % (letter, fmt))
        if not doc_ok and not missing:
            print("docs/진단코드.md 가 표와 다릅니다")
        if missing or not doc_ok:
            print("python3 scripts/diagnostic_codes.py 로 고치세요")
            return 1
        return 0
    for fmt, letter in missing:
        numbers = [int(c[1:]) for c, _ in rows if c[0] == letter and int(c[1:]) < HAND_FIRST]
        rows.append(("%s%04d" % (letter, (max(numbers) if numbers else 0) + 1), fmt))
    with open(TABLE, "w", encoding="utf-8") as f:
        f.writelines(line for line in lines if not ROW.match(line))
        for code, fmt in sorted(rows):
            f.write("SOP_DIAGNOSTIC(\"%s\", %s)\n" % (code, c_escape(fmt)))
    with open(DOC, "w", encoding="utf-8") as f:
        f.write(doc_text(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
