"""Writes the large inputs of the limit tests, so that no big file is kept in the repository.

    generate.py includes DIR FAN DEPTH   DIR/main.sop includes FAN files side by side and a chain
                                         of DEPTH files, each including the next; the deepest
                                         includes main.sop again (a cycle, loaded once)
    generate.py nesting N                counted loops and 갈래 alternating, N deep (on stdout);
                                         the program returns N // 2 + 100 when N is even
    generate.py strings SOPC DIR         DIR/full.sop fills the string table to its last entry
                                         (the library's literals counted by SOPC --dump-ir),
                                         DIR/over.sop has one distinct literal more, and
                                         DIR/over.want is the diagnostic that it must give,
                                         DIR/full.want the last line of full.sop's string table
                                         and DIR/full.last the text of that last literal
    generate.py imports N                N imports spread over ten DLLs, then three real
                                         functions called (on stdout)
    generate.py check-imports N          checks `llvm-readobj --coff-imports` of that program
                                         (on stdin)
    generate.py lines N                  N lines, one function: comments up to line N - 3, a
                                         statement, then an undeclared name on line N - 1
                                         (on stdout)
"""
import os
import subprocess
import sys


def includes(directory, fan, depth):
    os.makedirs(directory, exist_ok=True)

    def write(name, text):
        with open(os.path.join(directory, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)

    for i in range(fan):
        write(f"옆{i}.sop", f"[정수 x를 옆값{i}]는 -> 정수 {{ 반환 x + {i}. }}\n")
    for i in range(1, depth + 1):
        follow = f"깊이{i + 1}.sop" if i < depth else "main.sop"
        write(f"깊이{i}.sop", f'포함 "{follow}"\n[정수 x를 깊은값{i}]는 -> 정수 {{ 반환 x + 1. }}\n')
    lines = [f'포함 "옆{i}.sop"' for i in range(fan)]
    if depth:
        lines.append('포함 "깊이1.sop"')
    calls = "0"
    if fan:
        calls = f"옆값{fan - 1}({calls})"
    if depth:
        calls = f"깊은값{depth}(깊은값1({calls}))"
    lines += ["[시작하기]는 -> 정수 {", f"    반환 {calls}.", "}"]
    write("main.sop", "\n".join(lines) + "\n")


def nesting(n):
    # Every loop is named i: each level hides the one outside it, and each 갈래 switches on the
    # loop right around it. A 갈래 counts 1 on its loop's first pass and opens the next level
    # on the second; the innermost statement adds 100 and leaves by 탈출.
    out = ["[시작하기]는 -> 정수 {", "    정수 합 = 0."]
    for level in range(n):
        if level % 2 == 0:
            out.append("반복 (정수 i = 0 : i < 2 : i += 1) {")
        else:
            out.append("갈래 (i) { 경우 0: { 합 += 1. } 기본: {")
    out.append("합 += 100. 탈출.")
    for level in reversed(range(n)):
        out.append("}" if level % 2 == 0 else "} }")
    out += ["    반환 합.", "}"]
    print("\n".join(out))


STRING_TABLE_SIZE = 8192


def strings(sopc, directory):
    os.makedirs(directory, exist_ok=True)
    empty = os.path.join(directory, "empty.sop")
    with open(empty, "w", encoding="utf-8") as f:
        f.write("[시작하기]는 {\n}\n")
    dump = subprocess.run([sopc, empty, "--dump-ir"], capture_output=True, check=True).stdout
    library = sum(1 for line in dump.decode().splitlines() if line.startswith("문자열 #"))

    # Literal i stands on line i + 2, each a new text; repeating one costs no entry.
    def program(name, count):
        out = ["[시작하기]는 -> 정수 {", '    문자열 글 = "글0".', '    글 = "글0".']
        out += [f'    글 = "글{i}".' for i in range(1, count)]
        out += ["    반환 0.", "}"]
        with open(os.path.join(directory, name), "w", encoding="utf-8") as f:
            f.write("\n".join(out) + "\n")

    fits = STRING_TABLE_SIZE - library
    program("full.sop", fits)
    program("over.sop", fits + 1)
    with open(os.path.join(directory, "over.want"), "w", encoding="utf-8") as f:
        f.write(f"over.sop:{fits + 3}:9: 오류: 서로 다른 문자열 리터럴은 {STRING_TABLE_SIZE}개까지 "
                "쓸 수 있습니다\n")
    # The same literals split between a function that nothing calls and 시작하기: the first
    # literal past the table is the last of 시작하기, in declaration order.
    half = fits // 2
    out = ["[앞]는 {", '    문자열 글 = "글0".']
    out += [f'    글 = "글{i}".' for i in range(1, half)]
    out += ["}", "[시작하기]는 -> 정수 {", f'    문자열 글 = "글{half}".']
    out += [f'    글 = "글{i}".' for i in range(half + 1, fits + 1)]
    over_line = len(out)
    out += ["    반환 0.", "}"]
    with open(os.path.join(directory, "split.sop"), "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    with open(os.path.join(directory, "split.want"), "w", encoding="utf-8") as f:
        f.write(f"split.sop:{over_line}:9: 오류: 서로 다른 문자열 리터럴은 {STRING_TABLE_SIZE}개까지 "
                "쓸 수 있습니다\n")
    with open(os.path.join(directory, "full.want"), "w", encoding="utf-8") as f:
        f.write(f'문자열 #{STRING_TABLE_SIZE - 1} "글{fits - 1}"\n')
    with open(os.path.join(directory, "full.last"), "w", encoding="utf-8") as f:
        f.write(f"글{fits - 1}\n")


DLLS = ["user32.dll", "gdi32.dll", "advapi32.dll", "ole32.dll", "oleaut32.dll",
        "comctl32.dll", "version.dll", "winmm.dll", "ws2_32.dll", "ntdll.dll"]


def imports(n):
    # The names are made up; the Windows loader needs them to exist, Wine binds a missing one to
    # a stub that fails only when called. Only what the code uses is imported, so one function
    # takes the address of every made-up one (without calling it). The three functions called
    # at the end are real and come last in their DLLs, past every made-up one.
    out = [f'외부 "{DLLS[i % len(DLLS)]}" "Made{i}" [가짜{i}]는.' for i in range(n)]
    out += [
        '외부 "kernel32.dll" "lstrlenA" [문자열 s를 길이재기]는 -> 중간정수.',
        '외부 "user32.dll" "CharUpperA" [정수 c를 대문자로]는 -> 정수.',
        '외부 "ntdll.dll" "RtlComputeCrc32" [중간정수 처음 문자열 s 중간정수 n 검사합]는 -> 중간정수.',
        "[주소모으기]는 -> 정수 {",
        "    정수 합 = 0.",
    ]
    out += [f"    합 = 합 + ((가짜{i} 로 공허 참조) 로 정수)." for i in range(n)]
    out += [
        "    반환 합.",
        "}",
        "[시작하기]는 -> 정수 {",
        "    주소모으기().",
        '    쓰기("%d %d %d\\n", 길이재기("abcde") 로 정수, 대문자로(97), '
        '(검사합(0, "abc", 3) 로 정수) & 4294967295).',
        "    반환 0.",
        "}",
    ]
    print("\n".join(out))


def check_imports(n):
    """Reads `llvm-readobj --coff-imports` on stdin: each DLL must list its made-up names in
    the order of their declarations, and the real functions where generate.py put them."""
    found, dll = {}, None
    for line in sys.stdin.read().splitlines():
        line = line.strip()
        if line.startswith("Name: "):
            dll = line[len("Name: "):]
            if dll in found:
                sys.exit(f"{dll} has two import descriptors")
            found[dll] = []
        elif line.startswith("Symbol: "):
            found[dll].append(line[len("Symbol: "):].rsplit(" (", 1)[0])
    for index, name in enumerate(DLLS):
        want = [f"Made{i}" for i in range(index, n, len(DLLS))]
        want += {"user32.dll": ["CharUpperA"], "ntdll.dll": ["RtlComputeCrc32"]}.get(name, [])
        if found.get(name) != want:
            sys.exit(f"{name}: {len(found.get(name, []))} imports, not the {len(want)} declared")
    if "lstrlenA" not in found.get("kernel32.dll", []):
        sys.exit("kernel32.dll lacks lstrlenA")
    print(f"{len(found)} DLLs, {sum(len(names) for names in found.values())} imports")


def lines(n):
    # Mostly comments, which only the lexer reads, so that a million lines stay quick.
    out = ["[시작하기]는 -> 정수 {", "    정수 합 = 0."]
    out += ["    (* 합 += 1. *)"] * (n - 5)
    out += ["    합 += 1.", "    반환 없는이름.", "}"]
    print("\n".join(out))


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    if command == "includes":
        includes(args[0], int(args[1]), int(args[2]))
    elif command == "nesting":
        nesting(int(args[0]))
    elif command == "strings":
        strings(args[0], args[1])
    elif command == "imports":
        imports(int(args[0]))
    elif command == "check-imports":
        check_imports(int(args[0]))
    elif command == "lines":
        lines(int(args[0]))
    else:
        sys.exit(f"unknown command {command}")
