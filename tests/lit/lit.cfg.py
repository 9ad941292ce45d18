# End-to-end tests of the sopc binary. Each test is a .sop file (or a .test script) whose
# RUN and CHECK lines stand inside (* ... *) comments.
import os
import lit.formats

config.name = "sopc"
config.test_format = lit.formats.ShTest(execute_external=False)
config.suffixes = [".sop", ".test"]
config.excludes = ["Inputs", "lit.cfg.py", "lit.site.cfg.py.in", "update_tables.py"]
config.test_source_root = os.path.dirname(__file__)
config.test_exec_root = os.path.join(config.sopc_binary_dir, "tests", "lit")

sopc = os.path.join(config.sopc_binary_dir, "sopc")
config.substitutions.append(("%sopc", sopc))
config.substitutions.append(("%bindir", config.sopc_binary_dir))
config.substitutions.append(("%srcroot", config.sopc_source_dir))
config.substitutions.append(("FileCheck", config.filecheck + " --dump-input=fail"))
config.substitutions.append(("%not", config.llvm_not))
config.substitutions.append(("%objdump", config.llvm_objdump))
config.substitutions.append(("%readobj", config.llvm_readobj))
# The debug-information tests read the DWARF back; a missing tool makes them fail (its path is
# then "...-NOTFOUND"), never pass unseen. gdb reads the PE files as they are, without a user's
# gdbinit, with names read as UTF-8 (its Ada support would otherwise warn about every Korean
# name).
config.substitutions.append(("%dwarfdump", config.llvm_dwarfdump))
config.substitutions.append(("%gdbpath", config.gdb))
config.substitutions.append(
    ("%gdb", config.gdb + " -batch -nx -ex 'set ada source-charset UTF-8'"))
# "%expect-exit CODE command..." runs the command and fails unless it exits with CODE; its
# streams are left alone, so they can be redirected and compared.
config.substitutions.append(
    ("%expect-exit", "sh " + os.path.join(os.path.dirname(__file__), "Inputs", "expect-exit.sh")))
# Programs that sopc writes are Windows executables; they run under Wine.
# (Inputs/wine-run.sh tries once more when Wine failed to start the program at all.)
config.substitutions.append(
    ("%run", "env SOPC_WINE=" + (config.wine or "wine") + " sh " +
     os.path.join(os.path.dirname(__file__), "Inputs", "wine-run.sh")))
# CMake writes "WINE-NOTFOUND" for a Wine it did not find, and that text is not empty: the
# feature needs a program that exists. Without one the tests that run programs are
# unsupported, which CI (CI=true) does not accept.
wine_found = bool(config.wine) and not config.wine.endswith("-NOTFOUND") and os.access(config.wine, os.X_OK)
if wine_found:
    config.available_features.add("wine")
# The terminal test runs sopc in a tmux pane. In CI it runs even when tmux is missing, and
# then fails, rather than being skipped.
import shutil
if shutil.which("tmux") or os.environ.get("CI") == "true":
    config.available_features.add("tmux")
    # sopc --실행 and --시험 start the programs through the same Wine.
    config.environment["SOPC_WINE"] = config.wine
    config.substitutions.append(("%wine", config.wine))
elif os.environ.get("CI") == "true":
    lit_config.fatal("Wine not found (%r): CI=true needs it for the tests that run programs" % config.wine)
else:
    lit_config.note("Wine not found (%r): the tests that run programs (REQUIRES: wine) are unsupported" % config.wine)
# Tests that fill a small file system mount a tmpfs, which needs root. CI runs as root, so
# there such a test runs (and fails, if it cannot mount) rather than being skipped.
if os.geteuid() == 0 or os.environ.get("CI") == "true":
    config.available_features.add("root")

# Tests must not depend on the environment of whoever runs them.
config.environment.pop("SOP_ROOT", None)
for var in ("HOME", "WINEPREFIX", "DISPLAY", "PATH"):
    if var in os.environ:
        config.environment[var] = os.environ[var]
# Wine turns command-line arguments and file names into UTF-16 by the locale's character set;
# without a UTF-8 locale, Korean arguments would arrive mangled.
config.environment["LANG"] = "C.UTF-8"
