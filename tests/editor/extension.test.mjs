// The VS Code extension in editors/vscode: it packages into a .vsix with @vscode/vsce (no
// publishing) holding its code, grammar, licence and runtime dependencies, and the command it
// starts from its settings is a working `sopc --lsp`.
//
// Run: node --test tests/editor/extension.test.mjs, with SOPC naming the built compiler (CTest
// sets it). npm packages: `npm ci` in tests/editor and in editors/vscode.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const extension = path.resolve(here, '..', '..', 'editors', 'vscode');
const require = createRequire(import.meta.url);

for (const folder of [path.join(here, 'node_modules', '@vscode', 'vsce'),
                      path.join(extension, 'node_modules', 'vscode-languageclient')]) {
  if (!fs.existsSync(folder)) {
    console.error(`extension test: ${folder} is missing; run "npm ci" in tests/editor and in ` +
                  'editors/vscode (scripts/install-deps.sh test does both)');
    process.exit(1);
  }
}

// The entries of a zip file, listed by Python's zipfile (Node has no zip reader of its own).
function zipEntries(file) {
  const python = process.env.PYTHON || 'python3';
  const listed = spawnSync(python, ['-c',
    'import sys, zipfile; print("\\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))', file],
    { encoding: 'utf8' });
  assert.equal(listed.status, 0, listed.stderr);
  return listed.stdout.split('\n').filter(Boolean);
}

test('the extension packages into a .vsix with its code, grammar, licence and client library', () => {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'sop-vsix-'));
  const vsix = path.join(out, 'sop.vsix');
  const vsce = path.join(here, 'node_modules', '.bin', 'vsce');
  const packaged = spawnSync(vsce, ['package', '--out', vsix], { cwd: extension, encoding: 'utf8' });
  assert.equal(packaged.status, 0, packaged.stdout + packaged.stderr);
  const entries = new Set(zipEntries(vsix));
  for (const name of ['extension/package.json', 'extension/extension.js',
                      'extension/server-options.js', 'extension/syntaxes/sop.tmLanguage.json',
                      'extension/language-configuration.json', 'extension/LICENSE.txt',
                      'extension/readme.md',
                      'extension/node_modules/vscode-languageclient/node.js']) {
    assert.ok(entries.has(name), `${name} is not in the package`);
  }
  assert.ok(![...entries].some((e) => e.endsWith('.vsix') || e.includes('package-lock')),
            'the package holds files that .vscodeignore leaves out');
  fs.rmSync(out, { recursive: true, force: true });
});

test('the manifest starts on 솝 files, names its main module and declares the sopc setting', () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(extension, 'package.json'), 'utf8'));
  assert.deepEqual(manifest.activationEvents, ['onLanguage:sop']);
  assert.ok(fs.existsSync(path.join(extension, manifest.main)));
  assert.equal(manifest.contributes.configuration.properties['sop.sopcPath'].default, 'sopc');
  assert.ok(manifest.repository.url && manifest.license === 'MIT');
  assert.ok(manifest.contributes.problemMatchers.some((m) => m.name === 'sopc'));
  // The code parses (it needs VS Code's own module to run), and the client library resolves
  // from the extension's folder, as VS Code loads it.
  const parsed = spawnSync(process.execPath, ['--check', path.join(extension, manifest.main)],
                           { encoding: 'utf8' });
  assert.equal(parsed.status, 0, parsed.stderr);
  assert.ok(require.resolve('vscode-languageclient/node', { paths: [extension] }));
});

test('the configured sopc is started with --lsp; an empty setting means sopc on PATH', async () => {
  const { serverCommand, initializationOptions } = require(path.join(extension, 'server-options.js'));
  assert.deepEqual(serverCommand({}), { command: 'sopc', args: ['--lsp'] });
  assert.deepEqual(initializationOptions({ compilerOptions: ['--핫스왑', 3] }),
                   { compilerOptions: ['--핫스왑'] });
  assert.deepEqual(initializationOptions({}), { compilerOptions: [] });
  assert.deepEqual(serverCommand({ sopcPath: '  ' }), { command: 'sopc', args: ['--lsp'] });
  assert.deepEqual(serverCommand({ sopcPath: 'build/sopc' }, '/w'),
                   { command: path.resolve('/w', 'build/sopc'), args: ['--lsp'] });
  assert.equal(serverCommand({ sopcPath: '/opt/sopc' }, '/w').command, '/opt/sopc');
  assert.equal(serverCommand({ sopcPath: 'sopc' }, '/w').command, 'sopc');
  assert.ok(process.env.SOPC, 'SOPC must name the built compiler');
  const { command, args } = serverCommand({ sopcPath: ` ${process.env.SOPC} ` });
  // vscode-languageclient starts a command with TransportKind.stdio with --stdio added.
  const server = spawn(command, [...args, '--stdio'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const body = JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'initialize', params: { capabilities: {} } });
  server.stdin.write(`Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
  let output = '';
  const reply = await new Promise((resolve, reject) => {
    server.stdout.on('data', (chunk) => {
      output += chunk;
      const at = output.indexOf('\r\n\r\n');
      if (at >= 0) {
        const length = Number(/Content-Length: (\d+)/.exec(output)[1]);
        const rest = Buffer.from(output.slice(at + 4));
        if (rest.length >= length) resolve(JSON.parse(rest.subarray(0, length).toString()));
      }
    });
    server.on('error', reject);
  });
  assert.equal(reply.result.capabilities.hoverProvider, true);
  server.stdin.end();
  const code = await new Promise((resolve) => server.on('exit', resolve));
  assert.equal(code, 0);
});
