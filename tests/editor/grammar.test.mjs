// The VS Code support in editors/vscode: the TextMate grammar is run through vscode-textmate
// and vscode-oniguruma (the engine VS Code itself uses) over real sources and a fixture, and
// the `sopc` problem matcher of the extension's package.json is applied to diagnostics that
// the built compiler prints for bad files.
//
// Run: node --test tests/editor/grammar.test.mjs, with SOPC naming the built compiler
// (CTest sets it). The npm packages come from `npm ci` in tests/editor.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const extension = path.join(root, 'editors', 'vscode');

for (const name of ['vscode-textmate', 'vscode-oniguruma']) {
  if (!fs.existsSync(path.join(here, 'node_modules', name))) {
    console.error(
      `editor test: ${path.join(here, 'node_modules', name)} is missing; ` +
        `install the packages with "npm ci" in ${here} (scripts/install-deps.sh test does this)`);
    process.exit(1);
  }
}
const textmate = (await import('vscode-textmate')).default;
const oniguruma = (await import('vscode-oniguruma')).default;

const wasm = fs.readFileSync(path.join(here, 'node_modules', 'vscode-oniguruma', 'release', 'onig.wasm'));
await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
const registry = new textmate.Registry({
  onigLib: Promise.resolve({
    createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
    createOnigString: (text) => new oniguruma.OnigString(text),
  }),
  loadGrammar: async (scopeName) => {
    if (scopeName !== 'source.sop') return null;
    const file = path.join(extension, 'syntaxes', 'sop.tmLanguage.json');
    return textmate.parseRawGrammar(fs.readFileSync(file, 'utf8'), file);
  },
});
const grammar = await registry.loadGrammar('source.sop');

// Lines of { text, tokens: [{ text, scopes }] }, and the rule stack left after the last line.
function tokenize(source) {
  let stack = textmate.INITIAL;
  const lines = source.split(/\r?\n/).map((text) => {
    const result = grammar.tokenizeLine(text, stack);
    stack = result.ruleStack;
    const tokens = result.tokens.map((t) => ({
      text: text.slice(t.startIndex, t.endIndex),
      scopes: t.scopes,
    }));
    return { text, tokens };
  });
  return { lines, stack };
}

// The scopes of the `nth` token spelled `token` on the first line of `lines` that contains
// `marker`.
function scopesAt(lines, marker, token, nth = 0) {
  const line = lines.find((l) => l.text.includes(marker));
  assert.ok(line, `no line contains ${JSON.stringify(marker)}`);
  const found = line.tokens.filter((t) => t.text === token);
  assert.ok(found.length > nth,
    `no token ${JSON.stringify(token)} (#${nth}) on ${JSON.stringify(line.text)}; tokens: ` +
      line.tokens.map((t) => JSON.stringify(t.text)).join(' '));
  return found[nth].scopes;
}

// The tokens of one self-contained line as [text, innermost scope] pairs, blanks left out.
function tokensOf(text) {
  return tokenize(text).lines[0].tokens
    .filter((t) => t.text.trim() !== '')
    .map((t) => [t.text, t.scopes[t.scopes.length - 1]]);
}

const fixture = tokenize(fs.readFileSync(path.join(here, 'fixtures', '구문모음.sop'), 'utf8'));

