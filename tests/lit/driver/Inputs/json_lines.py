"""Parses a file of JSON lines with Python's json module (every line must be one object, the
bytes valid UTF-8) and prints each object's fields as "name=value" in a fixed order, one
object per line, so that FileCheck can read them. Paths are printed relative to the given
folder when they lie under it."""
import json
import sys

path, base = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None
raw = open(path, "rb").read()
text = raw.decode("utf-8")  # fails on invalid UTF-8
lines = text.split("\n")
if lines[-1] != "":
    sys.exit("the last line does not end with a line feed")
for line in lines[:-1]:
    obj = json.loads(line)
    if not isinstance(obj, dict):
        sys.exit("not an object: " + line)
    fields = []
    for key, value in obj.items():
        if base and isinstance(value, str) and value.startswith(base):
            value = "<base>" + value[len(base):]
        fields.append("%s=%s" % (key, json.dumps(value, ensure_ascii=False)))
    print(" ".join(fields))
