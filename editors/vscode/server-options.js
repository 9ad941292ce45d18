// How the extension starts the language server, apart from the VS Code API so that the tests
// can check it with plain Node.
'use strict';

const DEFAULT_SOPC = 'sopc';

// The command line of the server from the extension's settings ({ sopcPath }).
function serverCommand(settings) {
  const configured = settings && typeof settings.sopcPath === 'string' ? settings.sopcPath.trim() : '';
  return { command: configured || DEFAULT_SOPC, args: ['--lsp'] };
}

module.exports = { serverCommand, DEFAULT_SOPC };