test('representative tokens of the fixture carry their scopes', () => {
  // [line marker, token text, occurrence on that line, scope the token must carry]
  const cases = [
    ['[정수 a와 정수 b를 더하기]는', '더하기', 0, 'entity.name.function.sop'],
    ['[정수 a와 정수 b를 더하기]는', '[', 0, 'punctuation.section.brackets.begin.sop'],
    ['[정수 a와 정수 b를 더하기]는', '와', 0, 'keyword.other.particle.attached.sop'],
    ['[정수 a와 정수 b를 더하기]는', '는', 0, 'keyword.other.particle.attached.sop'],
    ['[정수 a와 정수 b를 더하기]는', '정수', 0, 'storage.type.builtin.sop'],
    ['[T 값을 보여주다(T)]는', '보여주다', 0, 'entity.name.function.sop'],
    ['[문자열 형식을 ... 찍기]는', '찍기', 0, 'entity.name.function.sop'],
    ['[문자열 형식을 ... 찍기]는', '...', 0, 'keyword.operator.variadic.sop'],
    ['[문자열 형식을 ... 찍기]는', '결과', 0, 'storage.modifier.type.sop'],
    ['argv 시작하기]는', '시작하기', 0, 'entity.name.function.sop'],
    ['"GetTickCount" [틱수]는', '틱수', 0, 'entity.name.function.sop'],
    ['"GetTickCount" [틱수]는', '외부', 0, 'storage.modifier.external.sop'],
    ['"GetTickCount" [틱수]는', 'GetTickCount', 0, 'string.quoted.double.sop'],
    ['반환 a + b.', '반환', 0, 'keyword.control.sop'],
    ['반환 a + b.', '.', 0, 'punctuation.terminator.sentence.sop'],
    ['부호없는 긴정수 큰값', '부호없는', 0, 'storage.type.builtin.unsigned.sop'],
    ['부호없는 긴정수 큰값', '긴정수', 0, 'storage.type.builtin.unsigned.sop'],
    ['별칭 바이트는 부호없는 작은정수.', '작은정수', 0, 'storage.type.builtin.unsigned.sop'],
    ['별칭 바이트는', '바이트', 0, 'entity.name.type.sop'],
    ['묶음 점은', '점', 0, 'entity.name.type.sop'],
    ['묶음 점은', '은', 0, 'keyword.other.particle.attached.sop'],
    ['나열 색은', '나열', 0, 'storage.type.declaration.sop'],
    ['정수[4] 참조', '4', 0, 'constant.numeric.integer.decimal.sop'],
    ['정수[4] 참조', '참조', 0, 'storage.modifier.type.sop'],
    ['상수 [정수 -> 정수] 함수값', '->', 0, 'keyword.operator.arrow.sop'],
    ['부호없는 긴정수 큰값', '0xFF', 0, 'constant.numeric.integer.hexadecimal.sop'],
    ['정수 길이 = 1_000.', '1_000', 0, 'constant.numeric.integer.decimal.sop'],
    // A declared name is taken whole even where its ending spells a particle (이).
    ['정수 길이 = 1_000.', '길이', 0, 'variable.other.sop'],
    ['실수 비율', '2.5E-3', 0, 'constant.numeric.float.sop'],
    ['실수 비율', '3.14', 0, 'constant.numeric.float.sop'],
    ['실수 비율', '1e9', 0, 'constant.numeric.float.sop'],
    ["문자 줄끝 = '\\n'.", '\\n', 0, 'constant.character.escape.sop'],
    ["문자 줄끝 = '\\n'.", '\\n', 0, 'string.quoted.single.sop'],
    ["문자 글자 = 'a'.", 'a', 0, 'string.quoted.single.sop'],
    ['"합: {a + b}개', '\\t', 0, 'constant.character.escape.sop'],
    ['"합: {a + b}개', '\\{', 0, 'constant.character.escape.sop'],
    ['"합: {a + b}개', '{', 0, 'punctuation.section.interpolation.begin.sop'],
    ['"합: {a + b}개', '}', 0, 'punctuation.section.interpolation.end.sop'],
    ['"합: {a + b}개', 'a', 0, 'meta.interpolation.sop'],
    ['"합: {a + b}개', 'a', 0, 'variable.other.sop'],
    ['"합: {a + b}개', '+', 0, 'keyword.operator.arithmetic.sop'],
    ['"합: {a + b}개', '+', 0, 'string.quoted.double.sop'],
    ['"합: {a + b}개', '을', 0, 'keyword.other.particle.separate.sop'],
    ['"합: {a + b}개', '쓰다', 0, 'entity.name.function.verb.sop'],
    ['    a와 b를 더하다.', '와', 0, 'keyword.other.particle.attached.sop'],
    ['    a와 b를 더하다.', '를', 0, 'keyword.other.particle.attached.sop'],
    ['    a와 b를 더하다.', '더하다', 0, 'entity.name.function.verb.sop'],
    ['a 와 b 를 더하다.', '와', 0, 'keyword.other.particle.separate.sop'],
    ['a 와 b 를 더하다.', '를', 0, 'keyword.other.particle.separate.sop'],
    ['값이 0보다 크면', '이', 0, 'keyword.other.particle.attached.sop'],
    ['값이 0보다 크면', '보다', 0, 'keyword.other.particle.separate.sop'],
    ['값이 0보다 크면', '탈출', 0, 'keyword.control.sop'],
    // 에서 is found before 에, and 읽고 (ending in 고) is a connective verb.
    ['파일에서 줄을 읽고', '에서', 0, 'keyword.other.particle.attached.sop'],
    ['파일에서 줄을 읽고', '읽고', 0, 'entity.name.function.verb.sop'],
    ['참 그리고 아닌 거짓', '참', 0, 'constant.language.boolean.sop'],
    ['참 그리고 아닌 거짓', '그리고', 0, 'keyword.operator.logical.sop'],
    ['참 그리고 아닌 거짓', '없음', 0, 'constant.language.null.sop'],
    ['참 그리고 아닌 거짓', '==', 0, 'keyword.operator.comparison.sop'],
    ['참 그리고 아닌 거짓', '이면', 0, 'keyword.control.sop'],
    ['i < 10 동안', '동안', 0, 'keyword.control.sop'],
    ['i < 10 동안', '<<=', 0, 'keyword.operator.assignment.sop'],
    // An indexed or called word keeps its ending; the particle follows the brackets.
    ['목록[i]를 출력하다.', '목록', 0, 'variable.other.sop'],
    ['목록[i]를 출력하다.', '를', 0, 'keyword.other.particle.separate.sop'],
    ['더하기(1, 2)를 출력하다.', '더하기', 0, 'entity.name.function.call.sop'],
    // A keyword with a particle attached is a name, not the keyword.
    ['참을 출력하다.', '참', 0, 'variable.other.sop'],
    ['p->x = 크기(정수)', '크기', 0, 'keyword.operator.sizeof.sop'],
    ['p->x = 크기(정수)', '%', 0, 'keyword.operator.arithmetic.sop'],
    ['혹은 -1', '혹은', 0, 'keyword.operator.logical.sop'],
    ['값1 교체 값2.', '교체', 0, 'keyword.operator.swap.sop'],
    ['값1 교체 값2.', '값1', 0, 'variable.other.sop'],
    ['반환 시도', '시도', 0, 'keyword.control.sop'],
    ['포함 "표준/목록.sop"', '포함', 0, 'keyword.control.import.sop'],
  ];
  for (const [marker, token, nth, scope] of cases) {
    const scopes = scopesAt(fixture.lines, marker, token, nth);
    assert.ok(scopes.includes(scope),
      `${JSON.stringify(token)} on "${marker}": wanted ${scope}, got ${scopes.join(' ')}`);
  }
});

