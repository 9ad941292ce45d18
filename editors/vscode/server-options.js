// How the extension starts the language server, apart from the VS Code API so that the tests
// can check it with plain Node.
'use strict';

const DEFAULT_SOPC = 'sopc';

// The command line of the server from the extension's settings ({ sopcPath }).
function serverCommand(settings) {
  const configured = settings && typeof settings.sopcPath === 'string' ? settings.sopcPath.trim() : '';
  return { command: configured || DEFAULT_SOPC, args: ['--lsp'] };
}

// What the server is told when it starts: the compiler options for its checks.
function initializationOptions(settings) {
  const options = settings && Array.isArray(settings.compilerOptions) ? settings.compilerOptions : [];
  return { compilerOptions: options.filter((o) => typeof o === 'string') };
}

module.exports = { serverCommand, initializationOptions, DEFAULT_SOPC };
