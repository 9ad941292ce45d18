// The import catalogue: which DLL provides each import name, and the imports the program
// being compiled uses, grouped by DLL in order of first use. Generated programs reach DLL
// functions only through the import address table that the image writer builds from it.
#pragma once
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "codegen/encoder.h"

namespace sop {

// The names that kernel32.dll provides to generated programs, in this order.
constexpr const char* kernel32Imports[] = {
    "ExitProcess",
    "GetStdHandle",
    "WriteFile",
    "ReadFile",
    "GetCommandLineW",
    "GetConsoleOutputCP",
    "SetConsoleOutputCP",
    "WideCharToMultiByte",
    "MultiByteToWideChar",
    "LocalFree",
    "QueryPerformanceCounter",
    "QueryPerformanceFrequency",
    "Sleep",
    "GetTickCount",
    "GetTickCount64",
    "CreateFileW",
    "CloseHandle",
    "GetLastError",
    "VirtualAlloc",
    "VirtualFree",
    "HeapAlloc",
    "HeapFree",
    "GetProcessHeap",
    "SetConsoleCP",
    "GetConsoleCP",
    "GetFileSizeEx",
    "SetFilePointerEx",
    "DeleteFileW",
    "GetEnvironmentVariableW",
    "GetCurrentDirectoryW",
    "CreateDirectoryW",
    "FindFirstFileW",
    "FindNextFileW",
    "FindClose",
    "HeapReAlloc",
    "GetFileType",
    "ReadConsoleW",
    "WriteConsoleW",
    "CreateProcessW",
    "WaitForSingleObject",
    "GetExitCodeProcess",
    "GetSystemTimeAsFileTime",
    "FlushFileBuffers",
    "SetEndOfFile",
    "GetFileAttributesW",
    "GetModuleFileNameW",
    "AddVectoredExceptionHandler",
    "SetThreadStackGuarantee",
};
static_assert(std::size(kernel32Imports) == 48, "the fixed kernel32.dll list has 48 names");

// What the start stub may call, in this order.
constexpr const char* startStubImports[] = {
    "GetConsoleOutputCP", "SetConsoleOutputCP", "GetCommandLineW", "WideCharToMultiByte",
    "GetProcessHeap",     "HeapAlloc",          "ExitProcess",
};
static_assert(std::size(startStubImports) == 7);

struct ImportCatalogue {
  std::vector<const char*> dllTable;     // distinct DLL names, in order of first use
  std::vector<const char*> importNames;  // in order of registration
  std::vector<int64_t> importDll;        // per import: its index in dllTable
  std::unordered_map<std::string_view, int64_t> importSet;  // name -> index in importNames
};

extern ImportCatalogue importCatalogue;

// Empties the catalogue (the start of a compilation).
void resetImports();

// The DLL that the module's 외부 declaration of an import names (irModule().externs, found
// by import name), or null when there is no such declaration or it names no DLL.
const char* moduleDeclaredDll(const char* importName);

// The declared DLL, else "kernel32.dll" for the fixed list, "shell32.dll" for
// "CommandLineToArgvW", else "msvcrt.dll". Names are compared byte for byte.
const char* dllFor(const char* importName);

// Registers a name once, at its first position; its DLL joins dllTable on first use. There
// is no limit on the number of DLLs or imports: the tables grow.
void addImport(const char* importName);
// The seven start-stub imports, in order.
void addStartStubImports();
// Registers what the emitted code calls or takes the address of (its FixupImport names): the
// module's external functions in declaration order, then any other name (the start stub's)
// in the order the code first names it. An external function that no emitted code uses is
// not imported, so a DLL that only such functions come from is not even loaded.
void addCalledImports(std::span<const Fixup> fixups);

// Position of a registered name in importNames, or -1.
int64_t importIndex(const char* importName);

}  // namespace sop