test('nested comments end at the *) that closes the outermost one', () => {
  const first = fixture.lines[0];
  const after = first.tokens.filter((t) => !t.scopes.includes('comment.block.sop'));
  assert.deepEqual(after.map((t) => t.text).join(''), ' 정수 주석뒤 = 1.');
  assert.ok(scopesAt(fixture.lines, '바깥 주석 *)', ' 바깥 주석 ').includes('comment.block.sop'));
  // Across lines: the inner comment's *) on line 3 leaves the outer one open until line 4.
  assert.ok(fixture.lines[2].tokens.every((t) => t.scopes.includes('comment.block.sop')));
  assert.ok(scopesAt(fixture.lines, '*) 정수 여러줄뒤', '정수').includes('storage.type.builtin.sop'));
  assert.ok(!scopesAt(fixture.lines, '*) 정수 여러줄뒤', '정수').includes('comment.block.sop'));
  // A comment written right after a word is still a comment, not a call.
  assert.deepEqual(tokensOf('값(* 설명 *)'), [
    ['값', 'variable.other.sop'],
    ['(*', 'punctuation.definition.comment.begin.sop'],
    [' 설명 ', 'comment.block.sop'],
    ['*)', 'punctuation.definition.comment.end.sop'],
  ]);
});

test('numbers split where the lexer splits them', () => {
  const int = 'constant.numeric.integer.decimal.sop';
  const hex = 'constant.numeric.integer.hexadecimal.sop';
  const real = 'constant.numeric.float.sop';
  const bad = 'invalid.illegal.numeric.sop';
  const cases = [
    ['1_000', [['1_000', int]]],
    ['0X1f', [['0X1f', hex]]],
    ['0xFF_FF', [['0xFF', hex], ['_FF', 'variable.other.sop']]],
    ['0x', [['0x', bad]]],
    ['1__0', [['1__0', bad]]],
    ['1_', [['1_', bad]]],
    ['12_3_4.5e+6', [['12_3_4.5e+6', real]]],
    ['1.', [['1', int], ['.', 'punctuation.terminator.sentence.sop']]],
    ['3.x', [['3', int], ['.', 'invalid.illegal.period.sop'], ['x', 'variable.other.sop']]],
    ['1ex', [['1', int], ['ex', 'variable.other.sop']]],
    ['1e-x', [['1', int], ['e', 'variable.other.sop'], ['-', 'keyword.operator.arithmetic.sop'],
      ['x', 'variable.other.sop']]],
    ['x2y 값1', [['x2y', 'variable.other.sop'], ['값1', 'variable.other.sop']]],
    ['1정수', [['1', int], ['정수', 'storage.type.builtin.sop']]],
  ];
  for (const [text, want] of cases) assert.deepEqual(tokensOf(text), want, text);
});

