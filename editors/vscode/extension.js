// The 솝 extension: starts `sopc --lsp` for .sop files through vscode-languageclient and
// restarts it when the sopc path setting changes. The grammar and the problem matcher are
// declared in package.json and need no code.
'use strict';

const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');
const { serverCommand, initializationOptions } = require('./server-options');

let client = null;

function settings() {
  const config = vscode.workspace.getConfiguration('sop');
  return {
    sopcPath: config.get('sopcPath'),
    enabled: config.get('server.enabled', true),
    compilerOptions: config.get('server.compilerOptions', []),
  };
}

async function start(context) {
  const current = settings();
  if (!current.enabled) return;
  const folders = vscode.workspace.workspaceFolders;
  const root = folders && folders.length > 0 ? folders[0].uri.fsPath : undefined;
  const { command, args } = serverCommand(current, root);
  const server = { command, args, transport: TransportKind.stdio, options: { cwd: root } };
  client = new LanguageClient('sop', '솝 언어 서버 (sopc)', { run: server, debug: server }, {
    documentSelector: [{ scheme: 'file', language: 'sop' }],
    initializationOptions: initializationOptions(current),
  });
  try {
    await client.start();
  } catch (error) {
    client = null;
    vscode.window.showErrorMessage(
      `sopc 언어 서버를 시작하지 못했습니다 (${command} --lsp): ${error.message}. ` +
        '설정 "sop.sopcPath"에 sopc의 경로를 적으세요.');
  }
}

async function stop() {
  if (client) {
    const running = client;
    client = null;
    await running.stop();
  }
}

async function activate(context) {
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration(async (event) => {
      if (event.affectsConfiguration('sop.sopcPath') || event.affectsConfiguration('sop.server')) {
        await stop();
        await start(context);
      }
    }),
  );
  await start(context);
}

function deactivate() {
  return stop();
}

module.exports = { activate, deactivate };
