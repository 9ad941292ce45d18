#!/usr/bin/env python3
"""Random valid 솝 programs with their expected output, for differential testing of sopc.

Each program declares globals (some with initialisers that the compiler folds), a struct
(now and then one of more than 128 bytes), a struct that holds it, an array of it, arrays,
references into them, and functions of many parameters of every integer width and
signedness and of both float widths (some with locals and loops, some taking the struct by
value, some returning one, some taking a function value and calling through it), then prints
a few hundred random expressions with 쓰기, mixing in plain and compound assignments,
whole-struct copies, every loop form with known trip counts (counted and range 반복, 동안,
반복하기, 반복 with a condition only; with 계속 and 탈출, also from inside a 갈래), if and
else-if chains (some with comparison clauses), and 갈래.

The expected output is computed here with the language's own rules, not with the compiler's
code: an operator on two integer types works in the wider width, signed only when both are
(a literal takes the other operand's type when it fits it, else 정수, or 부호없는 정수 past
the signed range), and on two floats in 실수 unless both are 짧은실수; initialisers,
assignments, compound assignments, arguments and returned values convert integers silently
to any width and signedness and floats to either width; an 8- or 16-bit computation is never
widened implicitly (the compiler rejects that), so the generator closes it off with a written
conversion to its own type; the result wraps at its type's width; division and remainder
truncate toward zero (floor division in folded initialisers); shifts use the left operand's
type; conversions wrap to the target width; integer to float rounds once to nearest even,
float to integer truncates; floats round after every operation at their own width; and %.17g
prints the exact binary value rounded half away from zero.

The generator keeps every program inside the rules that make its value well defined: bare
integer literals appear only beside a non-literal operand (or in trees of literals alone
inside a conversion, which are checked as 정수), divisors can never be zero (nor -1 under a
64-bit signed dividend), shift counts stay below the width, a float converted to an integer
lies in the 64-bit signed range, and float values stay far from overflow. Candidates whose
value would leave these bounds raise Reject and are replaced.

Usage: gen_programs.py SEED OUT.sop OUT.expected [--exprs N]
As a module: generate(seed, exprs) -> (source text, expected output text).
"""
import random
import re
import struct
import sys
from decimal import ROUND_HALF_UP, Decimal, getcontext

getcontext().prec = 1200


class IntType:
    def __init__(self, name, bits, signed):
        self.name, self.bits, self.signed = name, bits, signed
        self.is_float = False

    def wrap(self, v):
        v &= (1 << self.bits) - 1
        if self.signed and v >> (self.bits - 1):
            v -= 1 << self.bits
        return v

    def lo(self):
        return -(1 << (self.bits - 1)) if self.signed else 0

    def hi(self):
        return (1 << (self.bits - 1)) - 1 if self.signed else (1 << self.bits) - 1


class FloatType:
    def __init__(self, name, bits):
        self.name, self.bits = name, bits
        self.is_float = True
        self.signed = True

    def round(self, v):
        if self.bits == 32:
            if abs(v) > 1e30:
                raise Reject()  # would overflow; such values are kept out of the programs
            return struct.unpack('<f', struct.pack('<f', v))[0]
        return float(v)


INTS = [IntType('정수', 64, True), IntType('긴정수', 64, True), IntType('중간정수', 32, True),
        IntType('짧은정수', 16, True), IntType('작은정수', 8, True),
        IntType('부호없는 정수', 64, False), IntType('부호없는 긴정수', 64, False),
        IntType('부호없는 중간정수', 32, False), IntType('부호없는 짧은정수', 16, False),
        IntType('부호없는 작은정수', 8, False)]
CHAR = IntType('문자', 8, True)
BOOL = IntType('참거짓', 8, False)
I64 = INTS[0]
U64 = INTS[5]
F64 = FloatType('실수', 64)
F32 = FloatType('짧은실수', 32)
FLOATS = [F64, F32]
VALUE_TYPES = INTS + [CHAR] + FLOATS

# Float values at the edges of each width, written so that the compiler reads them exactly:
# negative zero and subnormals (also as operands of arithmetic), and the infinities and the
# largest finite value (only in comparisons, beside a finite value).
EDGE_FLOATS = {
    64: ['-0.0', '5e-324', '2.225073858507201e-308', '2.2250738585072014e-308'],
    32: ['-0.0', '1.401298464324817e-45', '1.1754942106924411e-38', '1.1754943508222875e-38'],
}
COMPARE_EDGES = {
    64: ['1e400', '(-1e400)', '1.7976931348623157e+308', '(-0.0)', '5e-324'],
    32: ['1e400', '(-1e400)', '3.4028234663852886e+38', '(-0.0)', '1.401298464324817e-45'],
}


class StructType:
    name = '칸묶음'
    is_float = False


STRUCT = StructType()


def arith_type(t):
    """The type an operator on two operands of type t works in (the common type)."""
    if t.is_float:
        return t
    for c in INTS:
        if c.bits == t.bits and c.signed == t.signed and c.name in ('정수', '중간정수', '짧은정수',
                                                                    '작은정수', '부호없는 정수',
                                                                    '부호없는 중간정수',
                                                                    '부호없는 짧은정수',
                                                                    '부호없는 작은정수'):
            return c
    raise AssertionError(t.name)


def negate_type(t):
    """Unary minus: an unsigned operand gives the signed type of its width."""
    if t.is_float or t.signed:
        return t
    return arith_type(IntType('', t.bits, True))


class Reject(Exception):
    """A candidate expression whose value would not be well defined here."""


class Expr:
    """Source text, type, and how to evaluate it in an environment of variable values.
    `op` names the operator at the top of the tree as the checker sees it ('+', '<<', 'neg',
    '~', '?:', ...; None for names, literals, calls and conversions, written or implicit)
    and `kids` its operands after their implicit conversions: the narrow-computation check
    on widening looks at both."""

    def __init__(self, text, type_, ev, literal=False, op=None, kids=()):
        self.text, self.type, self.ev, self.literal = text, type_, ev, literal
        self.op, self.kids = op, kids


def int_type_for(bits, signed):
    """The integer type of a width and signedness (never 긴정수, 문자 or 참거짓)."""
    names = {64: '정수', 32: '중간정수', 16: '짧은정수'}
    name = names.get(bits, '작은정수')
    if not signed:
        name = '부호없는 ' + name
    return next(c for c in INTS if c.name == name)


def types_equal(a, b):
    if a is b:
        return True
    if a is STRUCT or b is STRUCT or a.is_float != b.is_float:
        return False
    if a.is_float:
        return a.bits == b.bits
    return a.bits == b.bits and a.signed == b.signed


def common_type(a, b):
    """The type in which a binary operator on operands of types a and b works: the wider
    float when either is a float, else the wider width, signed only when both are."""
    if a.is_float or b.is_float:
        if a.is_float and b.is_float:
            return F64 if 64 in (a.bits, b.bits) else F32
        return a if a.is_float else b
    return int_type_for(max(a.bits, b.bits), a.signed and b.signed)


def small_literal(e, t):
    """A bare non-negative literal that fits the positive range of t (masking with it
    cannot carry)."""
    if not e.literal or e.type.is_float:
        return False
    v = e.ev({})
    return 0 <= v <= ((1 << (t.bits - 1)) - 1 if t.signed else (1 << t.bits) - 1)


def widening_offender(e):
    """Whether widening e would widen an 8- or 16-bit computation that may have overflowed
    (the compiler rejects that); mirrors the operators that can carry out of the width."""
    if e.op == '?:':
        return widening_offender(e.kids[0]) or widening_offender(e.kids[1])
    t = e.type
    if t is STRUCT or t.is_float or t.bits > 16 or e.op is None:
        return False
    if e.op in ('+', '-', '*', '<<'):
        return True
    if e.op == '&':
        if any(small_literal(k, t) for k in e.kids):
            return False
        return any(widening_offender(k) for k in e.kids)
    if e.op in ('|', '^', '/', '%'):
        return any(widening_offender(k) for k in e.kids)
    if e.op in ('>>', '~'):
        return widening_offender(e.kids[0])
    if e.op == 'neg':
        return not e.kids[0].literal
    return False


def int_to_float(v, t):
    """An integer converted to a float type, rounded once to nearest, ties to even."""
    if t.bits == 64 or abs(v) < (1 << 24):
        return t.round(float(v))
    a = abs(v)
    shift = a.bit_length() - 24
    q, r = divmod(a, 1 << shift)
    half = 1 << (shift - 1)
    if r > half or (r == half and q & 1):
        q += 1
    return float(q << shift) * (-1 if v < 0 else 1)


def implicit(e, t):
    """e put where a t is wanted, as the checker converts it implicitly: integers wrap to
    the new width (a narrow computation is first closed off by a written conversion to its
    own type, since widening it would be rejected), floats round, an integer literal becomes
    a float. Other pairs are not implicit and are never asked for."""
    s = e.type
    if types_equal(s, t):
        return e
    if not s.is_float and not t.is_float:
        if e.literal:
            v = e.ev({})
            assert t.lo() <= v <= t.hi(), (e.text, t.name)
            return Expr(e.text, t, lambda env: v, op='cast')
        if t.bits > s.bits and widening_offender(e):
            inner = e
            e = Expr('((%s) 로 %s)' % (inner.text, s.name), s, inner.ev)
        return Expr(e.text, t, lambda env: t.wrap(e.ev(env)), op='cast')
    if s.is_float and t.is_float:
        return Expr(e.text, t, lambda env: t.round(e.ev(env)), op='cast')
    assert e.literal and t.is_float, (e.text, s.name, t.name)
    return Expr(e.text, t, lambda env: int_to_float(e.ev({}), t), op='cast')


def float_text(v):
    """A float literal for a dyadic value that the compiler reads back exactly."""
    text = repr(float(v))
    assert float(text) == v
    return text