test('strings, characters and their errors', () => {
  const str = 'string.quoted.double.sop';
  const esc = 'constant.character.escape.sop';
  const cases = [
    ['"a\\q"', [['"', 'punctuation.definition.string.begin.sop'], ['a', str],
      ['\\q', 'invalid.illegal.escape.sop'], ['"', 'punctuation.definition.string.end.sop']]],
    ['"\\"{x}"', [['"', 'punctuation.definition.string.begin.sop'], ['\\"', esc],
      ['{', 'punctuation.section.interpolation.begin.sop'], ['x', 'variable.other.sop'],
      ['}', 'punctuation.section.interpolation.end.sop'],
      ['"', 'punctuation.definition.string.end.sop']]],
    // Interpolations do not nest, and a quote ends the string even inside one.
    ['"{a"를', [['"', 'punctuation.definition.string.begin.sop'],
      ['{', 'punctuation.section.interpolation.begin.sop'], ['a', 'variable.other.sop'],
      ['"', 'punctuation.definition.string.end.sop'], ['를', 'keyword.other.particle.separate.sop']]],
    ["'\\''", [["'", 'punctuation.definition.string.begin.sop'], ["\\'", esc],
      ["'", 'punctuation.definition.string.end.sop']]],
    ["''", [["''", 'invalid.illegal.character-literal.sop']]],
    ["'가'", [["'가'", 'invalid.illegal.character-literal.sop']]],
    ["'\\q'", [["'\\q'", 'invalid.illegal.character-literal.sop']]],
  ];
  for (const [text, want] of cases) assert.deepEqual(tokensOf(text), want, text);
  // A string cannot span lines: the next line is code again.
  const { lines, stack } = tokenize('"열린 문자열\n정수 x.');
  assert.ok(scopesAt(lines, '정수 x.', '정수').includes('storage.type.builtin.sop'));
  assert.ok(!scopesAt(lines, '정수 x.', '정수').includes(str));
  assert.equal(stack.depth, 1);
});

// The word tables as the lexer holds them, read from its source so that the grammar cannot
// drift from them unnoticed.
function lexerTable(name) {
  const source = fs.readFileSync(path.join(root, 'src', 'lexer', 'token.h'), 'utf8');
  const body = source.match(new RegExp(`${name}\\[\\] = \\{([^;]*)\\};`));
  assert.ok(body, `${name} not found in src/lexer/token.h`);
  return [...body[1].matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => m[1]);
}

