#!/usr/bin/env python3
"""Random valid 솝 programs with their expected output, for differential testing of sopc.

Each program declares globals (some with initialisers that the compiler folds), a struct,
arrays, references into them, and functions of many parameters of every integer width and
signedness and of both float widths (some with locals and loops, some taking the struct by
value, some returning one), then prints a few hundred random expressions with 쓰기, mixing
in plain and compound assignments, whole-struct copies, loops with known trip counts (with
계속, 탈출 and inner loops), 동안 loops and branches. The expected output is computed here
with the language's own rules: operands of one operator share one type, the result wraps at
that type's width, division and remainder truncate toward zero (floor division in folded
initialisers), shifts use the left operand's type, conversions wrap to the target width,
floats round after every operation at their own width, and %.17g prints the exact binary
value rounded half away from zero.

The generator keeps every program inside the rules that make its value well defined: both
operands of an operator always have the same type (explicit conversions are written
wherever types differ, so no implicit widening is ever asked for), bare integer literals
appear only beside a non-literal operand whose type they fit (or in trees of literals alone
inside a conversion, which are checked as 정수), divisors are built so that they can never
be zero (nor -1 under a 64-bit signed dividend), shift counts stay below the width, integers
converted to floats are masked small enough to be exact, and float values stay far from
overflow. Candidates whose value would leave these bounds raise Reject and are replaced.

Usage: gen_programs.py SEED OUT.sop OUT.expected [--exprs N]
As a module: generate(seed, exprs) -> (source text, expected output text).
"""
import random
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
    """Source text, type, and how to evaluate it in an environment of variable values."""

    def __init__(self, text, type_, ev, literal=False):
        self.text, self.type, self.ev, self.literal = text, type_, ev, literal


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
        self.struct_names = ['gs']
        self.pointers = []    # (reference name, element type, array length)
        self.slices = []      # (slice name, element type, array name, start, length)
        self.aliases = {}     # function name -> local of its function type holding it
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
            index = self.expr(I64, 1)
            if index.literal:
                index = self.literal(I64, index.ev({}))
            return Expr('%s[(%s & %d)]' % (name, index.text, m), t,
                        lambda env: env['%s.%d' % (name, index.ev(env) & m)])
        slices = [a for a in self.slices if a[1] is t]
        if slices and self.rng.random() < 0.1:
            # A slice element (bounds-checked) at a masked index, or a slice's length.
            name, _, base, lo, n = self.rng.choice(slices)
            m = (1 << (n.bit_length() - 1)) - 1
            index = self.expr(I64, 1)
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
            index = self.expr(I64, 1)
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
            # Integer to float: exact only below the float's mantissa width, so the
            # operand is masked to a small non-negative range.
            mask = min(4095, s.hi())
            inner = Expr('(%s & %d)' % (e.text, mask), arith_type(s),
                         lambda env: e.ev(env) & mask)
            return Expr('((%s) 로 %s)' % (inner.text, t.name), t,
                        lambda env: t.round(float(inner.ev(env))))
        # Float to integer truncates toward zero, then wraps to the target width.
        def ev(env):
            v = e.ev(env)
            if abs(v) >= 2.0 ** 62:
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
        if r < 0.45:
            return self.int_binary(t, depth)
        if r < 0.55:
            return self.shift(t, depth)
        if r < 0.63:
            return self.unary(t, depth)
        if r < 0.73:
            # A conversion from another type.
            s = self.rng.choice(VALUE_TYPES)
            return self.convert(self.expr(s, depth - 1), t)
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

    def operands(self, t, depth):
        """Two operands of type t; one of them may be a bare literal."""
        a = self.expr(t, depth - 1)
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
            a = self.expr(t, depth - 1)
            if a.literal:
                a = self.literal(t, a.ev({}))
            b = self.divisor(t, depth)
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
                            lambda env: res(q(a.ev(env), b.ev(env))))
            return Expr('(%s %% %s)' % (a.text, b.text), c,
                        lambda env: res(a.ev(env) - b.ev(env) * q(a.ev(env), b.ev(env))))
        a, b = self.operands(t, depth)
        fn = {'+': lambda x, y: x + y, '-': lambda x, y: x - y, '*': lambda x, y: x * y,
              '&': lambda x, y: x & y, '|': lambda x, y: x | y, '^': lambda x, y: x ^ y}[op]
        return Expr('(%s %s %s)' % (a.text, op, b.text), c,
                    lambda env: c.wrap(fn(a.ev(env), b.ev(env))))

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
                        lambda env: c.wrap((e.ev(env) & m) + 1))
        if form == 'odd':
            return Expr('(%s | 1)' % e.text, c, lambda env: c.wrap(e.ev(env) | 1))
        return Expr('((%s & 15) - 40)' % e.text, c, lambda env: c.wrap((e.ev(env) & 15) - 40))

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
        a = self.expr(t, depth - 1)
        if a.literal:
            a = self.literal(t, a.ev({}))
        op = self.rng.choice(['<<', '>>'])
        if self.rng.random() < 0.5:
            k = self.rng.randint(0, t.bits - 1)
            count = Expr(str(k), I64, lambda env: k, literal=True)
        else:
            inner = self.expr(I64, depth - 2)
            m = t.bits - 1
            count = Expr('(%s & %d)' % (inner.text, m), I64, lambda env: inner.ev(env) & m)
        if op == '<<':
            return Expr('(%s << %s)' % (a.text, count.text), t,
                        lambda env: t.wrap(a.ev(env) << count.ev(env)))
        return Expr('(%s >> %s)' % (a.text, count.text), t,
                    lambda env: t.wrap(a.ev(env) >> count.ev(env)))

    def unary(self, t, depth):
        a = self.expr(t, depth - 1)
        if a.literal:
            a = self.literal(t, a.ev({}))
        if self.rng.random() < 0.5:
            return Expr('(~%s)' % a.text, t, lambda env: t.wrap(~a.ev(env)))
        n = negate_type(t)
        e = Expr('(-%s)' % a.text, n, lambda env: n.wrap(-a.ev(env)))
        return self.convert(e, t) if n is not t else e

    def condition(self, depth):
        """A 참거짓 value: a comparison, 그리고/또는, or 아닌."""
        r = self.rng.random()
        if r < 0.6 or depth <= 0:
            t = self.rng.choice(VALUE_TYPES)
            a, b = self.operands(t, max(depth, 1))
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
        a = self.expr(t, depth - 1)
        b = self.expr(t, depth - 1)
        if a.literal:
            a = self.literal(t, a.ev({}))
        if b.literal:
            b = self.literal(t, b.ev({}))
        return Expr('(%s ? %s : %s)' % (c.text, a.text, b.text), t,
                    lambda env: a.ev(env) if c.ev(env) != 0 else b.ev(env))

    def call(self, t, depth):
        fitting = [f for f in self.funcs if f[2] is t]
        if not fitting:
            return self.leaf(t)
        name, params, _, run, pnames = self.rng.choice(fitting)
        args = self.arguments(params, depth)
        n = len(self.struct_fields)
        if name in self.aliases and self.rng.random() < 0.5:
            name = self.aliases[name]  # called through a function value

        def ev(env):
            inner = dict(self.globals_env(env))
            for pn, p, a in zip(pnames, params, args):
                if p is STRUCT:
                    for i, v in enumerate(a.ev(env)):
                        inner['%s.f%d' % (pn, i)] = v
                else:
                    inner[pn] = a.ev(env)
            return run(inner)
        return Expr('%s(%s)' % (name, ', '.join(a.text for a in args)), t, ev)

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
            a, b = self.operands(t, depth)
            fn = {'+': lambda x, y: x + y, '-': lambda x, y: x - y,
                  '*': lambda x, y: x * y}[op]
            return Expr('(%s %s %s)' % (a.text, op, b.text), t,
                        lambda env: self.finite(t.round(fn(a.ev(env), b.ev(env)))))
        if r < 0.65:
            a = self.expr(t, depth - 1)
            if a.literal:
                a = self.literal(t, a.ev({}))
            return Expr('(-%s)' % a.text, t, lambda env: -a.ev(env))
        if r < 0.85:
            s = self.rng.choice(VALUE_TYPES)
            return self.convert(self.expr(s, depth - 1), t)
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
        self.lines.append('묶음 칸묶음은 %s.' % ', '.join(
            '%s f%d' % (t.name, i) for i, t in enumerate(fields)))
        self.lines.append('칸묶음 gs.')
        for i, t in enumerate(fields):
            self.env['gs.f%d' % i] = 0.0 if t.is_float else 0
            self.vars.append(('gs의 f%d' % i, t, 'gs.f%d' % i))
        self.struct_fields = fields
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

    def scalar_globals(self):
        return [v for v in self.vars if v[0].startswith('g') and '의' not in v[0]
                and '[' not in v[0]]

    def function(self, fi):
        rng = self.rng
        params = [rng.choice(VALUE_TYPES) for _ in range(rng.randint(1, 10))]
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
            for k in range(rng.randint(1, 3)):
                t = rng.choice(VALUE_TYPES)
                e = self.safe_expr(t, 3, env)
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
        base = self.rng.choice(self.struct_names)
        return Expr(base, STRUCT, lambda env: [env['%s.f%d' % (base, i)] for i in range(n)])

    def arguments(self, params, depth):
        args = []
        for p in params:
            if p is STRUCT:
                args.append(self.struct_value(depth - 1))
                continue
            a = self.expr(p, max(depth - 1, 0))
            args.append(self.literal(p, a.ev({})) if a.literal else a)
        return args

    def struct_assign_stmt(self):
        """A whole struct assigned: a copy of the other one, or a maker's result."""
        target = self.rng.choice(self.struct_names)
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
                self.env['%s.f%d' % (target, i)] = v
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
        self.struct_names.append('ls')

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
            if op in ('/=', '%=') and not t.is_float:
                e = self.divisor(t, 3)
            elif op == '/=':
                d = self.expr(t, 2)
                if d.literal:
                    d = self.literal(t, d.ev({}))
                e = Expr('((%s * %s) + 0.5)' % (d.text, d.text), t,
                         lambda env: t.round(t.round(d.ev(env) * d.ev(env)) + 0.5))
            elif op in ('<<=', '>>='):
                if self.rng.random() < 0.5:
                    k = self.rng.randint(0, t.bits - 1)
                    e = Expr(str(k), t, lambda env: k, literal=True)
                else:
                    inner = self.expr(t, 2)
                    if inner.literal:
                        inner = self.literal(t, inner.ev({}))
                    m = t.bits - 1
                    e = Expr('(%s & %d)' % (inner.text, m), t, lambda env: inner.ev(env) & m)
            else:
                e = self.expr(t, 3)
            try:
                x, y = self.env[key], e.ev(self.env)
                if t.is_float:
                    v = self.finite(t.round({'+=': x + y, '-=': x - y, '*=': x * y,
                                             '/=': x / y if y else 0.0}[op]))
                elif op in ('/=', '%='):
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
        e = self.safe_expr(t, self.rng.randint(1, 4), self.env)
        if e.literal:
            e = self.literal(t, e.ev({}))
        self.body.append('%s = %s.' % (text, e.text))
        self.env[key] = e.ev(self.env)

    def loop_stmt(self):
        """반복 with a known trip count: one place accumulates an expression of the counter;
        some loops skip one round (계속), stop early (탈출) or run an inner loop."""
        rng = self.rng
        n = rng.randint(1, 12)
        text, t, key = rng.choice([v for v in self.vars if not v[1].is_float])
        iv = 'i%d' % len(self.body)
        jv = 'j%d' % len(self.body)
        inner_n = rng.randint(1, 5) if rng.random() < 0.3 else 0
        skip = rng.randint(0, n) if rng.random() < 0.3 else -1
        stop = rng.randint(0, n) if rng.random() < 0.3 else -1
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
                for i in range(n):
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
        if stop >= 0:
            stmt = '%s == %d 이면 { 탈출. } %s' % (iv, stop, stmt)
        if skip >= 0:
            stmt = '%s == %d 이면 { 계속. } %s' % (iv, skip, stmt)
        self.body.append('반복 (정수 %s = 0 : %s < %d : %s += 1) { %s }' % (iv, iv, n, iv, stmt))
        self.env[key] = value

    def multi_print_stmt(self):
        """Several values through one variadic call, floats and integers mixed."""
        parts, texts, values = [], [], []
        for _ in range(self.rng.randint(2, 7)):
            t = self.rng.choice(VALUE_TYPES)
            e = self.safe_expr(t, self.rng.randint(1, 3), self.env)
            if self.rng.random() < 0.4:
                # A place passed as it is: the call widens narrow integers to 64 bits and
                # 짧은실수 to 실수 itself.
                e = self.leaf(t)
            direct = '(' not in e.text or e.text.endswith(']')
            v = e.ev(self.env)
            if direct:
                parts.append('%.17g' if t.is_float else '%lld' if t.signed else '%llu')
                texts.append(e.text)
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
        c = self.cond_operand(3)
        try:
            cv = c.ev(self.env)
        except Reject:
            return
        text, t, key = self.rng.choice(self.vars)
        a = self.safe_expr(t, 2, self.env)
        b = self.safe_expr(t, 2, self.env)
        if a.literal:
            a = self.literal(t, a.ev({}))
        if b.literal:
            b = self.literal(t, b.ev({}))
        self.body.append('%s 이면 { %s = %s. } 아니면 { %s = %s. }' % (
            c.text, text, a.text, text, b.text))
        self.env[key] = a.ev(self.env) if cv != 0 else b.ev(self.env)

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
            elif r < 0.92:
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
