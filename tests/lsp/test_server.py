"""The language server (sopc --lsp) driven over its standard streams, as an editor drives it.

SOPC names the compiler; SOPC_LSP_WINE=1 runs it under Wine and gives paths as Windows drive
URIs (file:///z%3A/...), as VS Code on Windows sends them.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lsp_client import Client  # noqa: E402

SOPC = os.environ.get("SOPC", "sopc")
WINE = os.environ.get("SOPC_LSP_WINE") == "1"


def command():
    if WINE:
        wine = shutil.which("wine") or shutil.which("wine64")
        if not wine:
            raise unittest.SkipTest("wine not found") if os.environ.get("CI") != "true" else \
                RuntimeError("wine not found")
        return [wine, SOPC, "--lsp"]
    return [SOPC, "--lsp"]


def uri_of(path):
    if WINE:
        return "file:///z%3A" + urllib.parse.quote(path)
    return "file://" + urllib.parse.quote(path)


def utf16(text):
    return len(text.encode("utf-16-le")) // 2


def position(text, needle, offset=0, occurrence=0):
    """The protocol position of the `occurrence`-th `needle` in `text`, plus `offset` characters."""
    at = -1
    for _ in range(occurrence + 1):
        at = text.index(needle, at + 1)
    at += offset
    line = text.count("\n", 0, at)
    start = text.rfind("\n", 0, at) + 1
    return {"line": line, "character": utf16(text[start:at])}


PROGRAM = """묶음 점은 정수 x, 정수 y.
[점 참조 p에 정수 n을 점_옮기기]는 {
    p->x += n.
}
[정수 a와 정수 b를 더하기]는 -> 정수 {
    반환 a + b.
}
[시작하기]는 {
    점 q.
    q의 x = 1.
    &q에 2를 옮기다.
    정수 합 = (5를 6과 더하다).
    문자열 글 = "한글😀".
    쓰기("%d %s\\n", 더하기(1 와, 합), 글).
}
"""


class Server(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="sop-lsp-")
        env = dict(os.environ)
        env.pop("SOP_ROOT", None)  # the library beside the compiler
        if WINE:
            env["WINEDEBUG"] = "-all"
        self.client = Client(command(), env=env, cwd=self.folder)
        reply = self.client.request("initialize", {
            "processId": None, "rootUri": uri_of(self.folder), "capabilities": {},
            "initializationOptions": {"debounceMilliseconds": 20}})
        self.capabilities = reply["result"]["capabilities"]
        self.client.notify("initialized", {})

    def tearDown(self):
        if self.client.process.poll() is None:
            self.client.request("shutdown", None)
            self.client.notify("exit", None)
            self.assertEqual(self.client.close(), 0)
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def open(self, name, text, version=1):
        uri = uri_of(self.path(name))
        self.client.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": "sop", "version": version, "text": text}})
        return uri

    def change(self, uri, text, version):
        self.client.notify("textDocument/didChange", {
            "textDocument": {"uri": uri, "version": version},
            "contentChanges": [{"text": text}]})

    def ask(self, method, uri, where=None, **extra):
        params = {"textDocument": {"uri": uri}}
        if where is not None:
            params["position"] = where
        params.update(extra)
        reply = self.client.request(method, params)
        self.assertNotIn("error", reply, reply)
        return reply["result"]

    # --- diagnostics -------------------------------------------------------------------

    def test_diagnostics_count_utf16_and_clear_after_a_fix(self):
        broken = PROGRAM.replace("문자열 글 = \"한글😀\".", "문자열 글 = \"한글😀\". 정수 값 = 없는것.")
        broken = broken.replace("p->x += n.", "p->x += 없는수.")
        uri = self.open("a.sop", broken)
        published = self.client.diagnostics(uri)
        self.assertEqual(published["version"], 1)
        # Both errors, each in its own function body, in source order.
        first, second = published["diagnostics"]
        self.assertEqual(first["message"], "선언되지 않은 이름입니다: '없는수'")
        self.assertEqual(first["range"]["start"], position(broken, "없는수"))
        self.assertEqual(second["message"], "선언되지 않은 이름입니다: '없는것'")
        start = position(broken, "없는것")
        self.assertEqual(second["range"], {"start": start, "end": {
            "line": start["line"], "character": start["character"] + 3}})
        self.assertEqual(second["severity"], 1)
        self.assertEqual(second["code"], first["code"])
        # Two edits in one burst: the debounced check sees the last text only.
        self.client.send_raw(b"".join(self.client.frame({
            "jsonrpc": "2.0", "method": "textDocument/didChange",
            "params": {"textDocument": {"uri": uri, "version": version},
                       "contentChanges": [{"text": text}]}})
            for version, text in [(2, broken.replace("없는것", "없는것2")), (3, PROGRAM)]))
        published = self.client.diagnostics(uri)
        self.assertEqual(published, {"uri": uri, "version": 3, "diagnostics": []})

    def test_a_ranged_change_lands_where_its_utf16_position_says(self):
        uri = self.open("a.sop", PROGRAM)
        self.client.diagnostics(uri)
        at = position(PROGRAM, "\"한글😀\".", len("\"한글😀\"."))  # after the emoji's two units
        self.client.notify("textDocument/didChange", {
            "textDocument": {"uri": uri, "version": 2},
            "contentChanges": [{"range": {"start": at, "end": at}, "text": " 정수 값 = 없는것."}]})
        edited = PROGRAM.replace("\"한글😀\".", "\"한글😀\". 정수 값 = 없는것.")
        [d] = self.client.diagnostics(uri)["diagnostics"]
        self.assertEqual(d["range"]["start"], position(edited, "없는것"))

    def test_hints_become_related_information(self):
        text = PROGRAM.replace("더하기(1 와, 합)", "더하기(1 와, 합을)")
        uri = self.open("a.sop", text)
        [d] = self.client.diagnostics(uri)["diagnostics"]
        self.assertEqual(d["message"], "선언되지 않은 이름입니다: '합을'")
        [related] = d["relatedInformation"]
        self.assertIn("띄어 쓰세요", related["message"])
        self.assertEqual(related["location"], {"uri": uri, "range": d["range"]})

    def test_open_documents_shadow_files_on_disk_for_includes(self):
        with open(self.path("부품.sop"), "w", encoding="utf-8") as f:
            f.write("정수 부품값 = 1.\n")
        main = self.open("main.sop", '포함 "부품.sop"\n포함 "새것.sop"\n[시작하기]는 { 정수 v = 부품값 + 새값. }\n')
        # 새것.sop exists only in the editor.
        self.assertEqual(self.client.diagnostics(main)["diagnostics"][0]["message"],
                         "포함할 파일을 찾을 수 없습니다: 새것.sop")
        self.open("새것.sop", "정수 새값 = 2.\n")
        self.change(main, '포함 "부품.sop"\n포함 "새것.sop"\n[시작하기]는 { 정수 v = 부품값 + 새값. }\n', 2)
        self.assertEqual(self.client.diagnostics(main)["diagnostics"], [])
        # An unsaved error in the included file is reported in that file, not on disk's text.
        part = self.open("부품.sop", "정수 부품값 = \"글\".\n")
        # Checked alone, the part has no 시작하기; that is not shown as its error.
        [alone] = self.client.diagnostics(part)["diagnostics"]
        self.assertNotIn("시작하기", alone["message"])
        self.change(main, '포함 "부품.sop"\n포함 "새것.sop"\n[시작하기]는 { 정수 v = 부품값 + 새값. }\n', 3)
        self.assertEqual(self.client.diagnostics(part)["diagnostics"], [alone])
        self.assertEqual(self.client.diagnostics(main)["diagnostics"], [])

    def test_the_library_itself_is_checked_as_the_library(self):
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
        library = open(os.path.join(root, "표준", "기본.sop"), encoding="utf-8").read()
        os.makedirs(self.path("표준"))
        uri = self.open(os.path.join("표준", "기본.sop"), library)
        # Not beside the compiler's own copy, which would declare everything twice.
        self.assertEqual(self.client.diagnostics(uri)["diagnostics"], [])
        self.change(uri, library + "\n[__솝_끝값]는 -> 정수 { 반환 없는값. }\n", 2)
        [d] = self.client.diagnostics(uri)["diagnostics"]
        self.assertEqual(d["message"], "선언되지 않은 이름입니다: '없는값'")
        self.assertEqual(d["range"]["start"]["line"], library.count("\n") + 1)

    # --- hover --------------------------------------------------------------------------

    def test_hover_on_a_verb_names_the_function_and_the_role_of_each_argument(self):
        uri = self.open("a.sop", PROGRAM)
        hover = self.ask("textDocument/hover", uri, position(PROGRAM, "더하다", 1))
        value = hover["contents"]["value"]
        self.assertIn("동사 `더하다` → 함수 `더하기` (이름 꼴 `더하기`)", value)
        self.assertIn("[정수 a와 정수 b를 더하기]는 -> 정수", value)
        # Written first, 5를 still takes b: arguments are bound by their particles.
        self.assertIn("- `5를` → `b`: 정수, 대상 (을/를)", value)
        self.assertIn("- `6과` → `a`: 정수, 동반 (와/과)", value)
        self.assertEqual(hover["range"]["start"], position(PROGRAM, "더하다"))
        prefixed = self.ask("textDocument/hover", uri, position(PROGRAM, "옮기다"))["contents"]["value"]
        self.assertIn("함수 `점_옮기기` (타입 접두어 `점_`, 이름 꼴 `옮기기`)", prefixed)
        self.assertIn("- `&q에` → `p`: 점 참조, 목적지 (에)", prefixed)

    def test_hover_on_headers_names_and_literals(self):
        uri = self.open("a.sop", PROGRAM)
        header = self.ask("textDocument/hover", uri, position(PROGRAM, "더하기]"))["contents"]["value"]
        self.assertIn("- `a`: 정수, 동반 (와/과)", header)
        self.assertIn("- `b`: 정수, 대상 (을/를)", header)
        cases = [
            (position(PROGRAM, "글)"), "```sop\n문자열 글\n```\n\n지역 변수"),
            (position(PROGRAM, "\"한글😀\"", 3), "```sop\n문자열\n```"),
            (position(PROGRAM, "5를"), "```sop\n정수\n```"),
            (position(PROGRAM, "x = 1"), "```sop\n정수\n```\n\n필드 `x`"),
            (position(PROGRAM, "x += n"), "```sop\n정수\n```\n\n필드 `x`"),
            (position(PROGRAM, "n."), "```sop\n정수 n\n```\n\n매개변수, 역할 대상 (을/를)"),
        ]
        for where, want in cases:
            with self.subTest(where=where):
                self.assertEqual(self.ask("textDocument/hover", uri, where)["contents"]["value"], want)
        self.assertIsNone(self.ask("textDocument/hover", uri, {"line": 3, "character": 0}))

    def test_the_guides_hover_example_is_what_the_server_shows(self):
        guide = open(os.path.join(os.path.dirname(__file__), "..", "..", "docs", "안내서.md"),
                     encoding="utf-8").read()
        chapter = guide[guide.index("## 20."):]
        program = chapter.split("```sop\n", 1)[1].split("```", 1)[0]
        shown = chapter.split("```text\n", 1)[1].split("```", 1)[0].splitlines()
        uri = self.open("예제.sop", program)
        value = self.ask("textDocument/hover", uri, position(program, "더하다"))["contents"]["value"]
        lines = [l for l in value.splitlines() if l and not l.startswith("```")]
        self.assertEqual(lines, shown)

    # --- navigation ---------------------------------------------------------------------

    def test_definition_of_verbs_names_fields_and_types(self):
        uri = self.open("a.sop", PROGRAM)
        cases = [
            (position(PROGRAM, "더하다"), position(PROGRAM, "더하기]")),
            (position(PROGRAM, "옮기다"), position(PROGRAM, "점_옮기기")),
            (position(PROGRAM, "합), 글"), position(PROGRAM, "합 =")),
            (position(PROGRAM, "x = 1"), position(PROGRAM, "x, 정수 y")),
            (position(PROGRAM, "x += n"), position(PROGRAM, "x, 정수 y")),
            (position(PROGRAM, "점 q"), position(PROGRAM, "점은")),
        ]
        for where, want in cases:
            with self.subTest(where=where):
                location = self.ask("textDocument/definition", uri, where)
                self.assertEqual(location["uri"], uri)
                self.assertEqual(location["range"]["start"], want)

    def test_references_of_a_function_cover_verbs_and_calls(self):
        uri = self.open("a.sop", PROGRAM)
        found = self.ask("textDocument/references", uri, position(PROGRAM, "더하기]"),
                         context={"includeDeclaration": True})
        starts = sorted((l["range"]["start"]["line"], l["range"]["start"]["character"]) for l in found)
        want = sorted((p["line"], p["character"]) for p in [
            position(PROGRAM, "더하기]"), position(PROGRAM, "더하다"), position(PROGRAM, "더하기(")])
        self.assertEqual(starts, want)
        without = self.ask("textDocument/references", uri, position(PROGRAM, "더하다"),
                           context={"includeDeclaration": False})
        # The same calls as the compiler's call index, at the same lines.
        with open(self.path("a.sop"), "w", encoding="utf-8") as f:
            f.write(PROGRAM)
        dumped = subprocess.run(command()[:-1] + [self.path("a.sop"), "--dump-calls"],
                                capture_output=True, text=True, encoding="utf-8",
                                env=dict(os.environ, WINEDEBUG="-all"), check=True).stdout
        calls = sorted(int(line.split()[1].split(":")[1]) - 1 for line in dumped.splitlines()
                       if line.startswith("호출 a.sop:") and line.endswith("-> 더하기"))
        self.assertEqual(sorted(l["range"]["start"]["line"] for l in without), calls)
        self.assertEqual(len(calls), 2)

    def test_references_of_a_field_cover_both_member_forms(self):
        uri = self.open("a.sop", PROGRAM)
        found = self.ask("textDocument/references", uri, position(PROGRAM, "x = 1"),
                         context={"includeDeclaration": False})
        self.assertEqual(sorted(l["range"]["start"]["line"] for l in found),
                         [position(PROGRAM, "x += n")["line"], position(PROGRAM, "x = 1")["line"]])
        self.assertIn({"start": position(PROGRAM, "x += n"), "end": position(PROGRAM, " += n")},
                      [l["range"] for l in found])

    def test_document_symbols_outline_the_file(self):
        uri = self.open("a.sop", PROGRAM)
        symbols = self.ask("textDocument/documentSymbol", uri)
        self.assertEqual([(s["name"], s["kind"]) for s in symbols],
                         [("점", 23), ("점_옮기기", 12), ("더하기", 12), ("시작하기", 12)])
        self.assertEqual([c["name"] for c in symbols[0]["children"]], ["x", "y"])
        self.assertEqual(symbols[2]["selectionRange"]["start"], position(PROGRAM, "더하기]"))

    # --- completion ---------------------------------------------------------------------

    def labels(self, uri, text, where):
        self.change(uri, text, 2)
        reply = self.ask("textDocument/completion", uri, where)
        return {item["label"]: item for item in reply["items"]}

    def test_completion_matches_half_typed_hangul(self):
        uri = self.open("a.sop", PROGRAM)
        # 더학 is on the way to 더하기 (its ㄱ becomes the next initial), not to 더하다.
        for typed, verb in [("더ㅎ", True), ("더하", True), ("더학", False), ("ㄷ", True)]:
            with self.subTest(typed=typed):
                line = "    " + typed + "\n"
                text = PROGRAM.replace("    점 q.\n", "    점 q.\n" + line)
                items = self.labels(uri, text, position(text, line, len(line) - 1))
                self.assertIn("더하기", items)
                self.assertEqual("더하다" in items, verb)
                self.assertEqual(items["더하기"]["textEdit"]["range"]["start"], position(text, line, 4))
                self.assertNotIn("시작하기", items)
                self.assertNotIn("점_옮기기", items)
                if verb:
                    self.assertEqual(items["더하다"]["detail"], "동사 → 더하기")

    def test_completion_on_a_line_that_opens_a_block(self):
        uri = self.open("a.sop", PROGRAM)
        # Without this line the closing brace below would end the function early.
        line = "    합 > 1 이면 { 더ㅎ\n"
        text = PROGRAM.replace("    쓰기(", line + "    }\n    쓰기(")
        items = self.labels(uri, text, position(text, line, len(line) - 1))
        self.assertIn("더하기", items)
        self.assertIn("더하다", items)

    def test_completion_offers_locals_in_scope_and_fields(self):
        uri = self.open("a.sop", PROGRAM)
        text = PROGRAM.replace("    쓰기(", "    합\n    쓰기(")
        items = self.labels(uri, text, position(text, "    합\n", 5))
        self.assertIn("합", items)
        self.assertEqual(items["합"]["detail"], "정수")
        # Locals of a block that has ended, and a loop's counter after the loop, are not visible.
        loop = ("[시작하기]는 {\n    정수 바깥 = 1.\n    반복 (정수 i = 0 : i < 3 : i += 1) {\n"
                "        정수 안쪽 = i.\n        @\n    }\n    @\n}\n")
        at = [position(loop, "@"), position(loop, "@", occurrence=1)]
        loop = loop.replace("@", "")
        inner = self.labels(uri, loop, at[0])
        outer = self.labels(uri, loop, at[1])
        self.assertTrue({"안쪽", "i", "바깥"} <= set(inner), sorted(inner))
        self.assertIn("바깥", outer)
        self.assertNotIn("안쪽", outer)
        self.assertNotIn("i", outer)
        # The library's internal functions are offered under neither name.
        self.assertNotIn("출력비우다", outer)
        self.assertFalse([label for label in outer if label.startswith("__")])
        for before in ["q의 ", "p->"]:
            with self.subTest(before=before):
                line = "    " + before
                text = PROGRAM.replace("    p->x += n.\n", line + "\n    p->x += n.\n") if before == "p->" \
                    else PROGRAM.replace("    쓰기(", line + "\n    쓰기(")
                items = self.labels(uri, text, position(text, line + "\n", len(line)))
                self.assertEqual(sorted(items), ["x", "y"])

    # --- protocol errors ----------------------------------------------------------------

    def test_malformed_input_gets_errors_and_the_server_goes_on(self):
        c = self.client
        c.send_raw(b"Content-Type: text/plain\r\n\r\n")
        self.assertEqual(c.wait(lambda m: "error" in m)["error"]["code"], -32700)
        c.send_raw(b"Content-Length: 7\r\n\r\n{oops}!")
        self.assertEqual(c.wait(lambda m: "error" in m)["error"]["code"], -32700)
        c.send({"jsonrpc": "2.0", "id": 90, "params": {}})
        self.assertEqual(c.wait(lambda m: m.get("id") == 90)["error"]["code"], -32600)
        cases = [
            ("textDocument/frobnicate", {}, -32601),
            ("textDocument/hover", {"textDocument": {"uri": uri_of(self.path("없음.sop"))},
                                    "position": {"line": 0, "character": 0}}, -32803),
            ("textDocument/hover", {"textDocument": {}}, -32602),
            ("textDocument/hover", {"textDocument": {"uri": 5}, "position": {}}, -32602),
        ]
        for method, params, code in cases:
            with self.subTest(method=method, params=params):
                self.assertEqual(c.request(method, params)["error"]["code"], code)
        c.notify("textDocument/didOpen", {"textDocument": {"uri": 3}})  # dropped, no answer
        uri = self.open("a.sop", PROGRAM)
        self.assertEqual(self.client.diagnostics(uri)["diagnostics"], [])


class CompilerOptions(unittest.TestCase):
    def test_options_from_the_editor_reach_every_check(self):
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
        program = open(os.path.join(root, "examples", "핫스왑.sop"), encoding="utf-8").read()
        folder = tempfile.mkdtemp(prefix="sop-lsp-")
        self.addCleanup(shutil.rmtree, folder, True)
        uri = uri_of(os.path.join(folder, "핫스왑.sop"))
        found = []
        # --실행 would run the program: only options that change what a check accepts count.
        for options in [["--실행"], ["--실행", "--핫스왑"]]:
            c = Client(command(), env=dict(os.environ, WINEDEBUG="-all"))
            c.request("initialize", {"capabilities": {}, "initializationOptions": {
                "debounceMilliseconds": 0, "compilerOptions": options}})
            c.notify("textDocument/didOpen", {"textDocument": {
                "uri": uri, "languageId": "sop", "version": 1, "text": program}})
            found.append([d["message"] for d in c.diagnostics(uri)["diagnostics"]])
            c.request("shutdown", None)
            c.notify("exit", None)
            self.assertEqual(c.close(), 0)
        self.assertEqual(found[0], ["교체는 --핫스왑 빌드에서만 쓸 수 있습니다 (함수 테이블이 그때만 있습니다)"])
        self.assertEqual(found[1], [])


class Lifecycle(unittest.TestCase):
    def start(self):
        env = dict(os.environ, WINEDEBUG="-all")
        return Client(command(), env=env)

    def test_requests_before_initialize_are_refused(self):
        c = self.start()
        self.assertEqual(c.request("textDocument/hover", {})["error"]["code"], -32002)
        self.assertEqual(c.close(), 0)  # the end of input ends the server

    def test_exit_without_shutdown_is_code_one(self):
        c = self.start()
        c.request("initialize", {"capabilities": {}})
        c.notify("exit", None)
        self.assertEqual(c.close(), 1)

    def test_requests_after_shutdown_are_invalid(self):
        c = self.start()
        c.request("initialize", {"capabilities": {}})
        self.assertIsNone(c.request("shutdown", None)["result"])
        self.assertEqual(c.request("textDocument/hover", {})["error"]["code"], -32600)
        c.notify("exit", None)
        self.assertEqual(c.close(), 0)


if __name__ == "__main__":
    unittest.main()
