"""The one-line result of `sopc FILE --check` on a case of a diagnostic table.

Both table runners (checker/Inputs/cases.py, parser/Inputs/syntax_cases.py) and the script
that rewrites their expectations (../update_tables.py) write a case's source into a work
folder, compile it there and turn the result into the notation of the "=>" lines:

    ok                          the run passed silently
    <line>:<column>: <message>  the run failed with exactly this one diagnostic
    ?? ...                      anything else (a crash, an internal error, a second line or
                                output on stdout), which never matches a case
"""
import os
import subprocess


def outcome(sopc, workdir, file_name, source_lines, options=()):
    with open(os.path.join(workdir, file_name), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(source_lines) + "\n")
    run = subprocess.run([sopc, file_name, "--check", *options], cwd=workdir,
                         capture_output=True, timeout=60)
    out = run.stdout.decode("utf-8", "replace")
    err = run.stderr.decode("utf-8", "replace")
    if run.returncode == 0 and not out and not err:
        return "ok"
    prefix = file_name + ":"
    marker = ": 오류: "
    if (run.returncode == 1 and not out and err.startswith(prefix) and err.endswith("\n")
            and err.count("\n") == 1 and marker in err):
        position, message = err[len(prefix):-1].split(marker, 1)
        return f"{position}: {message}"
    return f"?? exit {run.returncode}, stdout {out!r}, stderr {err!r}"
