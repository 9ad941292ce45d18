#!/usr/bin/env python3
"""Differential cases for the standard library's number conversions.

    gen_float_cases.py PROGRAM.sop EXPECTED.txt

writes a 솝 program that formats a few thousand doubles (given by their bits) with %f, %e
and %g at several precisions, reads a few thousand decimal texts with 실수읽기, and converts
the texts that are real literals with the compiler; and the output that program must print.

Expected formatting is the host's (Python's % operator, correctly rounded like the C library),
except where the exact binary value lies exactly half-way between two outputs: the library
rounds those half away from zero, the host to even. For those the expected text is the host's
formatting of the next double away from zero, which lies past the half-way point and before
the next one, so it shows the away-from-zero result in the host's own layout.

Expected reading is the host's float() (correctly rounded, ties to even) of the text with only
its first 780 significant digits, the reader's documented limit. The seed is fixed, so the
program and its expectations are the same on every run.
"""
import math
import random
import re
import struct
import sys
from decimal import ROUND_FLOOR, ROUND_HALF_UP, Decimal, getcontext, localcontext

SEED = 20261218
FORMATS = ["%.0f", "%.1f", "%.2f", "%.3f", "%f", "%.10f", "%.20f",
           "%e", "%.0e", "%.3e", "%.16e", "%E",
           "%g", "%.0g", "%.1g", "%.3g", "%.10g", "%.17g", "%G"]
KEPT_DIGITS = 780
VALUES_PER_TEXT = 40     # hex words per string literal in the program
TEXTS_PER_LITERAL = 30   # decimal texts per string literal
LITERALS_PER_FUNCTION = 100


