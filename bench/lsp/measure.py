#!/usr/bin/env python3
"""Times the language server on a generated program of about LINES lines: the check after an
edit (didChange to publishDiagnostics, no debounce), a hover on a verb, a completion, the
references of the verb's function and the outline, each the median of RUNS rounds. Not a test; run it through run.sh.

Usage: measure.py SOPC LINES RUNS
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "lsp"))
from lsp_client import Client  # noqa: E402


def program(lines):
    generator = os.path.join(here, "..", "compile", "gen_program.py")
    units = 1
    while True:
        text = subprocess.run([sys.executable, generator, str(units)], check=True,
                              capture_output=True, text=True).stdout
        if text.count("\n") >= lines or units > 10000:
            return text
        units += 1


def median_ms(samples):
    return statistics.median(samples) * 1000


def main():
    sopc, lines, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    text = program(lines)
    folder = tempfile.mkdtemp(prefix="sop-lsp-bench-")
    path = os.path.join(folder, "큰.sop")
    uri = "file://" + urllib.parse.quote(path)
    client = Client([sopc, "--lsp"])
    client.request("initialize", {"capabilities": {},
                                  "initializationOptions": {"debounceMilliseconds": 0}})
    client.notify("initialized", {})

    start = time.perf_counter()
    client.notify("textDocument/didOpen", {"textDocument": {
        "uri": uri, "languageId": "sop", "version": 1, "text": text}})
    errors = client.diagnostics(uri)["diagnostics"]
    first = time.perf_counter() - start
    if errors:
        raise SystemExit("the generated program has errors: %s" % errors[:2])

    checks, hovers, completions, references, outlines = [], [], [], [], []
    verb_line = next(i for i, l in enumerate(text.splitlines()) if "곱셈1하다" in l)
    verb_char = len(text.splitlines()[verb_line].split("곱셈1하다")[0].encode("utf-16-le")) // 2
    for version in range(2, runs + 2):
        edited = text.replace("반환 a * b + 1.", "반환 a * b + %d." % version, 1)
        start = time.perf_counter()
        client.notify("textDocument/didChange", {
            "textDocument": {"uri": uri, "version": version},
            "contentChanges": [{"text": edited}]})
        client.diagnostics(uri)
        checks.append(time.perf_counter() - start)
        where = {"textDocument": {"uri": uri},
                 "position": {"line": verb_line, "character": verb_char}}
        start = time.perf_counter()
        reply = client.request("textDocument/hover", where)
        hovers.append(time.perf_counter() - start)
        assert reply["result"], reply
        start = time.perf_counter()
        reply = client.request("textDocument/completion", where)
        completions.append(time.perf_counter() - start)
        assert reply["result"]["items"], reply
        start = time.perf_counter()
        reply = client.request("textDocument/references", dict(where, context={"includeDeclaration": True}))
        references.append(time.perf_counter() - start)
        assert reply["result"], reply
        start = time.perf_counter()
        reply = client.request("textDocument/documentSymbol", {"textDocument": {"uri": uri}})
        outlines.append(time.perf_counter() - start)
        assert reply["result"], reply
    client.request("shutdown", None)
    client.notify("exit", None)
    client.close()
    print("program: %d lines" % text.count("\n"))
    print("open, first check:     %6.1f ms" % (first * 1000))
    print("check after an edit:   %6.1f ms (median of %d)" % (median_ms(checks), runs))
    print("hover on a verb:       %6.1f ms" % median_ms(hovers))
    print("completion:            %6.1f ms (a check without the cursor's line, then the list)"
          % median_ms(completions))
    print("references of a verb:  %6.1f ms (after the completion's check: a check, then the scan)"
          % median_ms(references))
    print("outline:               %6.1f ms" % median_ms(outlines))


if __name__ == "__main__":
    main()