test('every keyword, particle and punctuator of the lexer is highlighted as one', () => {
  const keywords = lexerTable('keywordTable');
  const particles = lexerTable('particleTable');
  const punctuators = lexerTable('punctuatorTable');
  assert.equal(keywords.length, 44);
  assert.equal(particles.length, 14);
  assert.equal(punctuators.length, 40);
  const keywordScope = /^(storage\.|keyword\.|constant\.language\.|entity\.name\.function\.entry\.)/;
  for (const word of keywords) {
    const [[text, scope], ...rest] = tokensOf(word);
    assert.equal(text, word);
    assert.equal(rest.length, 0, word);
    assert.match(scope, keywordScope, `keyword ${word}: ${scope}`);
    // Keywords match whole words only, and an attached particle makes a keyword a name.
    assert.deepEqual(tokensOf(`${word}들`), [[`${word}들`, 'variable.other.sop']]);
    assert.deepEqual(tokensOf(`${word}를`),
      [[word, 'variable.other.sop'], ['를', 'keyword.other.particle.attached.sop']]);
  }
  for (const particle of particles) {
    assert.deepEqual(tokensOf(particle), [[particle, 'keyword.other.particle.separate.sop']]);
    assert.deepEqual(tokensOf(`(x)${particle}`).slice(-1),
      [[particle, 'keyword.other.particle.separate.sop']]);
    // The longest particle the word ends with is the one cut off (으로 before 로, 에서 before 에).
    assert.deepEqual(tokensOf(`값${particle}`),
      [['값', 'variable.other.sop'], [particle, 'keyword.other.particle.attached.sop']]);
  }
  for (const punctuator of punctuators) {
    const tokens = tokensOf(`a ${punctuator} b`);
    assert.equal(tokens.length, 3, `${punctuator}: ${JSON.stringify(tokens)}`);
    assert.equal(tokens[1][0], punctuator);
    assert.match(tokens[1][1], /^(keyword\.operator\.|punctuation\.)/, punctuator);
  }
  for (const unknown of ['!', ';', '#', '$', '@', '`']) {
    assert.deepEqual(tokensOf(unknown), [[unknown, 'invalid.illegal.character.sop']]);
  }
});

test('real sources tokenise without invalid tokens and close every comment and string', () => {
  const sources = [
    ...fs.readdirSync(path.join(root, 'examples')).filter((f) => f.endsWith('.sop'))
      .map((f) => path.join(root, 'examples', f)),
    path.join(root, '표준', '기본.sop'),
  ];
  assert.ok(sources.length >= 2);
  for (const file of sources) {
    const { lines, stack } = tokenize(fs.readFileSync(file, 'utf8'));
    for (const [i, line] of lines.entries()) {
      for (const t of line.tokens) {
        assert.ok(!t.scopes.some((s) => s.startsWith('invalid.')),
          `${path.basename(file)}:${i + 1}: ${JSON.stringify(t.text)} is ${t.scopes.join(' ')}`);
      }
    }
    assert.equal(stack.depth, 1, `${path.basename(file)} ends inside a comment or string`);
  }
  const 더하기 = tokenize(fs.readFileSync(path.join(root, 'examples', '더하기.sop'), 'utf8')).lines;
  assert.ok(scopesAt(더하기, '[정수 a와', '더하기').includes('entity.name.function.sop'));
  assert.ok(scopesAt(더하기, '(2와 40을 더하다)', '더하다').includes('entity.name.function.verb.sop'));
  assert.ok(scopesAt(더하기, '(2와 40을 더하다)', '와').includes('keyword.other.particle.separate.sop'));
  const 인사 = tokenize(fs.readFileSync(path.join(root, 'examples', '인사.sop'), 'utf8')).lines;
  assert.ok(scopesAt(인사, '"점({p->x}', '->').includes('meta.interpolation.sop'));
});

const manifest = JSON.parse(fs.readFileSync(path.join(extension, 'package.json'), 'utf8'));