def format_g17(x):
    """%.17g as the library formats it: exact digits rounded half away from zero."""
    sign = '-' if struct.pack('<d', x)[7] & 0x80 else ''
    x = abs(x)
    p = 17
    if x == 0:
        digits, e10 = '0' * p, 0
    else:
        d = Decimal(x)
        e10 = d.adjusted()
        q = d.quantize(Decimal(1).scaleb(e10 - p + 1), rounding=ROUND_HALF_UP)
        if q.adjusted() > e10:
            e10 += 1
        digits = ''.join(map(str, q.as_tuple().digits))[:p].ljust(p, '0')
    if e10 < -4 or e10 >= p:
        body = digits[0] + ('.' + digits[1:] if p > 1 else '')
        if '.' in body:
            body = body.rstrip('0').rstrip('.')
        return '%s%se%s%02d' % (sign, body, '-' if e10 < 0 else '+', abs(e10))
    if e10 < 0:
        body = '0.' + '0' * (-e10 - 1) + digits
    else:
        body = digits[:e10 + 1] + ('.' + digits[e10 + 1:] if p - e10 - 1 > 0 else '')
    if '.' in body:
        body = body.rstrip('0').rstrip('.')
    return sign + body


class Program:
    def __init__(self, seed, exprs):
        self.rng = random.Random(seed)
        self.target = exprs
        self.lines = []       # declarations before 시작하기
        self.body = []        # statements of 시작하기
        self.expected = []
        self.env = {}         # name -> value, as the program has it at the current statement
        self.vars = []        # (source text, type, env key): places that can be read
        self.funcs = []       # (name, param types, return type, run(env), param names)
        self.makers = []      # (name, param types, run(env) -> field values, param names)
        self.struct_names = [('gs', 'gs')]  # (source text, env key prefix)
        self.outer_names = []
        self.pointers = []    # (reference name, element type, array length)
        self.slices = []      # (slice name, element type, array name, start, length)
        self.aliases = {}     # function name -> local of its function type holding it
        self.callers = {}     # function name -> function that takes it as a value
        self.result_funcs = []
        self.recursion = None
        self.bools = []       # (name, env key) of the 참거짓 locals
        self.loop_var = None  # the loop counter while a loop body is generated

    # ---- values and literals ----

    def rand_int(self, t):
        r = self.rng.random()
        if r < 0.25:
            return self.rng.choice([t.lo(), t.hi(), 0, 1, t.lo() + 1, t.hi() - 1,
                                    -1 if t.signed else 2])
        if r < 0.6:
            return t.wrap(self.rng.randint(-300, 300))
        return self.rng.randint(t.lo(), t.hi())

    def rand_float(self, t):
        if self.rng.random() < 0.04:
            return float(self.rng.choice(EDGE_FLOATS[t.bits]))
        v = self.rng.randint(-4096, 4096) / self.rng.choice([1, 2, 4, 8, 16, 64])
        return t.round(v)

    def literal(self, t, v):
        """The value v of type t as a self-contained, parenthesised conversion."""
        if t.is_float:
            form = '(%s 로 %s)' if v >= 0 and str(v)[0] != '-' else '((%s) 로 %s)'
            return Expr(form % (float_text(v), t.name), t, lambda env: v)
        return Expr('(%d 로 %s)' % (v, t.name), t, lambda env: v) if v >= 0 else \
            Expr('((%d) 로 %s)' % (v, t.name), t, lambda env: v)

    def bare_literal(self, t):
        """A bare literal that takes the type of the operand beside it."""
        if t.is_float:
            if self.rng.random() < 0.3:
                v = self.rng.randint(0, 100)
                return Expr(str(v), t, lambda env: t.round(v), literal=True)
            v = abs(self.rand_float(t))
            return Expr(float_text(v), t, lambda env: v, literal=True)
        v = self.rand_int(t)
        if v < 0:
            v = -v if -v <= t.hi() else t.hi()
        return Expr(str(v), t, lambda env: v, literal=True)

    # ---- expressions ----

    def index_value(self):
        """An index before masking: mostly a 정수, else any integer type (an index keeps its
        own type, so narrow and unsigned ones must arrive extended)."""
        t = I64 if self.rng.random() < 0.6 else self.rng.choice(INTS + [CHAR])
        index = self.expr(t, 1)
        if self.rng.random() < 0.2 and not t.is_float:
            index = self.sign_change(t, 1)
        return index

    def leaf(self, t):
        places = [p for p in self.vars if p[1] is t]
        if self.loop_var and t is I64 and self.rng.random() < 0.5:
            name = self.rng.choice(self.loop_var.split())
            return Expr(name, I64, lambda env: env[name])
        arrays = [a for a in self.arrays if a[1] is t]
        if arrays and self.rng.random() < 0.15:
            # An element at a computed index, masked into the array.
            name, _, n = self.rng.choice(arrays)
            m = (1 << (n.bit_length() - 1)) - 1
            index = self.index_value()
            if index.literal:
                index = self.literal(I64, index.ev({}))
            return Expr('%s[(%s & %d)]' % (name, index.text, m), t,
                        lambda env: env['%s.%d' % (name, index.ev(env) & m)])
        fields = [i for i, ft in enumerate(getattr(self, 'struct_fields', [])) if ft is t]
        if fields and self.rng.random() < 0.06:
            # A field of an element of the struct array at a computed index.
            i = self.rng.choice(fields)
            index = self.index_value()
            if index.literal:
                index = self.literal(I64, index.ev({}))
            return Expr('gsa[(%s & 3)]의 f%d' % (index.text, i), t,
                        lambda env: env['gsa.%d.f%d' % (index.ev(env) & 3, i)])
        slices = [a for a in self.slices if a[1] is t]
        if slices and self.rng.random() < 0.1:
            # A slice element (bounds-checked) at a masked index, or a slice's length.
            name, _, base, lo, n = self.rng.choice(slices)
            m = (1 << (n.bit_length() - 1)) - 1
            index = self.index_value()
            if index.literal:
                index = self.literal(I64, index.ev({}))
            return Expr('%s[(%s & %d)]' % (name, index.text, m), t,
                        lambda env: env['%s.%d' % (base, lo + (index.ev(env) & m))])
        if t is I64 and self.slices and self.rng.random() < 0.05:
            name, _, base, lo, n = self.rng.choice(self.slices)
            return Expr('%s의 길이' % name, I64, lambda env: n)
        if t is I64 and self.result_funcs and self.rng.random() < 0.05:
            # A result: its value when the call succeeds, else the default after 혹은.
            name = self.rng.choice(self.result_funcs)
            x = self.expr(I64, 1)
            d = self.expr(I64, 1)
            if x.literal:
                x = self.literal(I64, x.ev({}))
            if d.literal:
                d = self.literal(I64, d.ev({}))

            def ev(env):
                v = x.ev(env)
                if v % 2 != 0:
                    return d.ev(env)
                q = abs(v) // 2
                return q if v >= 0 else -q
            return Expr('(%s(%s) 혹은 %s)' % (name, x.text, d.text), I64, ev)
        if self.recursion and self.recursion[0] is t and self.rng.random() < 0.05:
            _, c, d = self.recursion
            n = self.rng.randint(0, 60)
            acc = self.expr(t, 1)
            if acc.literal:
                acc = self.literal(t, acc.ev({}))

            def ev(env):
                a = acc.ev(env)
                for k in range(n, 0, -1):
                    a = t.wrap(t.wrap(a * c) ^ t.wrap(k + d))
                return a
            return Expr('되풀이(%d, %s)' % (n, acc.text), t, ev)
        pointers = [a for a in self.pointers if a[1] is t or t is I64]
        if pointers and self.rng.random() < 0.1:
            # Reference arithmetic: an element read through base + index, or (for 정수) the
            # distance between two references into the same array.
            name, et, n = self.rng.choice(pointers)
            m = (1 << (n.bit_length() - 1)) - 1
            index = self.index_value()
            if index.literal:
                index = self.literal(I64, index.ev({}))
            base = name[1:]
            if et is t and self.rng.random() < 0.6:
                return Expr('(q%s + (%s & %d))[0]' % (base, index.text, m), t,
                            lambda env: env['%s.%d' % (base, index.ev(env) & m)])
            if t is I64:
                return Expr('((q%s + (%s & %d)) - q%s)' % (base, index.text, m, base), I64,
                            lambda env: index.ev(env) & m)
        if places and self.rng.random() < 0.85:
            text, _, key = self.rng.choice(places)
            return Expr(text, t, lambda env: env[key])
        if t.is_float:
            return self.literal(t, self.rand_float(t))
        return self.literal(t, self.rand_int(t))

    def convert(self, e, t):
        """e as a value of type t, through an explicit conversion when the types differ."""
        if e.type is t:
            return e
        s = e.type
        if not t.is_float and not s.is_float:
            return Expr('((%s) 로 %s)' % (e.text, t.name), t, lambda env: t.wrap(e.ev(env)))
        if t.is_float and s.is_float:
            return Expr('((%s) 로 %s)' % (e.text, t.name), t, lambda env: t.round(e.ev(env)))
        if t.is_float:
            # Integer to float: either masked small enough to be exact, or the whole range
            # (rounded once, to nearest even; unsigned values with the top bit set too).
            if self.rng.random() < 0.4:
                mask = min(4095, s.hi())
                inner = Expr('(%s & %d)' % (e.text, mask), arith_type(s),
                             lambda env: e.ev(env) & mask)
            else:
                inner = e
            return Expr('((%s) 로 %s)' % (inner.text, t.name), t,
                        lambda env: int_to_float(inner.ev(env), t))
        # Float to integer truncates toward zero to 64 bits, then wraps to the target width;
        # outside the 64-bit signed range the result is not defined.
        def ev(env):
            v = e.ev(env)
            if not -2.0 ** 63 <= v < 2.0 ** 63:
                raise Reject()
            return t.wrap(int(v))
        return Expr('((%s) 로 %s)' % (e.text, t.name), t, ev)

    def expr(self, t, depth):
        """An expression of exactly type t (by typesEqual)."""
        if depth <= 0 or self.rng.random() < 0.15:
            return self.leaf(t)
        if t.is_float:
            return self.float_expr(t, depth)
        r = self.rng.random()
        if r < 0.12:
            return self.mixed_binary(t, depth)
        if r < 0.17:
            return self.sign_change(t, depth)
        if r < 0.45:
            return self.int_binary(t, depth)
        if r < 0.55:
            return self.shift(t, depth)
        if r < 0.63:
            return self.unary(t, depth)
        if r < 0.73:
            # A conversion from another type.
            s = self.rng.choice(VALUE_TYPES)
            return self.convert(self.operand(s, depth), t)
        if r < 0.76:
            return self.convert(self.condition(depth - 1), t)
        if r < 0.8:
            # Always inside a written conversion, whose operand gets no expected type.
            c = self.constant(depth - 1)
            return Expr('((%s) 로 %s)' % (c.text, t.name), t, lambda env: t.wrap(c.ev(env)))
        if r < 0.88:
            return self.conditional(t, depth)
        if r < 0.95 and self.funcs:
            return self.call(t, depth)
        return self.leaf(t)

    def operand(self, t, depth):
        """An operand of type t; for an integer, now and then a value whose signedness was
        just changed, so that comparisons, division, right shifts, widening and conversions
        to floats see the new type's extension."""
        if not t.is_float and self.rng.random() < 0.15:
            return self.sign_change(t, depth)
        return self.expr(t, depth - 1)

    def operands(self, t, depth):
        """Two operands of type t; one of them may be a bare literal."""
        a = self.operand(t, depth)
        if a.literal:
            a = self.literal(t, a.ev({}))
        if self.rng.random() < 0.3:
            b = self.bare_literal(t)
        else:
            b = self.expr(t, depth - 1)
            if b.literal:
                b = self.literal(t, b.ev({}))
        if self.rng.random() < 0.5:
            return a, b
        return b, a

    def int_binary(self, t, depth):
        op = self.rng.choice(['+', '-', '*', '/', '%', '&', '|', '^'])
        c = arith_type(t)
        if op in '/%':
            a = self.operand(t, depth)
            if a.literal:
                a = self.literal(t, a.ev({}))
            b = self.const_divisor(t) if self.rng.random() < 0.4 else self.divisor(t, depth)
            res = c.wrap
            if c.signed:
                def q(x, y):
                    r = abs(x) // abs(y)
                    return r if (x < 0) == (y < 0) else -r
            else:
                def q(x, y):
                    return x // y
            if op == '/':
                return Expr('(%s / %s)' % (a.text, b.text), c,
                            lambda env: res(q(a.ev(env), b.ev(env))), op='/', kids=(a, b))
            return Expr('(%s %% %s)' % (a.text, b.text), c,
                        lambda env: res(a.ev(env) - b.ev(env) * q(a.ev(env), b.ev(env))),
                        op='%', kids=(a, b))
        a, b = self.operands(t, depth)
        fn = {'+': lambda x, y: x + y, '-': lambda x, y: x - y, '*': lambda x, y: x * y,
              '&': lambda x, y: x & y, '|': lambda x, y: x | y, '^': lambda x, y: x ^ y}[op]
        return Expr('(%s %s %s)' % (a.text, op, b.text), c,
                    lambda env: c.wrap(fn(a.ev(env), b.ev(env))), op=op, kids=(a, b))

    def typed_literal(self, other):
        """A bare literal beside an operand of type `other`: an integer literal that fits it
        takes its type, a larger one is 정수 (부호없는 정수 past the signed range), and
        beside a float it is a float of that type."""
        if other.is_float:
            return self.bare_literal(other)
        if self.rng.random() < 0.5 or other.hi() == U64.hi():
            return self.bare_literal(other)
        v = self.rng.choice([other.hi() + 1, other.hi() + self.rng.randint(1, 1000), 300,
                             70000, 1 << 31, 1 << 32, 1 << 40, (1 << 63) - 1,
                             (1 << 63) + self.rng.randint(0, 1000), (1 << 64) - 1])
        if v <= other.hi():
            v = other.hi() + 1
        t = I64 if v < (1 << 63) else U64
        return Expr(str(v), t, lambda env: v, literal=True)

    def mixed_operands(self, depth, floats=False):
        """Two operands of different types (often of one width and opposite signedness, or
        a literal that does not fit the other side), each implicitly converted to the type
        the operator works in; returns them and that type."""
        rng = self.rng
        pool = FLOATS if floats else INTS + [CHAR]
        ta = rng.choice(pool)
        tb = rng.choice(pool)
        if not floats and rng.random() < 0.4:
            tb = int_type_for(ta.bits, not ta.signed)
        if not floats and rng.random() < 0.3:
            a = self.sign_change(ta, depth)
        else:
            a = self.expr(ta, depth - 1)
        if a.literal:
            a = self.literal(ta, a.ev({}))
        if rng.random() < 0.25:
            b = self.typed_literal(ta)
        elif not floats and rng.random() < 0.1:
            # A 참거짓 (an unsigned 8-bit integer) as an arithmetic operand.
            b = self.cond_operand(1)
            if b.type is not BOOL:
                b = self.condition(1)
        else:
            b = self.expr(tb, depth - 1)
            if b.literal:
                b = self.literal(tb, b.ev({}))
        if rng.random() < 0.5:
            a, b = b, a
        c = common_type(a.type, b.type)
        return implicit(a, c), implicit(b, c), c

    def mixed_binary(self, t, depth):
        """An operator on two operands of different integer types, worked in their common
        type, then converted to t when that differs."""
        rng = self.rng
        op = rng.choice(['+', '-', '*', '/', '%', '&', '|', '^'])
        if op in '/%':
            ta = rng.choice(INTS + [CHAR])
            tb = int_type_for(ta.bits, not ta.signed) if rng.random() < 0.4 else \
                rng.choice(INTS + [CHAR])
            a = self.sign_change(ta, depth) if rng.random() < 0.3 else self.expr(ta, depth - 1)
            if a.literal:
                a = self.literal(ta, a.ev({}))
            b = self.divisor(tb, depth)
            c = common_type(ta, tb)
            a, b = implicit(a, c), implicit(b, c)

            def ev(env):
                x, y = a.ev(env), b.ev(env)
                if y == 0 or (c.signed and c.bits == 64 and y == -1 and x == c.lo()):
                    raise Reject()
                q = abs(x) // abs(y)
                q = q if (x < 0) == (y < 0) else -q
                return c.wrap(q if op == '/' else x - y * q)
        else:
            a, b, c = self.mixed_operands(depth)
            fn = {'+': lambda x, y: x + y, '-': lambda x, y: x - y, '*': lambda x, y: x * y,
                  '&': lambda x, y: x & y, '|': lambda x, y: x | y, '^': lambda x, y: x ^ y}[op]

            def ev(env):
                return c.wrap(fn(a.ev(env), b.ev(env)))
        e = Expr('(%s %s %s)' % (a.text, op, b.text), c, ev, op=op, kids=(a, b))
        return e if types_equal(c, t) else self.convert(e, t)

    def sign_change(self, t, depth):
        """A value of the other integer type of t's width (a place, mostly: a parameter,
        local, global, element, field or reference) converted to t, so that only its
        signedness changes."""
        s = int_type_for(t.bits, not t.signed)
        e = self.leaf(s) if self.rng.random() < 0.7 else self.expr(s, depth - 1)
        if e.literal:
            e = self.literal(s, e.ev({}))
        return Expr('((%s) 로 %s)' % (e.text, t.name), t, lambda env: t.wrap(e.ev(env)))

    def divisor(self, t, depth):
        """A divisor of type t that is never zero and never -1 beside a 64-bit signed
        dividend (the only quotient that traps)."""
        e = self.expr(t, depth - 1)
        if e.literal:
            e = self.literal(t, e.ev({}))
        c = arith_type(t)
        forms = ['mask']
        if not c.signed or c.bits < 64:
            forms.append('odd')
        if c.signed:
            forms.append('negative')
        form = self.rng.choice(forms)
        if form == 'mask':
            m = self.rng.choice([1, 7, 127])
            return Expr('((%s & %d) + 1)' % (e.text, m), c,
                        lambda env: c.wrap((e.ev(env) & m) + 1), op='+')
        if form == 'odd':
            one = Expr('1', c, lambda env: 1, literal=True)
            return Expr('(%s | 1)' % e.text, c, lambda env: c.wrap(e.ev(env) | 1), op='|',
                        kids=(e, one))
        return Expr('((%s & 15) - 40)' % e.text, c, lambda env: c.wrap((e.ev(env) & 15) - 40),
                    op='-')

    def const_divisor(self, t):
        """A bare literal divisor, which takes the dividend's type t and reaches the code
        generator as one constant: 1, powers of two and their negatives, small and large odd
        numbers, the type's largest values, for an unsigned type values past its signed range,
        and -1 except beside a 64-bit signed dividend (where it would trap on the minimum)."""
        rng = self.rng
        c = arith_type(t)
        top = c.bits - 1 if c.signed else c.bits
        choices = [1, 2, 3, 7, 10, 16, 100, 641, c.hi(), c.hi() - 1, c.hi() // 3 | 1,
                   1 << rng.randint(1, top - 1), rng.randint(2, c.hi())]
        if c.signed:
            choices += [-2, -3, -7, -10, -16, -(1 << rng.randint(1, top - 1)),
                        -rng.randint(2, c.hi())]
            if c.bits < 64:
                choices.append(-1)
        else:
            half = 1 << (c.bits - 1)
            choices += [half, half + 1, half + rng.randint(0, half - 1)]
        v = c.wrap(rng.choice(choices))
        if v == 0:
            v = 1
        return Expr(str(v), c, lambda env: v, literal=True)

    def constant(self, depth):
        """Bare literals under operators only: the whole tree is checked as 정수."""
        for _ in range(100):
            e = self.constant_tree(max(depth, 1))
            try:
                e.ev({})
            except Reject:
                continue
            return e if not e.literal else self.literal(I64, e.ev({}))
        return self.literal(I64, 0)

    def constant_tree(self, depth):
        if depth <= 0 or self.rng.random() < 0.25:
            v = self.rng.choice([0, 1, 2, 3, 7, 100, 255, 256, 65535, 1 << 31, (1 << 63) - 1,
                                 self.rng.randint(0, 1 << 40)])
            return Expr(str(v), I64, lambda env: v, literal=True)
        a = self.constant_tree(depth - 1)
        r = self.rng.random()
        if r < 0.1:
            return Expr('(-%s)' % a.text, I64, lambda env: I64.wrap(-a.ev(env)))
        b = self.constant_tree(depth - 1)
        op = self.rng.choice(['+', '-', '*', '/', '%', '&', '|', '^', '<<', '>>'])
        if op in ('<<', '>>'):
            k = self.rng.randint(0, 63)
            b = Expr(str(k), I64, lambda env: k, literal=True)

        def ev(env):
            x, y = a.ev(env), b.ev(env)
            if op in '/%':
                if y == 0 or (y == -1 and x == I64.lo()):
                    raise Reject()
                q = abs(x) // abs(y)
                q = q if (x < 0) == (y < 0) else -q
                return I64.wrap(q if op == '/' else x - y * q)
            return I64.wrap({'+': x + y, '-': x - y, '*': x * y, '&': x & y, '|': x | y,
                             '^': x ^ y, '<<': x << y if op == '<<' else 0,
                             '>>': x >> y if op == '>>' else 0}[op])
        return Expr('(%s %s %s)' % (a.text, op, b.text), I64, ev)

    def shift(self, t, depth):
        a = self.operand(t, depth)
        if a.literal:
            a = self.literal(t, a.ev({}))
        op = self.rng.choice(['<<', '>>'])
        if self.rng.random() < 0.5:
            k = self.rng.randint(0, t.bits - 1)
            count = Expr(str(k), I64, lambda env: k, literal=True)
        else:
            # A count of any integer type, converted to 정수 for the shift.
            ct = I64 if self.rng.random() < 0.5 else self.rng.choice(INTS + [CHAR])
            inner = self.expr(ct, depth - 2)
            if inner.literal:
                inner = self.literal(ct, inner.ev({}))
            m = t.bits - 1
            c = arith_type(ct)
            count = implicit(Expr('(%s & %d)' % (inner.text, m), c, lambda env: inner.ev(env) & m,
                                  op='&', kids=(inner, Expr(str(m), c, lambda env: m,
                                                            literal=True))), I64)
        if op == '<<':
            return Expr('(%s << %s)' % (a.text, count.text), t,
                        lambda env: t.wrap(a.ev(env) << count.ev(env)), op='<<',
                        kids=(a, count))
        return Expr('(%s >> %s)' % (a.text, count.text), t,
                    lambda env: t.wrap(a.ev(env) >> count.ev(env)), op='>>', kids=(a, count))

    def unary(self, t, depth):
        a = self.expr(t, depth - 1)
        if a.literal:
            a = self.literal(t, a.ev({}))
        if self.rng.random() < 0.5:
            return Expr('(~%s)' % a.text, t, lambda env: t.wrap(~a.ev(env)), op='~', kids=(a,))
        n = negate_type(t)
        e = Expr('(-%s)' % a.text, n, lambda env: n.wrap(-a.ev(env)), op='neg', kids=(a,))
        return self.convert(e, t) if n is not t else e

    def condition(self, depth):
        """A 참거짓 value: a comparison, 그리고/또는, or 아닌."""
        r = self.rng.random()
        if r < 0.6 or depth <= 0:
            t = self.rng.choice(VALUE_TYPES)
            if self.rng.random() < 0.35:
                a, b, _ = self.mixed_operands(max(depth, 1), floats=t.is_float)
            else:
                a, b = self.operands(t, max(depth, 1))
            if t.is_float and self.rng.random() < 0.15:
                # An edge constant as a bare literal of the other operand's type, which a
                # written conversion fixes (an implicit one would leave the text's own type).
                if a.literal:
                    a = self.literal(a.type, a.ev({}))
                a = Expr('((%s) 로 %s)' % (a.text, a.type.name), a.type, a.ev)
                text = self.rng.choice(COMPARE_EDGES[a.type.bits])
                v = float(text.strip('()'))
                b = Expr(text, a.type, lambda env, v=v: v, literal=True)
            op = self.rng.choice(['==', '!=', '<', '>', '<=', '>='])
            fn = {'==': lambda x, y: x == y, '!=': lambda x, y: x != y,
                  '<': lambda x, y: x < y, '>': lambda x, y: x > y,
                  '<=': lambda x, y: x <= y, '>=': lambda x, y: x >= y}[op]
            return Expr('(%s %s %s)' % (a.text, op, b.text), BOOL,
                        lambda env: int(fn(a.ev(env), b.ev(env))))
        if r < 0.85:
            op = self.rng.choice(['그리고', '또는'])
            a = self.cond_operand(depth - 1)
            b = self.cond_operand(depth - 1)
            if op == '그리고':
                return Expr('(%s 그리고 %s)' % (a.text, b.text), BOOL,
                            lambda env: int(a.ev(env) != 0 and b.ev(env) != 0))
            return Expr('(%s 또는 %s)' % (a.text, b.text), BOOL,
                        lambda env: int(a.ev(env) != 0 or b.ev(env) != 0))
        a = self.cond_operand(depth - 1)
        return Expr('(아닌 %s)' % a.text, BOOL, lambda env: int(a.ev(env) == 0))

    def cond_operand(self, depth):
        """A condition, or any integer taken as true when it is not zero."""
        if self.bools and self.rng.random() < 0.1:
            text, key = self.rng.choice(self.bools)
            return Expr(text, BOOL, lambda env: env[key])
        if self.rng.random() < 0.7:
            return self.condition(depth)
        e = self.expr(self.rng.choice(INTS), depth)
        return self.literal(e.type, e.ev({})) if e.literal else e

    def conditional(self, t, depth):
        c = self.cond_operand(depth - 1)
        if self.rng.random() < 0.3:
            # Values of two types: both converted to their common type.
            pool = FLOATS if t.is_float else INTS + [CHAR]
            ta, tb = self.rng.choice(pool), self.rng.choice(pool)
            a = self.expr(ta, depth - 1)
            b = self.expr(tb, depth - 1)
            if a.literal:
                a = self.literal(ta, a.ev({}))
            if b.literal:
                b = self.literal(tb, b.ev({}))
            k = common_type(ta, tb)
            a, b = implicit(a, k), implicit(b, k)
            e = Expr('(%s ? %s : %s)' % (c.text, a.text, b.text), k,
                     lambda env: a.ev(env) if c.ev(env) != 0 else b.ev(env), op='?:',
                     kids=(a, b))
            return e if types_equal(k, t) else self.convert(e, t)
        a = self.expr(t, depth - 1)
        b = self.expr(t, depth - 1)
        if a.literal:
            a = self.literal(t, a.ev({}))
        if b.literal:
            b = self.literal(t, b.ev({}))
        return Expr('(%s ? %s : %s)' % (c.text, a.text, b.text), t,
                    lambda env: a.ev(env) if c.ev(env) != 0 else b.ev(env), op='?:',
                    kids=(a, b))

    def call(self, t, depth):
        fitting = [f for f in self.funcs if f[2] is t]
        if not fitting:
            return self.leaf(t)
        name, params, _, run, pnames = self.rng.choice(fitting)
        args = self.arguments(params, depth)
        n = len(self.struct_fields)
        r = self.rng.random()
        text = '%s(%s)' % (name, ', '.join(a.text for a in args))
        if name in self.aliases and r < 0.4:
            # Called through a function value.
            text = '%s(%s)' % (self.aliases[name], ', '.join(a.text for a in args))
        elif name in self.callers and r < 0.7:
            # Passed to a function that calls it (a local holding it, or its name).
            value = self.aliases.get(name, name) if r < 0.55 else name
            text = '%s(%s, %s)' % (self.callers[name], value, ', '.join(a.text for a in args))

        def ev(env):
            inner = dict(self.globals_env(env))
            for pn, p, a in zip(pnames, params, args):
                if p is STRUCT:
                    for i, v in enumerate(a.ev(env)):
                        inner['%s.f%d' % (pn, i)] = v
                else:
                    inner[pn] = a.ev(env)
            return run(inner)
        return Expr(text, t, ev)

    def globals_env(self, env):
        return {k: v for k, v in env.items() if k.startswith('g')}

    def float_expr(self, t, depth):
        r = self.rng.random()
        if r < 0.55:
            op = self.rng.choice(['+', '-', '*', '/'])
            if op == '/':
                a = self.expr(t, depth - 1)
                if a.literal:
                    a = self.literal(t, a.ev({}))
                d = self.expr(t, depth - 2)
                if d.literal:
                    d = self.literal(t, d.ev({}))
                # (d * d + 0.5) is positive, so the quotient is finite.
                b = Expr('((%s * %s) + 0.5)' % (d.text, d.text), t,
                         lambda env: t.round(t.round(d.ev(env) * d.ev(env)) + 0.5))
                return Expr('(%s / %s)' % (a.text, b.text), t,
                            lambda env: self.finite(t.round(a.ev(env) / b.ev(env))))
            fn = {'+': lambda x, y: x + y, '-': lambda x, y: x - y,
                  '*': lambda x, y: x * y}[op]
            if self.rng.random() < 0.3:
                # 짧은실수 beside 실수 works in 실수.
                a, b, k = self.mixed_operands(depth, floats=True)
                e = Expr('(%s %s %s)' % (a.text, op, b.text), k,
                         lambda env: self.finite(k.round(fn(a.ev(env), b.ev(env)))))
                return e if k is t else self.convert(e, t)
            a, b = self.operands(t, depth)
            return Expr('(%s %s %s)' % (a.text, op, b.text), t,
                        lambda env: self.finite(t.round(fn(a.ev(env), b.ev(env)))))
        if r < 0.65:
            a = self.expr(t, depth - 1)
            if a.literal:
                a = self.literal(t, a.ev({}))
            return Expr('(-%s)' % a.text, t, lambda env: -a.ev(env))
        if r < 0.85:
            s = self.rng.choice(VALUE_TYPES)
            return self.convert(self.operand(s, depth), t)
        if r < 0.92:
            return self.conditional(t, depth)
        if self.funcs:
            return self.call(t, depth)
        return self.leaf(t)

    @staticmethod
    def finite(v):
        if abs(v) > 1e30:
            raise Reject()
        return v

    # ---- declarations and statements ----

    def declare(self):
        rng = self.rng
        # Globals, one or two of every type, with literal initial values.
        gi = 0
        for t in VALUE_TYPES:
            for _ in range(rng.randint(1, 2)):
                name = 'g%d' % gi
                gi += 1
                v = self.rand_float(t) if t.is_float else self.rand_int(t)
                if v == -(1 << 63):
                    v += 1  # 2^63 itself is no literal of a signed type, so -2^63 is none
                lit = float_text(v) if t.is_float else str(v)
                self.lines.append('%s %s = %s.' % (t.name, name, lit))
                self.env[name] = v
                self.vars.append((name, t, name))
        # Folded initialisers: floor division and remainder, 64-bit wrap-around, doubles.
        for k in range(self.rng.randint(1, 4)):
            e = self.folded_int(3)
            self.lines.append('정수 gc%d = %s.' % (k, e[0]))
            self.env['gc%d' % k] = e[1]
            self.vars.append(('gc%d' % k, I64, 'gc%d' % k))
        e = self.folded_float(3)
        self.lines.append('실수 gcf = %s.' % e[0])
        self.env['gcf'] = e[1]
        self.vars.append(('gcf', F64, 'gcf'))
        # A struct whose fields mix widths (so their offsets need padding), a global and a
        # local instance of it, and one array of every integer type.
        fields = [rng.choice(VALUE_TYPES) for _ in range(rng.randint(3, 7))]
        if rng.random() < 0.15:
            # Now and then a struct of more than 128 bytes with no field wider than 4
            # bytes, so that whole copies loop over 8-byte words and finish byte by byte.
            narrow = [t for t in VALUE_TYPES if t.bits <= 32]
            fields = [rng.choice(narrow) for _ in range(rng.randint(56, 64))]
        self.lines.append('묶음 칸묶음은 %s.' % ', '.join(
            '%s f%d' % (t.name, i) for i, t in enumerate(fields)))
        self.lines.append('칸묶음 gs.')
        for i, t in enumerate(fields):
            self.env['gs.f%d' % i] = 0.0 if t.is_float else 0
            self.vars.append(('gs의 f%d' % i, t, 'gs.f%d' % i))
        self.struct_fields = fields
        # A struct that holds the first one (fields before and after it), and an array of
        # the first one.
        th, tk = rng.choice(VALUE_TYPES), rng.choice(INTS)
        self.outer_types = (th, tk)
        self.lines.append('묶음 겉묶음은 %s h, 칸묶음 안, %s k.' % (th.name, tk.name))
        self.lines.append('겉묶음 go.')
        self.declare_outer('go')
        self.struct_names.append(('go의 안', 'go.안'))
        self.outer_names.append('go')
        self.lines.append('칸묶음[4] gsa.')
        for k in range(4):
            for i, t in enumerate(fields):
                self.env['gsa.%d.f%d' % (k, i)] = 0.0 if t.is_float else 0
                self.vars.append(('gsa[%d]의 f%d' % (k, i), t, 'gsa.%d.f%d' % (k, i)))
            self.struct_names.append(('gsa[%d]' % k, 'gsa.%d' % k))
        # 겉만들기 builds one around a struct value: k is h's low bits plus 7.
        hk = '(%s 로 %s)' % ('h & 127' if not th.is_float else '(h 로 정수) & 127', tk.name)
        self.lines.append('[칸묶음 a %s h 겉만들기]는 -> 겉묶음 { 겉묶음 r. r의 안 = a. r의 h = h. '
                          'r의 k = %s + 7. 반환 r. }' % (th.name, hk))
        self.arrays = []
        for ai, t in enumerate(rng.sample(VALUE_TYPES, 5)):
            n = rng.randint(2, 6)
            self.lines.append('%s[%d] ga%d.' % (t.name, n, ai))
            for k in range(n):
                self.env['ga%d.%d' % (ai, k)] = 0.0 if t.is_float else 0
                self.vars.append(('ga%d[%d]' % (ai, k), t, 'ga%d.%d' % (ai, k)))
            self.arrays.append(('ga%d' % ai, t, n))
        # Identity functions, so that some locals start from values the compiler cannot see.
        for t in VALUE_TYPES:
            self.lines.append('[%s x 같이_%d]는 -> %s { 반환 x. }' % (
                t.name, VALUE_TYPES.index(t), t.name))
        # Functions of many parameters over their parameters and the globals: some return
        # one expression, some have locals, a loop and compound assignments, some take the
        # struct by value (and change their copy), some build and return a struct.
        for fi in range(rng.randint(3, 7)):
            self.function(fi)
        for mi in range(rng.randint(1, 2)):
            self.struct_maker(mi)
        for mi in range(rng.randint(0, 2)):
            self.struct_mover(mi)
        # Callers that take a function value as their first parameter and call through it.
        self.callers = {}
        for name, params, ret, _, _ in self.funcs:
            if STRUCT in params or rng.random() < 0.5:
                continue
            k = len(self.callers)
            decl = ' '.join('%s a%d' % (p.name, i) for i, p in enumerate(params))
            self.lines.append('[[%s -> %s] f %s 부르기%d]는 -> %s { 반환 f(%s). }' % (
                ', '.join(p.name for p in params), ret.name, decl, k, ret.name,
                ', '.join('a%d' % i for i in range(len(params)))))
            self.callers[name] = '부르기%d' % k
        # A recursive function: each level mixes its depth into an accumulator.
        c, d = rng.randint(2, 40), rng.randint(0, 1000)
        t = rng.choice(INTS)
        self.lines.append('[정수 n %s acc 되풀이]는 -> %s { n <= 0 이면 { 반환 acc. } '
                          '반환 되풀이(n - 1, ((acc * %d) ^ ((n + %d) 로 %s))). }' % (
                              t.name, t.name, c, d, t.name))
        self.recursion = (t, c, d)
        # Result functions: an error for odd numbers, half of even ones.
        for ri in range(2):
            name = 'rhalf%d' % ri
            self.lines.append('[정수 x %s]는 -> 정수 결과 { x %% 2 != 0 이면 { 반환 오류(%d). } '
                              '반환 x / 2. }' % (name, ri + 1))
            self.result_funcs.append(name)

    def declare_outer(self, name, values=True):
        th, tk = self.outer_types
        places = [('%s의 h' % name, th, '%s.h' % name)]
        places += [('%s의 안의 f%d' % (name, i), t, '%s.안.f%d' % (name, i))
                   for i, t in enumerate(self.struct_fields)]
        places.append(('%s의 k' % name, tk, '%s.k' % name))
        for text, t, key in places:
            if values:
                self.env[key] = 0.0 if t.is_float else 0
            self.vars.append((text, t, key))

    def outer_k(self, h):
        th, tk = self.outer_types
        if th.is_float:
            h = int(h)  # |h| stays far below 2^63
        return tk.wrap(tk.wrap(h & 127) + 7)

    def scalar_globals(self):
        return [v for v in self.vars if v[0].startswith('g') and '의' not in v[0]
                and '[' not in v[0]]

    def function(self, fi):
        rng = self.rng
        params = [rng.choice(VALUE_TYPES) for _ in range(rng.randint(1, 12))]
        if rng.random() < 0.3:
            params[rng.randrange(len(params))] = STRUCT
        ret = rng.choice(VALUE_TYPES)
        pnames = ['p%d' % i for i in range(len(params))]
        saved = self.vars
        self.vars = self.scalar_globals()
        env = dict(self.env)
        for pn, pt in zip(pnames, params):
            if pt is STRUCT:
                for i, ft in enumerate(self.struct_fields):
                    self.vars.append(('%s의 f%d' % (pn, i), ft, '%s.f%d' % (pn, i)))
                    env['%s.f%d' % (pn, i)] = 0.0 if ft.is_float else 0
            else:
                self.vars.append((pn, pt, pn))
                env[pn] = 0.0 if pt.is_float else 0
        stmts = []  # (text, run(env))
        if rng.random() < 0.6:
            for k in range(rng.randint(1, 3) if rng.random() < 0.8 else rng.randint(4, 8)):
                t = rng.choice(VALUE_TYPES)
                e = self.safe_expr(t, 3, env) if rng.random() < 0.6 else \
                    self.implicit_value(t, 3, env)
                name = 'l%d' % k
                stmts.append(('%s %s = %s.' % (t.name, name, e.text),
                              lambda env, name=name, e=e: env.__setitem__(name, e.ev(env))))
                env[name] = e.ev(env)
                self.vars.append((name, t, name))
            writable = [v for v in self.vars if not v[0].startswith('g')]
            text, t, key = rng.choice([v for v in writable if not v[1].is_float] or writable)
            if not t.is_float and rng.random() < 0.7:
                n = rng.randint(1, 9)
                op = rng.choice(['+', '^', '-'])
                fn = {'+': lambda x, y: x + y, '^': lambda x, y: x ^ y,
                      '-': lambda x, y: x - y}[op]
                self.loop_var = 'j'
                e = self.expr(t, 3)
                self.loop_var = None
                if e.literal:
                    e = self.literal(t, e.ev({}))

                def run_loop(env, n=n, e=e, t=t, key=key, fn=fn):
                    for i in range(n):
                        env['j'] = i
                        env[key] = t.wrap(fn(env[key], e.ev(env)))
                step = '(%s %s %s)' % (text, op, e.text)
                if arith_type(t) is not t:
                    step = '(%s 로 %s)' % (step, t.name)
                stmts.append(('반복 (정수 j = 0 : j < %d : j += 1) { %s = %s. }' % (
                    n, text, step), run_loop))
            text, t, key = rng.choice(writable)
            e = self.safe_expr(t, 2, env)
            if e.literal:
                e = self.literal(t, e.ev({}))
            stmts.append(('%s = %s.' % (text, e.text),
                          lambda env, e=e, key=key: env.__setitem__(key, e.ev(env))))
        if rng.random() < 0.3:
            body = self.implicit_value(ret, 3, env)
        else:
            body = self.safe_expr(ret, 3, env)
        self.vars = saved
        name = 'fn%d' % fi
        decl = ' '.join('%s %s' % (pt.name, pn) for pn, pt in zip(pnames, params))
        inner = ''.join(' %s' % st[0] for st in stmts)
        self.lines.append('[%s %s]는 -> %s {%s 반환 %s. }' % (decl, name, ret.name, inner,
                                                          body.text))

        def run(env, stmts=stmts, body=body):
            for st in stmts:
                st[1](env)
            return body.ev(env)
        self.funcs.append((name, params, ret, run, pnames))

    def struct_mover(self, mi):
        """A function that changes fields of the struct it takes by value, one of them only
        when an integer parameter is even, and returns its copy: the caller's struct stays."""
        t0 = self.rng.choice(INTS)
        saved = self.vars
        self.vars = [('p0', t0, 'p0')]
        env = dict(self.env)
        env['p0'] = 0
        n = len(self.struct_fields)
        i, j = self.rng.randrange(n), self.rng.randrange(n)
        first = self.safe_expr(self.struct_fields[i], 2, env)
        second = self.safe_expr(self.struct_fields[j], 2, env)
        first, second = [self.literal(self.struct_fields[k], e.ev({})) if e.literal else e
                         for k, e in ((i, first), (j, second))]
        self.vars = saved
        name = 'mv%d' % mi
        self.lines.append('[칸묶음 a %s p0 %s]는 -> 칸묶음 { a의 f%d = %s. (p0 & 1) == 0 이면 '
                          '{ a의 f%d = %s. } 반환 a. }' % (t0.name, name, i, first.text, j,
                                                         second.text))

        def run(env, i=i, j=j, first=first, second=second):
            fields = list(env['a'])
            fields[i] = first.ev(env)
            if env['p0'] & 1 == 0:
                fields[j] = second.ev(env)
            return fields
        self.makers.append((name, [STRUCT, t0], run, ['a', 'p0']))

    def struct_maker(self, mi):
        """A function that builds a struct from its parameters and returns it by value."""
        params = [self.rng.choice(VALUE_TYPES) for _ in range(self.rng.randint(1, 6))]
        pnames = ['p%d' % i for i in range(len(params))]
        saved = self.vars
        self.vars = [(pn, pt, pn) for pn, pt in zip(pnames, params)]
        env = dict(self.env)
        env.update({pn: 0.0 if pt.is_float else 0 for pn, pt in zip(pnames, params)})
        fields = []
        for i, ft in enumerate(self.struct_fields):
            e = self.safe_expr(ft, 2, env)
            if e.literal:
                e = self.literal(ft, e.ev({}))
            fields.append(e)
        self.vars = saved
        name = 'mk%d' % mi
        decl = ' '.join('%s %s' % (pt.name, pn) for pn, pt in zip(pnames, params))
        sets = ''.join(' r의 f%d = %s.' % (i, e.text) for i, e in enumerate(fields))
        self.lines.append('[%s %s]는 -> 칸묶음 { 칸묶음 r.%s 반환 r. }' % (decl, name, sets))

        def run(env, fields=fields):
            return [e.ev(env) for e in fields]
        self.makers.append((name, params, run, pnames))

    def struct_value(self, depth):
        """An Expr whose value is the list of a struct's field values."""
        n = len(self.struct_fields)
        if self.makers and self.rng.random() < 0.4:
            name, params, run, pnames = self.rng.choice(self.makers)
            args = self.arguments(params, depth)

            def ev(env):
                inner = dict(self.globals_env(env))
                for pn, a in zip(pnames, args):
                    inner[pn] = a.ev(env)
                return run(inner)
            return Expr('%s(%s)' % (name, ', '.join(a.text for a in args)), STRUCT, ev)
        text, base = self.rng.choice(self.struct_names)
        return Expr(text, STRUCT, lambda env: [env['%s.f%d' % (base, i)] for i in range(n)])

    def arguments(self, params, depth):
        args = []
        for p in params:
            if p is STRUCT:
                args.append(self.struct_value(depth - 1))
                continue
            if self.rng.random() < 0.3:
                args.append(self.implicit_value(p, max(depth - 1, 0), None))
                continue
            a = self.expr(p, max(depth - 1, 0))
            args.append(self.literal(p, a.ev({})) if a.literal else a)
        return args

    def implicit_value(self, t, depth, env):
        """An expression of another type of t's kind, converted implicitly where a t is
        wanted (an initialiser, assignment, argument or returned value): integers of any
        width and signedness, the other float width, or an integer literal for a float.
        With env, its value there is known to be defined."""
        if t.is_float and self.rng.random() < 0.2:
            v = self.rng.randint(0, 1000)
            return implicit(Expr(str(v), I64, lambda env: v, literal=True), t)
        s = self.rng.choice(FLOATS if t.is_float else INTS + [CHAR])
        if not t.is_float and self.rng.random() < 0.3:
            s = int_type_for(t.bits, not t.signed)
        e = self.safe_expr(s, depth, env) if env is not None else self.expr(s, depth)
        if e.literal:
            e = self.literal(s, e.ev({}))
        return implicit(e, t)

    def struct_assign_stmt(self):
        """A whole struct assigned: a copy of the other one, or a maker's result."""
        if self.outer_names and self.rng.random() < 0.3:
            return self.outer_assign_stmt()
        target, base = self.rng.choice(self.struct_names)
        for _ in range(50):
            e = self.struct_value(3)
            if e.text == target:
                continue
            try:
                values = e.ev(self.env)
            except Reject:
                continue
            self.body.append('%s = %s.' % (target, e.text))
            for i, v in enumerate(values):
                self.env['%s.f%d' % (base, i)] = v
            return

    def outer_keys(self, name):
        keys = ['%s.h' % name] + ['%s.안.f%d' % (name, i) for i in range(len(self.struct_fields))]
        return keys + ['%s.k' % name]

    def outer_assign_stmt(self):
        """A whole nested struct assigned: a copy of the other one, or the result of the
        function that builds one around a struct value."""
        target = self.rng.choice(self.outer_names)
        for _ in range(50):
            if self.rng.random() < 0.5:
                source = [n for n in self.outer_names if n != target][0]
                text = source
                values = [self.env[k] for k in self.outer_keys(source)]
            else:
                inner = self.struct_value(2)
                h = self.expr(self.outer_types[0], 2)
                if h.literal:
                    h = self.literal(self.outer_types[0], h.ev({}))
                try:
                    fields = inner.ev(self.env)
                    hv = h.ev(self.env)
                except Reject:
                    continue
                text = '겉만들기(%s, %s)' % (inner.text, h.text)
                values = [hv] + fields + [self.outer_k(hv)]
            self.body.append('%s = %s.' % (target, text))
            for k, v in zip(self.outer_keys(target), values):
                self.env[k] = v
            return

    def folded_int(self, depth):
        """(text, value) of a global initialiser over literals, folded by the compiler."""
        while True:
            try:
                return self.folded_int_tree(depth)
            except Reject:
                continue

    def folded_int_tree(self, depth):
        if depth <= 0 or self.rng.random() < 0.3:
            v = self.rng.choice([0, 1, 2, 3, 7, 10, 1000, self.rng.randint(0, 1 << 62)])
            return str(v), v
        if self.rng.random() < 0.15:
            a = self.folded_int_tree(depth - 1)
            return '(-%s)' % a[0], I64.wrap(-a[1])
        a = self.folded_int_tree(depth - 1)
        b = self.folded_int_tree(depth - 1)
        op = self.rng.choice(['+', '-', '*', '/', '%'])
        x, y = a[1], b[1]
        if op in '/%':
            if y == 0:
                raise Reject()
            v = x // y if op == '/' else x % y  # floor division and remainder
        else:
            v = {'+': x + y, '-': x - y, '*': x * y}[op]
        return '(%s %s %s)' % (a[0], op, b[0]), I64.wrap(v)

    def folded_float(self, depth):
        while True:
            try:
                text, v = self.folded_float_tree(depth)
                return text, self.finite(v)
            except (Reject, ZeroDivisionError):
                continue

    def folded_float_tree(self, depth):
        if depth <= 0 or self.rng.random() < 0.3:
            if self.rng.random() < 0.4:
                v = self.rng.randint(0, 50)
                return str(v), float(v)
            v = abs(self.rand_float(F64))
            return float_text(v), v
        a = self.folded_float_tree(depth - 1)
        b = self.folded_float_tree(depth - 1)
        op = self.rng.choice(['+', '-', '*', '/'])
        if op == '/' and b[1] == 0:
            raise Reject()
        v = {'+': a[1] + b[1], '-': a[1] - b[1], '*': a[1] * b[1],
             '/': a[1] / b[1] if b[1] else 0.0}[op]
        return '(%s %s %s)' % (a[0], op, b[0]), v

    def safe_expr(self, t, depth, env):
        """An expression whose evaluation in env succeeds (see Reject)."""
        for _ in range(200):
            e = self.expr(t, depth)
            try:
                e.ev(env)
            except Reject:
                continue
            return e
        return self.literal(t, 0.0 if t.is_float else 0)

    def locals_(self):
        # Locals of every type: some from literals, some through the identity functions.
        li = 0
        for t in VALUE_TYPES:
            for _ in range(2):
                name = 'v%d' % li
                li += 1
                v = self.rand_float(t) if t.is_float else self.rand_int(t)
                lit = self.literal(t, v).text
                if self.rng.random() < 0.5:
                    init = '같이_%d(%s)' % (VALUE_TYPES.index(t), lit)
                else:
                    init = lit
                self.body.append('%s %s = %s.' % (t.name, name, init))
                self.env[name] = v
                self.vars.append((name, t, name))
        # 참거짓 locals, set from conditions.
        for k in range(2):
            c = self.condition(2)
            try:
                v = c.ev(self.env)
            except Reject:
                c, v = Expr('참', BOOL, lambda env: 1), 1
            self.body.append('참거짓 b%d = %s.' % (k, c.text))
            self.env['b%d' % k] = v
            self.bools.append(('b%d' % k, 'b%d' % k))
        # A local struct starts undefined, so every field is given a value first.
        self.body.append('칸묶음 ls.')
        for i, t in enumerate(self.struct_fields):
            v = self.rand_float(t) if t.is_float else self.rand_int(t)
            self.body.append('ls의 f%d = %s.' % (i, self.literal(t, v).text))
            self.env['ls.f%d' % i] = v
            self.vars.append(('ls의 f%d' % i, t, 'ls.f%d' % i))
        self.struct_names.append(('ls', 'ls'))
        # A local nested struct, set field by field (the inner one as a whole).
        self.body.append('겉묶음 lo.')
        self.body.append('lo의 안 = ls.')
        th, tk = self.outer_types
        for name, t in (('h', th), ('k', tk)):
            v = self.rand_float(t) if t.is_float else self.rand_int(t)
            self.body.append('lo의 %s = %s.' % (name, self.literal(t, v).text))
            self.env['lo.%s' % name] = v
        for i in range(len(self.struct_fields)):
            self.env['lo.안.f%d' % i] = self.env['ls.f%d' % i]
        self.declare_outer('lo', values=False)
        self.struct_names.append(('lo의 안', 'lo.안'))
        self.outer_names.append('lo')

    def locals_more(self):
        # A local array, filled element by element.
        t = self.rng.choice(VALUE_TYPES)
        n = self.rng.randint(2, 8)
        self.body.append('%s[%d] la.' % (t.name, n))
        for k in range(n):
            v = self.rand_float(t) if t.is_float else self.rand_int(t)
            self.body.append('la[%d] = %s.' % (k, self.literal(t, v).text))
            self.env['la.%d' % k] = v
            self.vars.append(('la[%d]' % k, t, 'la.%d' % k))
        self.arrays.append(('la', t, n))
        # References to locals, globals, fields and elements: reading and writing through
        # them must see and change the place itself.
        places = [p for p in self.vars if '[' not in p[0] or p[0].startswith(('la', 'ga'))]
        for k in range(self.rng.randint(2, 5)):
            text, t, key = self.rng.choice(places)
            self.body.append('%s 참조 r%d = &%s.' % (t.name, k, text))
            self.vars.append(('r%d[0]' % k, t, key))
        for name, t, n in self.arrays[:2]:
            self.body.append('%s 참조 q%s = &%s[0].' % (t.name, name, name))
            self.pointers.append(('q' + name, t, n))
            for k in range(n):
                self.vars.append(('q%s[%d]' % (name, k), t, '%s.%d' % (name, k)))
            if n > 1:
                self.body.append('%s 참조 e%s = q%s + %d.' % (t.name, name, name, n - 1))
                self.vars.append(('e%s[0]' % name, t, '%s.%d' % (name, n - 1)))

    def locals_extra(self):
        # Slices of arrays: elements and lengths through the slice, writes through it too.
        for k, (name, t, n) in enumerate(self.rng.sample(self.arrays, min(2, len(self.arrays)))):
            lo = self.rng.randint(0, n - 1)
            hi = self.rng.randint(lo + 1, n)
            sname = 'sl%d' % k
            self.body.append('%s[] %s = %s[%d:%d].' % (t.name, sname, name, lo, hi))
            self.slices.append((sname, t, name, lo, hi - lo))
            for i in range(hi - lo):
                self.vars.append(('%s[%d]' % (sname, i), t, '%s.%d' % (name, lo + i)))
        # Function values: some calls go through a local that holds the function.
        plain = [f for f in self.funcs if STRUCT not in f[1]]
        for k, (name, params, ret, _, _) in enumerate(plain[:3]):
            alias = 'h%d' % k
            self.body.append('[%s -> %s] %s = %s.' % (
                ', '.join(p.name for p in params), ret.name, alias, name))
            self.aliases[name] = alias

    def compound_stmt(self):
        text, t, key = self.rng.choice(self.vars)
        if t.is_float:
            op = self.rng.choice(['+=', '-=', '*=', '/='])
        else:
            op = self.rng.choice(['+=', '-=', '*=', '/=', '%=', '&=', '|=', '^=', '<<=', '>>='])
        for _ in range(50):
            # Mostly a value of the target's own type; now and then one of another width
            # or signedness (or the other float width), converted to it before the operator.
            src = t
            if self.rng.random() < 0.3:
                src = self.rng.choice(FLOATS if t.is_float else INTS + [CHAR])
            if op in ('/=', '%=') and not t.is_float:
                e = self.divisor(src, 3)
            elif op == '/=':
                d = self.expr(src, 2)
                if d.literal:
                    d = self.literal(src, d.ev({}))
                e = Expr('((%s * %s) + 0.5)' % (d.text, d.text), src,
                         lambda env: src.round(src.round(d.ev(env) * d.ev(env)) + 0.5))
            elif op in ('<<=', '>>='):
                if self.rng.random() < 0.5:
                    k = self.rng.randint(0, t.bits - 1)
                    e = Expr(str(k), t, lambda env: k, literal=True)
                else:
                    inner = self.expr(src, 2)
                    if inner.literal:
                        inner = self.literal(src, inner.ev({}))
                    m = t.bits - 1
                    c = arith_type(src)
                    e = Expr('(%s & %d)' % (inner.text, m), c, lambda env: inner.ev(env) & m,
                             op='&', kids=(inner, Expr(str(m), c, lambda env: m, literal=True)))
            else:
                e = self.expr(src, 3)
                if e.literal:
                    e = self.literal(src, e.ev({}))
            e = implicit(e, t)
            try:
                x, y = self.env[key], e.ev(self.env)
                if t.is_float:
                    v = self.finite(t.round({'+=': x + y, '-=': x - y, '*=': x * y,
                                             '/=': x / y if y else 0.0}[op]))
                elif op in ('/=', '%='):
                    if y == 0 or (t.signed and t.bits == 64 and y == -1 and x == t.lo()):
                        raise Reject()  # a divisor of another type can narrow to these
                    q = abs(x) // abs(y)
                    q = q if (x < 0) == (y < 0) else -q
                    v = t.wrap(q if op == '/=' else x - y * q)
                else:
                    v = t.wrap({'+=': x + y, '-=': x - y, '*=': x * y, '&=': x & y,
                                '|=': x | y, '^=': x ^ y, '<<=': x << (y & 255),
                                '>>=': x >> (y & 255)}[op])
            except Reject:
                continue
            self.body.append('%s %s %s.' % (text, op, e.text))
            self.env[key] = v
            return

    def print_stmt(self):
        t = self.rng.choice(VALUE_TYPES)
        e = self.safe_expr(t, self.rng.choice([1, 2, 3, 4, 5, 5, 6, 8]), self.env)
        v = e.ev(self.env)
        if t.is_float:
            text = e.text if t is F64 else '((%s) 로 실수)' % e.text
            self.body.append('쓰기("%%.17g\\n", %s).' % text)
            self.expected.append(format_g17(v))
        elif t.signed:
            self.body.append('쓰기("%%lld\\n", ((%s) 로 정수)).' % e.text)
            self.expected.append(str(v))
        else:
            self.body.append('쓰기("%%llu\\n", ((%s) 로 부호없는 정수)).' % e.text)
            self.expected.append(str(v))

    def assign_stmt(self):
        text, t, key = self.rng.choice(self.vars)
        if self.rng.random() < 0.35:
            e = self.implicit_value(t, self.rng.randint(1, 4), self.env)
        else:
            e = self.safe_expr(t, self.rng.randint(1, 4), self.env)
        if e.literal:
            e = self.literal(t, e.ev({}))
        self.body.append('%s = %s.' % (text, e.text))
        self.env[key] = e.ev(self.env)

    def loop_stmt(self):
        """A loop with a known trip count in one of the loop forms (counted 반복, range 반복
        with 까지 or 전까지, 동안, 반복하기, 반복 with a condition only): one place
        accumulates an expression of the counter; some loops skip one round (계속, also
        from inside a 갈래), stop early (탈출), run an inner loop, or hold a 탈출 inside a
        갈래 (which leaves only the 갈래)."""
        rng = self.rng
        text, t, key = rng.choice([v for v in self.vars if not v[1].is_float])
        iv = 'i%d' % len(self.body)
        jv = 'j%d' % len(self.body)
        wv = 'w%d' % len(self.body)
        form = rng.choice(['counted', 'counted', 'range', 'range_lt', 'while', 'dowhile',
                           'cond'])
        if form == 'counted':
            seq = list(range(rng.randint(1, 12)))
        else:
            lo = rng.randint(-5, 5)
            hi = lo + rng.randint(-1, 10)
            seq = list(range(lo, hi + 1)) if form == 'range' else list(range(lo, hi))
            if form == 'dowhile':
                seq = list(range(lo, max(hi, lo + 1)))
        inner_n = rng.randint(1, 5) if rng.random() < 0.3 else 0
        skip = rng.choice(seq) if seq and rng.random() < 0.3 else None
        stop = rng.choice(seq) if seq and rng.random() < 0.3 else None
        op = rng.choice(['+', '^', '-'])
        fn = {'+': lambda x, y: x + y, '^': lambda x, y: x ^ y, '-': lambda x, y: x - y}[op]
        for _ in range(50):
            self.loop_var = iv + (' ' + jv if inner_n else '')
            e = self.expr(t, 3)
            self.loop_var = None
            if e.literal:
                e = self.literal(t, e.ev({}))
            value = self.env[key]
            try:
                for i in seq:
                    if i == skip:
                        continue
                    if i == stop:
                        break
                    for j in range(max(inner_n, 1)):
                        env = dict(self.env)
                        env[key] = value
                        env[iv] = i
                        env[jv] = j
                        value = t.wrap(fn(value, e.ev(env)))
            except Reject:
                continue
            break
        else:
            return
        c = arith_type(t)
        step = '(%s %s %s)' % (text, op, e.text)
        stmt = '%s = %s.' % (text, step) if c is t else '%s = (%s 로 %s).' % (text, step, t.name)
        if inner_n:
            stmt = '반복 (정수 %s = 0 : %s < %d : %s += 1) { %s }' % (jv, jv, inner_n, jv, stmt)
        if rng.random() < 0.2:
            k = rng.choice(seq) if seq else 0
            stmt = '갈래 (%s) { 경우 %d: { 탈출. } } %s' % (iv, k, stmt)
        if stop is not None:
            stmt = '%s == %d 이면 { 탈출. } %s' % (iv, stop, stmt)
        if skip is not None:
            stmt = rng.choice(['%s == %d 이면 { 계속. } %s',
                               '(%s) 가 (%d) 보다 같으면 { 계속. } %s',
                               '갈래 (%s) { 경우 %d: { 계속. } 기본: { } } %s']) % (iv, skip, stmt)
        if seq:
            lo, hi = seq[0], seq[-1] + 1
        else:
            lo = hi = 0
        count = '정수 %s = %s. %s += 1. ' % (iv, wv, wv)
        if form == 'counted':
            self.body.append('반복 (정수 %s = 0 : %s < %d : %s += 1) { %s }' % (
                iv, iv, len(seq), iv, stmt))
        elif form in ('range', 'range_lt'):
            if not seq:
                lo, hi = 3, 3 if form == 'range_lt' else 2
            if form == 'range':
                self.body.append('반복 (정수 %s는 (%d) 부터 (%d) 까지) { %s }' % (
                    iv, lo, hi - 1, stmt))
            else:
                self.body.append('반복 (정수 %s는 (%d) 부터 (%d) 전까지) { %s }' % (
                    iv, lo, hi, stmt))
        elif form == 'while':
            self.body.append('정수 %s = %d.' % (wv, lo))
            self.body.append('%s 동안 { %s%s }' % (self.loop_test(wv, hi), count, stmt))
        elif form == 'dowhile':
            self.body.append('정수 %s = %d.' % (wv, lo))
            self.body.append('반복하기 { %s%s } (%s) 동안.' % (count, stmt, self.loop_test(wv, hi)))
        else:
            self.body.append('정수 %s = %d.' % (wv, lo))
            self.body.append('반복 (: %s :) { %s%s }' % (self.loop_test(wv, hi), count, stmt))
        self.env[key] = value

    def loop_test(self, wv, hi):
        """A test that holds exactly while the integer counter wv is below hi: now and then
        one that computes into registers before it branches (그리고/또는, arithmetic, a float
        side with constants, infinities, negative zero and subnormals among them)."""
        half = float_text(hi * 0.5 - 0.25)
        tiny = float_text(hi * 5e-324)
        forms = [
            '%(w)s < %(h)d',
            '(%(w)s < %(h)d 그리고 ((%(w)s 로 실수) > (-1e400)))',
            '((%(w)s 로 실수) * 0.5 < (%(half)s) 그리고 %(w)s > -1000)',
            '((%(w)s * 3 + 7) < %(h3)d 또는 (%(w)s 로 실수) != (%(w)s 로 실수))',
            '(아닌 (%(w)s >= %(h)d) 그리고 ((%(w)s 로 실수) + (-0.0)) < 1e400)',
            '(((%(w)s 로 실수) * 5e-324) < (%(tiny)s))',
            '((%(w)s 로 짧은실수) < (%(h)d 로 짧은실수) 그리고 (%(w)s 로 짧은실수) < 1e400)',
        ]
        form = forms[0] if self.rng.random() < 0.4 else self.rng.choice(forms)
        return form % {'w': wv, 'h': hi, 'h3': hi * 3 + 7, 'half': half, 'tiny': tiny}

    def multi_print_stmt(self):
        """Several values through one variadic call, floats and integers mixed."""
        parts, texts, values = [], [], []
        for _ in range(self.rng.randint(2, 7)):
            t = self.rng.choice(VALUE_TYPES)
            e = self.safe_expr(t, self.rng.randint(1, 3), self.env)
            if self.rng.random() < 0.4:
                # A place passed as it is: the call widens narrow integers to 64 bits and
                # 짧은실수 to 실수 itself.
                place = self.leaf(t)
                try:
                    place.ev(self.env)
                    e = place
                except Reject:
                    pass
            direct = '(' not in e.text or e.text.endswith(']') or self.rng.random() < 0.5
            v = e.ev(self.env)
            if direct:
                # Passed as it is, also a whole expression: the call promotes it (a narrow
                # computation closed off first, as the widening check asks).
                parts.append('%.17g' if t.is_float else '%lld' if t.signed else '%llu')
                texts.append(implicit(e, F64 if t.is_float else int_type_for(64, t.signed)).text)
                values.append(format_g17(v) if t.is_float else str(v))
            elif t.is_float:
                parts.append('%.17g')
                texts.append(e.text if t is F64 else '((%s) 로 실수)' % e.text)
                values.append(format_g17(v))
            elif t.signed:
                parts.append('%lld')
                texts.append('((%s) 로 정수)' % e.text)
                values.append(str(v))
            else:
                parts.append('%llu')
                texts.append('((%s) 로 부호없는 정수)' % e.text)
                values.append(str(v))
        self.body.append('쓰기("%s\\n", %s).' % (' '.join(parts), ', '.join(texts)))
        self.expected.append(' '.join(values))

    def while_stmt(self):
        """동안 with a counter that counts down from a known value."""
        n = self.rng.randint(0, 9)
        text, t, key = self.rng.choice([v for v in self.vars if not v[1].is_float])
        cv = 'w%d' % len(self.body)
        self.body.append('정수 %s = %d.' % (cv, n))
        c = arith_type(t)
        self.body.append('%s > 0 동안 { %s = ((%s + 3) 로 %s). %s -= 1. }' % (
            cv, text, text, t.name, cv))
        for _ in range(n):
            self.env[key] = t.wrap(self.env[key] + 3)
        self.env[cv] = 0

    def bool_stmt(self):
        text, key = self.rng.choice(self.bools)
        for _ in range(50):
            c = self.condition(3)
            try:
                v = c.ev(self.env)
            except Reject:
                continue
            self.body.append('%s = %s.' % (text, c.text))
            self.env[key] = v
            return

    def switch_stmt(self):
        """갈래 over an integer subject whose value is known here; each case assigns."""
        t = self.rng.choice(INTS + [CHAR])
        subject = self.safe_expr(t, 2, self.env)
        if subject.literal:
            subject = self.literal(t, subject.ev({}))
        v = subject.ev(self.env)
        values = set()
        if self.rng.random() < 0.7:
            values.add(v)
        while len(values) < self.rng.randint(1, 5):
            values.add(self.rand_int(t))
        values.discard(-(1 << 63))  # no literal: 2^63 is out of range before the minus
        if not values:
            values.add(0)
        cases = []
        for value in sorted(values, key=lambda _: self.rng.random()):
            text, pt, key = self.rng.choice(self.vars)
            e = self.safe_expr(pt, 2, self.env)
            if e.literal:
                e = self.literal(pt, e.ev({}))
            cases.append((value, text, key, e))
        default = None
        if self.rng.random() < 0.6:
            text, pt, key = self.rng.choice(self.vars)
            e = self.safe_expr(pt, 2, self.env)
            if e.literal:
                e = self.literal(pt, e.ev({}))
            default = (text, key, e)
        parts = ['경우 %d: { %s = %s. }' % (value, text, e.text) for value, text, _, e in cases]
        if default:
            parts.append('기본: { %s = %s. }' % (default[0], default[2].text))
        self.body.append('갈래 (%s) { %s }' % (subject.text, ' '.join(parts)))
        for value, _, key, e in cases:
            if value == v:
                self.env[key] = e.ev(self.env)
                break
        else:
            if default:
                self.env[default[1]] = default[2].ev(self.env)

    def if_stmt(self):
        """An if / else-if chain with or without a final else; each branch assigns one
        place. Conditions are written as expressions before 이면 or as comparison clauses
        ((a) 가 (b) 보다 크면)."""
        words = {'>': '크면', '<': '작으면', '==': '같으면', '!=': '다르면', '>=': '크거나같으면',
                 '<=': '작거나같으면'}
        fns = {'>': lambda x, y: x > y, '<': lambda x, y: x < y, '==': lambda x, y: x == y,
               '!=': lambda x, y: x != y, '>=': lambda x, y: x >= y, '<=': lambda x, y: x <= y}
        parts, taken = [], None
        for k in range(self.rng.choice([1, 1, 2, 3, 4])):
            clause = self.rng.random() < 0.3
            if clause:
                t = self.rng.choice(VALUE_TYPES)
                if self.rng.random() < 0.4:
                    a, b, _ = self.mixed_operands(2, floats=t.is_float)
                else:
                    a, b = self.operands(t, 2)
                # A word ending in 이 or 가 before the particle (되풀이) would be taken as
                # the subject itself.
                clause = not any(len(w) > 1 and w.endswith(('이', '가'))
                                 for w in re.findall(r'[가-힣_0-9A-Za-z]+', a.text))
            if clause:
                op = self.rng.choice(sorted(words))
                head = '(%s) 가 (%s) 보다 %s {' % (a.text, b.text, words[op])
                try:
                    cv = fns[op](a.ev(self.env), b.ev(self.env))
                except Reject:
                    return
            else:
                c = self.cond_operand(3)
                try:
                    cv = c.ev(self.env) != 0
                except Reject:
                    return
                head = '%s 이면 {' % c.text
            text, t, key = self.rng.choice(self.vars)
            e = self.safe_expr(t, 2, self.env)
            if e.literal:
                e = self.literal(t, e.ev({}))
            parts.append('%s %s = %s. }' % (head, text, e.text))
            if cv and taken is None:
                taken = (key, e)
        if self.rng.random() < 0.7:
            text, t, key = self.rng.choice(self.vars)
            e = self.safe_expr(t, 2, self.env)
            if e.literal:
                e = self.literal(t, e.ev({}))
            parts.append('{ %s = %s. }' % (text, e.text))
            if taken is None:
                taken = (key, e)
        self.body.append(' 아니면 '.join(parts))
        if taken:
            self.env[taken[0]] = taken[1].ev(self.env)

    def build(self):
        self.declare()
        self.locals_()
        self.locals_more()
        self.locals_extra()
        while len(self.expected) < self.target:
            r = self.rng.random()
            if r < 0.6:
                self.print_stmt()
            elif r < 0.65:
                self.multi_print_stmt()
            elif r < 0.75:
                self.assign_stmt()
            elif r < 0.83:
                self.compound_stmt()
            elif r < 0.85:
                self.struct_assign_stmt()
            elif r < 0.91:
                self.loop_stmt()
            elif r < 0.93:
                self.if_stmt()
            elif r < 0.94:
                self.bool_stmt()
            elif r < 0.96:
                self.switch_stmt()
            else:
                self.while_stmt()
        # The final values of every place, so that a wrong store shows even if never read.
        for text, key in self.bools:
            self.body.append('쓰기("%%llu\\n", (%s 로 부호없는 정수)).' % text)
            self.expected.append(str(self.env[key]))
        for text, t, key in self.vars:
            if t.is_float:
                x = text if t is F64 else '(%s 로 실수)' % text
                self.body.append('쓰기("%%.17g\\n", %s).' % x)
                self.expected.append(format_g17(self.env[key]))
            elif t.signed:
                self.body.append('쓰기("%%lld\\n", (%s 로 정수)).' % text)
                self.expected.append(str(self.env[key]))
            else:
                self.body.append('쓰기("%%llu\\n", (%s 로 부호없는 정수)).' % text)
                self.expected.append(str(self.env[key]))
        src = '\n'.join(self.lines) + '\n\n[시작하기]는 -> 정수 {\n' + \
            ''.join('    %s\n' % s for s in self.body) + '    반환 0.\n}\n'
        return src, ''.join(line + '\n' for line in self.expected)


def generate(seed, exprs=200):
    return Program(seed, exprs).build()


def main(argv):
    args = [a for a in argv if not a.startswith('--')]
    exprs = 200
    if '--exprs' in argv:
        exprs = int(argv[argv.index('--exprs') + 1])
        args.remove(str(exprs))
    if len(args) != 3:
        sys.stderr.write('usage: gen_programs.py SEED OUT.sop OUT.expected [--exprs N]\n')
        return 3
    src, expected = generate(int(args[0]), exprs)
    with open(args[1], 'w', encoding='utf-8') as f:
        f.write(src)
    with open(args[2], 'w', encoding='utf-8') as f:
        f.write(expected)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
