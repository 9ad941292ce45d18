"""watch.py DIR SOPC ARGS...: runs `SOPC ARGS...` (which must use --감시) in DIR and drives it:
after each finished run (a "[감시] 종료 코드" line on standard error, or its JSON form with
"event":"waiting") it makes the next change of the list below, and after the last run it stops
sopc. Prints sopc's standard output, then its standard error, for FileCheck. Fails when a run
does not come within 60 seconds.

Changes, in order: the main file written in place; the included file replaced by a rename (as
editors save); a file in the folder that was never loaded (no run may follow it), then the
main file written again with an error; the main file fixed."""
import os
import queue
import signal
import subprocess
import sys
import threading
import time

folder, sopc, args = sys.argv[1], sys.argv[2], sys.argv[3:]


def write(name, text):
    with open(os.path.join(folder, name), 'w', encoding='utf-8') as f:
        f.write(text)


def replace(name, text):
    write(name + '.new', text)
    os.replace(os.path.join(folder, name + '.new'), os.path.join(folder, name))


MAIN = '포함 "도움.sop"\n[시작하기]는 -> 정수 {\n    "%s"를 출력하다.\n    반환 도움값().\n}\n'
HELPER = '[도움값]는 -> 정수 { 반환 %d. }\n'
write('주.sop', MAIN % '처음')
write('도움.sop', HELPER % 3)

changes = [
    lambda: write('주.sop', MAIN % '두번째'),
    lambda: replace('도움.sop', HELPER % 7),
    lambda: (write('다른.txt', 'x'), time.sleep(1.0), write('주.sop', MAIN % '"')),
    lambda: write('주.sop', MAIN % '고침'),
]

proc = subprocess.Popen([sopc] + args, cwd=folder, stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE)
lines = queue.Queue()
threading.Thread(target=lambda: [lines.put(l) for l in proc.stderr], daemon=True).start()
out = []
threading.Thread(target=lambda: out.extend(proc.stdout), daemon=True).start()
err = []
for change in changes + [None]:
    deadline = time.time() + 60
    while True:
        try:
            line = lines.get(timeout=max(0.1, deadline - time.time()))
        except queue.Empty:
            proc.kill()
            sys.exit('watch.py: no run within 60 seconds; stderr so far:\n' +
                     b''.join(err).decode('utf-8', 'replace'))
        err.append(line)
        if line.startswith('[감시] 종료 코드'.encode('utf-8')) or b'"event":"waiting"' in line:
            break
    if change is None:
        break
    change()
proc.send_signal(signal.SIGTERM)  # lit runs tests with SIGINT ignored
proc.wait(timeout=60)
time.sleep(0.2)
sys.stdout.write(b''.join(out).decode('utf-8', 'replace'))
sys.stdout.write('-- stderr --\n')
sys.stdout.write(b''.join(err).decode('utf-8', 'replace'))