test('the extension declares the language, the grammar and the configuration', () => {
  const { languages, grammars } = manifest.contributes;
  assert.deepEqual(languages.map((l) => [l.id, l.extensions]), [['sop', ['.sop']]]);
  assert.deepEqual(grammars.map((g) => [g.language, g.scopeName]), [['sop', 'source.sop']]);
  assert.ok(fs.existsSync(path.join(extension, grammars[0].path)));
  const configuration = JSON.parse(
    fs.readFileSync(path.join(extension, languages[0].configuration), 'utf8'));
  assert.deepEqual(configuration.comments.blockComment, ['(*', '*)']);
  assert.deepEqual(configuration.brackets, [['{', '}'], ['[', ']'], ['(', ')']]);
  assert.ok(configuration.autoClosingPairs.some((p) => p.open === '(*' && p.close === '*)'));
});

test('the sopc problem matcher reads the diagnostics that sopc prints', () => {
  const matcher = manifest.contributes.problemMatchers.find((m) => m.name === 'sopc');
  assert.ok(matcher, 'no problem matcher named sopc');
  const pattern = matcher.pattern;
  const regexp = new RegExp(pattern.regexp);
  const sopc = process.env.SOPC || path.join(root, 'build', 'sopc');
  assert.ok(fs.existsSync(sopc), `sopc not found at ${sopc} (set SOPC to the built compiler)`);

  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'sop-editor-'));
  try {
    fs.mkdirSync(path.join(work, '폴더'));
    // [path given to sopc, source or null for a file that does not exist, line, column,
    //  message or null where only the shape is fixed]
    const cases = [
      ['한글 이름.sop', '정수 값 = 1 @ 2.\n', 1, 10, "알 수 없는 문자 '@'"],
      ['폴더/시험:3.sop', '정수 x = 1.\n(* 안 (* 닫힘 *)\n', 2, 1, '주석이 닫히지 않았습니다'],
      ['이스케이프.sop', '[시작하기]는 {\n    "a\\q"를 쓰다.\n}\n', 2, 7, "알 수 없는 이스케이프 '\\q'"],
      [path.join(work, '반환.sop'), '[시작하기]는 -> 정수 {\n    반환 "a:b".\n}\n', 2, null, null],
      ['없는파일.sop', null, null, null, null],
    ];
    for (const [file, source, line, column, message] of cases) {
      if (source !== null) fs.writeFileSync(path.resolve(work, file), source);
      const run = spawnSync(sopc, [file, '--check'], { cwd: work, encoding: 'utf8' });
      assert.equal(run.status, 1, `${file}: exit ${run.status}, stderr ${run.stderr}`);
      const lines = run.stderr.split('\n').filter((l) => l !== '');
      assert.equal(lines.length, 1, run.stderr);
      const raw = lines[0];
      // What the line says, read with the file name known in advance.
      assert.ok(raw.startsWith(`${file}:`), raw);
      const rest = raw.slice(file.length + 1).match(/^(\d+):(\d+): 오류: (.*)$/);
      assert.ok(rest, raw);
      const match = raw.match(regexp);
      assert.ok(match, `the matcher does not match ${raw}`);
      const got = {
        file: match[pattern.file],
        line: Number(match[pattern.line]),
        column: Number(match[pattern.column]),
        message: match[pattern.message],
      };
      assert.deepEqual(got,
        { file, line: Number(rest[1]), column: Number(rest[2]), message: rest[3] }, raw);
      if (line !== null) assert.equal(got.line, line, raw);
      if (column !== null) assert.equal(got.column, column, raw);
      if (message !== null) assert.equal(got.message, message, raw);
    }
    // The message of the return case holds colons of its own, which stay in the message.
    const colon = spawnSync(sopc, [path.join(work, '반환.sop'), '--check'], { encoding: 'utf8' });
    const colonMatch = colon.stderr.trim().match(regexp);
    assert.equal(colonMatch[pattern.file], path.join(work, '반환.sop'));
    assert.ok(colonMatch[pattern.message].includes(':'), colon.stderr);

    // Usage errors and the help text are no diagnostics of a source position.
    for (const args of [[], ['--help'], ['-x', 'a.sop']]) {
      const run = spawnSync(sopc, args, { cwd: work, encoding: 'utf8' });
      for (const l of (run.stdout + run.stderr).split('\n')) {
        assert.ok(!regexp.test(l), `matched a non-diagnostic line: ${l}`);
      }
    }
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
});
