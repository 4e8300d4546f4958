#!/usr/bin/env python3
"""Names every test that passed only on its second try under wine, from ctest's console output
(a retry is told without the "k/n" count in front), and fails when a test needed the retry in
this run and the run before: a test that keeps needing it is broken, not unlucky. The names of
this run are kept in the state file for the next one.

    retried.py CTEST_OUTPUT STATE_FILE
"""
import re
import sys

log_path, state_path = sys.argv[1], sys.argv[2]
retry = re.compile(r"^\s+Test\s+#\d+: (\S+) \.+\s+Passed\b")
with open(log_path, encoding="utf-8", errors="replace") as log:
    retried = sorted({m.group(1) for line in log if (m := retry.match(line))})
try:
    with open(state_path, encoding="utf-8") as state:
        before = {line.strip() for line in state if line.strip()}
except FileNotFoundError:
    before = set()
with open(state_path, "w", encoding="utf-8") as state:
    state.writelines(name + "\n" for name in retried)

print(f"== windows: {len(retried)} passed only on the second try")
for name in retried:
    print(f"   {name}" + ("  (the run before needed it too)" if name in before else ""))
again = [name for name in retried if name in before]
if again:
    print(f"== windows: {len(again)} needed the second try in two runs in a row; fix them")
    sys.exit(1)
