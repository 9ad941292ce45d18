#!/usr/bin/env python3
"""Writes a large program of typical code for the whole-compiler benchmark, in 솝 or in C.

Usage: gen_program.py [--c] UNITS > program.sop   (or program.c with --c)
Each unit is a struct, a few functions with loops, conditions, verb sentences and calls;
the names carry a number so that every unit is distinct. Each unit's check function calls
the one of the unit before it on a path that never runs, so that every function is reached
from the entry and a compiler that emits only reached code still compiles all of it. The C text does the same thing
line for line, so that both compilers read programs of the same size and shape.
"""
import sys

UNIT = """묶음 점{n}은 정수 x, 정수 y, 실수 무게.

[정수 a와 정수 b를 곱셈{n}하기]는 -> 정수 {{
    반환 a * b + {n}.
}}

[점{n} 참조 p를 이동{n}하기]는 {{
    p->x += 1.
    p->y = p->y * 2 - p->x.
    p->무게 = p->무게 * 0.5.
}}

[정수 n을 합계{n}하기]는 -> 정수 {{
    정수 합 = 0.
    반복 (정수 i = 0 : i < n : i += 1) {{
        합이 1000보다 크면 {{
            탈출.
        }} 아니면 합 % 3 == 1 이면 {{
            합 += 2.
        }}
        합 += (i와 3을 곱셈{n}하다).
    }}
    합 < 0 동안 {{
        합 = 합 + 10.
    }}
    반환 합.
}}

[정수 k를 검사{n}하기]는 -> 정수 {{
    점{n} q.
    q의 x = k.
    q의 y = k * 2.
    q의 무게 = 1.5.
    &q를 이동{n}하다.
    정수 r = q의 x + q의 y.
    r > 10 그리고 r < 100 이면 {{
        r = r - 1.
    }}
    r < -1000000 이면 {{
        r += (k를 {prev}하다).
    }}
    반환 r + (k를 합계{n}하다).
}}

"""

MAIN = """[시작하기]는 -> 정수 {{
    정수 합 = 0.
{calls}    반환 합 % 256.
}}
"""

C_UNIT = """typedef struct {{ long long x, y; double w; }} point{n};

static long long mul{n}(long long a, long long b) {{
    return a * b + {n};
}}

static void move{n}(point{n} *p) {{
    p->x += 1;
    p->y = p->y * 2 - p->x;
    p->w = p->w * 0.5;
}}

static long long sum{n}(long long n) {{
    long long s = 0;
    for (long long i = 0; i < n; i += 1) {{
        if (s > 1000) {{
            break;
        }} else if (s % 3 == 1) {{
            s += 2;
        }}
        s += mul{n}(i, 3);
    }}
    while (s < 0) {{
        s = s + 10;
    }}
    return s;
}}

static long long check{n}(long long k) {{
    point{n} q;
    q.x = k;
    q.y = k * 2;
    q.w = 1.5;
    move{n}(&q);
    long long r = q.x + q.y;
    if (r > 10 && r < 100) {{
        r = r - 1;
    }}
    if (r < -1000000) {{
        r += {prev}(k);
    }}
    return r + sum{n}(k);
}}

"""

C_MAIN = """int main(void) {{
    long long s = 0;
{calls}    return (int)(s % 256);
}}
"""


def main():
    args = sys.argv[1:]
    c = "--c" in args
    args = [a for a in args if a != "--c"]
    count = int(args[0]) if args else 1000
    out = sys.stdout
    for n in range(count):
        if c:
            out.write(C_UNIT.format(n=n, prev=f"check{n - 1}" if n else "sum0"))
        else:
            out.write(UNIT.format(n=n, prev=f"검사{n - 1}" if n else "합계0"))
    if c:
        calls = "".join(f"    s += check{n}(s);\n" for n in range(max(0, count - 50), count))
        out.write(C_MAIN.format(calls=calls))
    else:
        calls = "".join(f"    합 += (합을 검사{n}하다).\n" for n in range(max(0, count - 50), count))
        out.write(MAIN.format(calls=calls))


if __name__ == "__main__":
    main()