def bits_of(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def double_of(bits):
    return struct.unpack("<d", struct.pack("<Q", bits & (2**64 - 1)))[0]


# ---- values to format ----

def format_values(rng):
    values = []
    # Random bit patterns, all exponents alike; NaN is left to the fixed table tests.
    while len(values) < 900:
        b = rng.getrandbits(64)
        if (b >> 52) & 0x7FF != 0x7FF:
            values.append(b)
    values += [bits_of(math.inf), bits_of(-math.inf), 0, 1 << 63]
    # Integers, small and up to and beyond 2^53.
    for _ in range(150):
        values.append(bits_of(float(rng.randrange(0, 10 ** rng.randint(1, 19)))))
    for k in (0, 1, 9, 10, 99, 100, 999999, 2**53 - 1, 2**53, 2**53 + 2, 2**63, 2**64):
        values.append(bits_of(float(k)))
    # Powers of ten (the nearest doubles) and exact powers of two.
    for k in range(-320, 309, 3):
        values.append(bits_of(float("1e%d" % k)))
    for k in range(-1074, 1024, 11):
        values.append(bits_of(math.ldexp(1.0, k)))
    # Subnormals: the smallest ones, random ones, the largest.
    values += [1, 2, 3, 5, 0xFFFFFFFFFFFFF, 0x10000000000000, 0x8000000000001]
    for _ in range(80):
        values.append(rng.getrandbits(rng.randint(1, 52)))
    # Short decimals such as 1.005 or 2.675, whose doubles lie just off a half-way point.
    for _ in range(250):
        digits = rng.randint(1, 6)
        values.append(bits_of(rng.randrange(1, 10 ** (digits + 2)) / 10 ** digits))
    # Exact ties: odd multiples of 2^-j are half-way at %.(j-1)f and at some %e/%g
    # precisions; their neighbours lie just above and just below.
    for _ in range(200):
        j = rng.randint(1, 24)
        tie = rng.randrange(1, 2 ** 20) * 2 + 1
        x = tie / 2 ** j
        if rng.random() < 0.3:
            x = -x
        values.append(bits_of(x))
        values.append(bits_of(math.nextafter(x, math.inf)))
        values.append(bits_of(math.nextafter(x, -math.inf)))
    for k in range(0, 40):
        values.append(bits_of(k + 0.5))
    # Negative copies of some of the above.
    values += [b | (1 << 63) for b in values[900:1200:3]]
    return values


def is_tie(d, places):
    """True when the exact value d times 10^places has fraction exactly one half."""
    scaled = abs(d).scaleb(places)
    return scaled - scaled.to_integral_value(rounding=ROUND_FLOOR) == Decimal("0.5")


def round_away(d, places):
    """|d| × 10^places rounded to an integer, half-way cases away from zero."""
    return int(abs(d).scaleb(places).to_integral_value(rounding=ROUND_HALF_UP))


def strip_fraction_zeros(text):
    return text.rstrip("0").rstrip(".") if "." in text else text


def away_format(fmt, x):
    """The C layout of x for fmt, rounding the exact value half away from zero."""
    conv = fmt[-1]
    precision = int(fmt[2:-1]) if fmt.startswith("%.") else 6
    d = Decimal(x)
    sign = "-" if math.copysign(1.0, x) < 0 else ""
    if conv == "f":
        digits = str(round_away(d, precision)).rjust(precision + 1, "0")
        text = digits[:len(digits) - precision]
        if precision > 0:
            text += "." + digits[len(digits) - precision:]
        return sign + text
    count = precision + 1 if conv in "eE" else max(precision, 1)
    if x == 0:
        digits, exponent = "0" * count, 0
    else:
        exponent = d.adjusted()
        digits = str(round_away(d, count - 1 - exponent))
        if len(digits) > count:  # the rounding carried into a new leading digit
            digits, exponent = digits[:count], exponent + 1
    letter = "E" if conv in "EG" else "e"
    exponent_text = "%s%s%02d" % (letter, "-" if exponent < 0 else "+", abs(exponent))
    if conv in "eE":
        return sign + digits[0] + ("." + digits[1:] if count > 1 else "") + exponent_text
    if exponent < -4 or exponent >= count:
        mantissa = strip_fraction_zeros(digits[0] + "." + digits[1:])
        return sign + mantissa + exponent_text
    if exponent < 0:
        return sign + strip_fraction_zeros("0." + "0" * (-exponent - 1) + digits)
    whole, rest = digits[:exponent + 1], digits[exponent + 1:]
    return sign + strip_fraction_zeros(whole + ("." + rest if rest else ""))


def expected_format(fmt, x):
    if math.isinf(x):
        return "-inf" if x < 0 else "inf"
    host = fmt % x
    conv = fmt[-1]
    precision = int(fmt[2:-1]) if fmt.startswith("%.") else 6
    d = Decimal(x)
    if conv == "f":
        places = precision
    elif x == 0:
        places = 0
    else:
        digits = precision + 1 if conv in "eE" else max(precision, 1)
        places = digits - 1 - d.adjusted()
    away = away_format(fmt, x)
    if is_tie(d, places):
        return away
    # Away from the half-way points both roundings agree; a difference here is a fault of
    # this script, not of the library.
    if away != host:
        sys.exit("gen_float_cases.py: own formatting %r differs from host %r for %s %r"
                 % (away, host, fmt, x))
    return host


def format_line(index, bits):
    x = double_of(bits)
    parts = [expected_format(f, x) for f in FORMATS]
    return "v%d %x %s" % (index, bits, " ".join(parts))


# ---- texts to read ----

def random_digits(rng, n):
    return str(rng.randint(1, 9)) + "".join(rng.choice("0123456789") for _ in range(n - 1))


def place_point(rng, digits):
    if rng.random() < 0.5:
        return digits
    at = rng.randint(0, len(digits))
    if at == 0:
        return "0." + digits
    return digits[:at] + "." + digits[at:]


def exact_text(value):
    """The exact decimal expansion of a Decimal in plain notation."""
    with localcontext() as ctx:
        ctx.prec = 2000
        return format(value, "f")


def midpoint(x):
    """The exact value half-way between a positive finite double and the next one up."""
    up = math.nextafter(x, math.inf)
    with localcontext() as ctx:
        ctx.prec = 2000
        if math.isinf(up):
            up_exact = Decimal(2) ** 1024
        else:
            up_exact = Decimal(up)
        return (Decimal(x) + up_exact) / 2


def parse_texts(rng):
    texts = []
    # Short texts: up to 17 digits, a point anywhere, small exponents.
    for _ in range(900):
        t = place_point(rng, random_digits(rng, rng.randint(1, 17)))
        if rng.random() < 0.6:
            t += rng.choice("eE") + rng.choice(["", "+", "-"]) + str(rng.randint(0, 30))
        texts.append(t)
    # Long texts, up to the kept digits and a little beyond.
    for _ in range(250):
        t = place_point(rng, random_digits(rng, rng.randint(18, 800)))
        texts.append(t + "e%d" % rng.randint(-400, 100))
    # Huge and tiny exponents around the ends of the range.
    for _ in range(400):
        t = random_digits(rng, rng.randint(1, 20))
        t = t[0] + "." + t[1:] if len(t) > 1 else t
        texts.append(t + "e%d" % rng.choice([rng.randint(-345, -300), rng.randint(290, 310)]))
    texts += ["1e308", "1.7976931348623157e308", "1.7976931348623158e308",
              "1.797693134862315807e308", "1.7976931348623159e308", "2e308", "1e309",
              "4.9406564584124654e-324", "2.4703282292062328e-324", "2.4703282292062327e-324",
              "2.2250738585072011e-308", "2.2250738585072014e-308", "1e-320", "1e-400",
              "0e0", "0.000", "000123.456000", "1e100000", "1e-100000", "1e1000000",
              "-0.0", "+1.5", "  \t42.25", "-1e-330", "5.", "-.5e1"]
    # Near the half-way points: the exact midpoint, a digit above it, and short and long
    # truncations that fall just below it.
    seeds = [double_of(rng.getrandbits(63)) for _ in range(200)]
    seeds += [math.ldexp(1.0, k) for k in range(-1074, 1024, 37)]
    seeds += [double_of(k) for k in (1, 2, 0xFFFFFFFFFFFFF, 0x10000000000000)]
    seeds += [1.0, 0.1, 9007199254740992.0, 1e23, 5e-324, 1.7976931348623157e308]
    for x in seeds:
        if not (math.isfinite(x) and x > 0):
            continue
        mid = exact_text(midpoint(x))
        texts.append(mid)
        texts.append(mid + "1")
        significant = len(mid.replace(".", "").lstrip("0"))
        cut = rng.randint(17, max(17, significant - 1))
        texts.append(truncate_significant(mid, cut))
        m = Decimal(mid)
        texts.append("%se%d" % (exact_text(m.scaleb(-m.adjusted())), m.adjusted()))
        if len(texts) % 9 == 0:
            # A 1 beyond the kept digits is not read: the text counts as the midpoint.
            point = "" if "." in mid else "."
            texts.append(mid + point + "0" * (KEPT_DIGITS - significant + 5) + "1")
    # Signs on some of the texts.
    for i in range(0, len(texts), 7):
        if texts[i][0] not in "+- \t":
            texts[i] = rng.choice("+-") + texts[i]
    return texts


def truncate_significant(text, count):
    """The text with only its first `count` significant digits (the rest dropped)."""
    out = []
    seen = 0
    for c in text:
        if c.isdigit():
            if seen >= count:
                break
            if seen > 0 or c != "0":
                seen += 1
        out.append(c)
    return "".join(out)


def reader_value(text):
    """What 실수읽기 must give: the host's reading of the text, limited to the kept digits."""
    m = re.match(r"\s*([+-]?)(\d*)(?:\.(\d*))?(?:[eE]([+-]?\d+))?", text)
    sign, whole, fraction, exponent = m.group(1), m.group(2), m.group(3) or "", m.group(4)
    # The value is int(whole + fraction) × 10^(exponent − len(fraction)); keep the leading
    # significant digits and move the dropped integer digits into the exponent.
    all_digits = whole + fraction
    scale = int(exponent or 0) - len(fraction)
    significant = all_digits.lstrip("0")
    if len(significant) > KEPT_DIGITS:
        dropped = len(significant) - KEPT_DIGITS
        significant = significant[:KEPT_DIGITS]
        scale += dropped
    if not significant:
        return -0.0 if sign == "-" else 0.0
    return float("%s%se%d" % (sign, significant, scale))


LITERAL = re.compile(r"^\d+(\.\d+)?([eE][+-]?\d+)?$")


def literal_form(rng, text):
    """A real literal for the text, with "_" between some integer digits, or None."""
    if not LITERAL.match(text) or ("." not in text and "e" not in text.lower()):
        return None
    whole_end = re.match(r"\d+", text).end()
    whole = text[:whole_end]
    if len(whole) > 1 and rng.random() < 0.3:
        at = rng.randint(1, len(whole) - 1)
        whole = whole[:at] + "_" + whole[at:]
    return whole + text[whole_end:]


# ---- the program ----

PROGRAM_HEAD = """\
(* Generated by gen_float_cases.py; do not edit. *)

(* 16진 숫자 하나의 값. *)
[정수 c 십육값]는 -> 정수 {
    c >= 'a' 이면 { 반환 c - 'a' + 10. }
    반환 c - '0'.
}

(* 값 하나를 모든 서식으로 한 줄에 쓴다. *)
[정수 번호 정수 비트 값쓰기]는 {
    쓰기("v%lld %llx FORMATS\\n", 번호, 비트, ARGS).
}

(* 빈칸으로 나눈 16진 낱말들을 차례로 값쓰기에 넘기고 다음 번호를 돌려준다. *)
[문자열 글 정수 번호 묶음쓰기]는 -> 정수 {
    정수 i = 0.
    정수 n = 번호.
    글[i] != 0 동안 {
        정수 비트 = 0.
        글[i] != ' ' 그리고 글[i] != 0 동안 {
            비트 = (비트 << 4) | 십육값(글[i]).
            i += 1.
        }
        값쓰기(n, 비트).
        n += 1.
        글[i] == ' ' 이면 { i += 1. }
    }
    반환 n.
}

(* ';' 로 나눈 십진 글들을 실수읽기로 읽어 비트를 쓰고 다음 번호를 돌려준다. *)
[문자열 글 정수 번호 글묶음읽기]는 -> 정수 {
    정수 i = 0.
    정수 n = 번호.
    글[i] != 0 동안 {
        쓰기("p%lld %llx\\n", n, 실수비트(실수읽기(글 + i))).
        n += 1.
        글[i] != ';' 그리고 글[i] != 0 동안 { i += 1. }
        글[i] == ';' 이면 { i += 1. }
    }
    반환 n.
}

[정수 번호 실수 값 리터럴쓰기]는 {
    쓰기("l%lld %llx\\n", 번호, 실수비트(값)).
}
"""


def chunks(items, size):
    for i in range(0, len(items), size):
        yield items[i:i + size]


def main():
    program_path, expected_path = sys.argv[1], sys.argv[2]
    getcontext().prec = 2000  # every double and midpoint is exact at this precision
    rng = random.Random(SEED)
    values = format_values(rng)
    texts = parse_texts(rng)
    literals = []
    for i, t in enumerate(texts):
        form = literal_form(rng, t)
        if form is not None:
            literals.append((i, form))

    expected = [format_line(i, b) for i, b in enumerate(values)]
    expected += ["p%d %x" % (i, bits_of(reader_value(t))) for i, t in enumerate(texts)]
    expected += ["l%d %x" % (i, bits_of(reader_value(t.replace("_", "")))) for i, t in literals]

    head = PROGRAM_HEAD.replace("FORMATS", " ".join(FORMATS)).replace(
        "ARGS", ", ".join(["비트"] * len(FORMATS)))
    body = [head]
    literal_functions = []
    for k, group in enumerate(chunks(literals, LITERALS_PER_FUNCTION)):
        name = "리터럴묶음%d" % k
        literal_functions.append(name)
        body.append("[%s]는 {" % name)
        body += ["    리터럴쓰기(%d, %s)." % (i, form) for i, form in group]
        body.append("}\n")
    body.append("[시작하기]는 -> 정수 {")
    body.append("    정수 n = 0.")
    for group in chunks(values, VALUES_PER_TEXT):
        body.append('    n = 묶음쓰기("%s", n).' % " ".join("%x" % b for b in group))
    body.append("    n = 0.")
    for group in chunks(texts, TEXTS_PER_LITERAL):
        escaped = ";".join(group).replace("\t", "\\t")
        body.append('    n = 글묶음읽기("%s", n).' % escaped)
    body += ["    %s()." % name for name in literal_functions]
    body.append("    반환 0.")
    body.append("}")
    with open(program_path, "w", encoding="utf-8") as f:
        f.write("\n".join(body) + "\n")
    with open(expected_path, "w", encoding="utf-8") as f:
        f.write("\n".join(expected) + "\n")


if __name__ == "__main__":
    main()
