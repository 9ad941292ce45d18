// How the extension starts the language server, apart from the VS Code API so that the tests
// can check it with plain Node.
'use strict';

const path = require('path');

const DEFAULT_SOPC = 'sopc';

// The command line of the server from the extension's settings ({ sopcPath }). A bare name is
// looked up on PATH; a relative path (build/sopc) is taken from the workspace folder.
function serverCommand(settings, workspaceFolder) {
  const configured = settings && typeof settings.sopcPath === 'string' ? settings.sopcPath.trim() : '';
  let command = configured || DEFAULT_SOPC;
  const hasFolder = command.includes('/') || command.includes('\\');
  if (hasFolder && !path.isAbsolute(command) && workspaceFolder) {
    command = path.resolve(workspaceFolder, command);
  }
  return { command, args: ['--lsp'] };
}

// What the server is told when it starts: the compiler options for its checks.
function initializationOptions(settings) {
  const options = settings && Array.isArray(settings.compilerOptions) ? settings.compilerOptions : [];
  return { compilerOptions: options.filter((o) => typeof o === 'string') };
}

module.exports = { serverCommand, initializationOptions, DEFAULT_SOPC };
