#!/usr/bin/env python3
"""Runs the sample game generator with the list of the script classes'
fields (ScriptFields.cs) changed as a script's class changes after its scenes
were written, and checks that the generator refuses to store the Services
scene's fields out of their class's order: status 1 and a line naming the
scene, the class and the object. The list as the build writes it generates.

  generator-fields.py <sample generator> <script fields list>
"""

import os
import shutil
import subprocess
import sys
import tempfile


def changed(lines, change):
    out = []
    for line in lines:
        words = line.split()
        if words and words[0] == "ServicesFields":
            words = change(words)
            if words is None:
                continue
        out.append(" ".join(words))
    return out


# name: how the class's line changes, and the line the generator must print (None: it generates).
CASES = [
    ("as built", lambda words: words, None),
    # A field added after the last one stored: the object read in order lacks it.
    ("a field added at the end", lambda words: words + ["later:value"], "Services Fields In Order"),
    # Two fields declared the other way round: each would be read from the other's bytes.
    ("two fields in the other order",
     lambda words: [words[0], words[2], words[1]] + words[3:], "Services Fields In Order"),
    # Not a class of the scripts at all.
    ("the class gone", lambda words: None, 'the list of the script classes\' fields has no class "ServicesFields"'),
]


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    generator, listed = sys.argv[1], sys.argv[2]
    with open(listed) as f:
        lines = f.read().splitlines()
    if not any(line.startswith("ServicesFields ") for line in lines):
        print("FAIL: the list holds no line of ServicesFields")
        return 1
    scratch = tempfile.mkdtemp(prefix="orvel-generator-fields-")
    failed = 0
    try:
        for name, change, expected in CASES:
            folder = os.path.join(scratch, name.replace(" ", "-"))
            os.makedirs(os.path.join(folder, "data"))
            fields = os.path.join(folder, "script-fields.txt")
            with open(fields, "w") as f:
                f.write("\n".join(changed(lines, change)) + "\n")
            done = subprocess.run([generator, os.path.join(folder, "data")], capture_output=True, text=True,
                                  env=dict(os.environ, ORVEL_SAMPLE_SCRIPT_FIELDS=fields), timeout=120)
            printed = done.stdout + done.stderr
            if expected is None:
                problem = "" if done.returncode == 0 else "status %d: %s" % (done.returncode, printed[-400:])
            else:
                refusal = [line for line in printed.splitlines() if
                           line.startswith('SampleGameGenerator: the scene "Services" cannot store the fields of '
                                           '"ServicesFields" on ') and expected in line]
                problem = "" if done.returncode == 1 and len(refusal) == 1 else \
                    "status %d, %d lines of the refusal: %s" % (done.returncode, len(refusal), printed[-400:])
            print(("FAIL %s: %s" % (name, problem)) if problem else "ok   " + name)
            failed += 1 if problem else 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
