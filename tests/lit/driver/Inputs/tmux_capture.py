"""Runs a command on a real terminal, in a pane of a tmux server of its own, and prints the
pane as tmux captured it with its colours (capture-pane -e). The command's standard error is
then a terminal, which is what the snippet form and its colours depend on.

    python3 tmux_capture.py [VAR=value ...] -- COMMAND ARGS...
"""
import os
import shlex
import shutil
import subprocess
import sys
import time

if not shutil.which("tmux"):
    sys.exit("tmux is missing: install it (scripts/install-deps.sh test)")

split = sys.argv.index("--")
env_args, command = sys.argv[1:split], sys.argv[split + 1:]
socket = "sopc-lit-%d" % os.getpid()
tmux = ["tmux", "-L", socket, "-f", "/dev/null"]
done = "done-%d" % os.getpid()
# The pane stays after the command so that it can be captured; the signal says it ended.
script = "env %s %s; tmux -L %s wait-for -S %s; sleep 60" % (
    " ".join(shlex.quote(a) for a in env_args), " ".join(shlex.quote(a) for a in command),
    socket, done)
env = dict(os.environ, TERM="xterm-256color")
env.pop("TMUX", None)
try:
    subprocess.run(tmux + ["new-session", "-d", "-x", "160", "-y", "40", "sh", "-c", script],
                   check=True, env=env, timeout=30)
    subprocess.run(tmux + ["wait-for", done], check=True, timeout=60)
    time.sleep(0.2)  # let tmux draw the last output
    pane = subprocess.run(tmux + ["capture-pane", "-e", "-p"], check=True, env=env,
                          capture_output=True, timeout=30).stdout
finally:
    subprocess.run(tmux + ["kill-server"], capture_output=True, timeout=30)
sys.stdout.buffer.write(pane.rstrip(b"\n") + b"\n")
