#!/usr/bin/env python3
"""Lists the tests that skipped under wine, each with the reason it gave, from ctest's JUnit file."""
import re
import sys
import xml.etree.ElementTree as ET

suite = ET.parse(sys.argv[1]).getroot()
cases = suite.iter("testcase")
skipped = []
passed = 0
for case in cases:
    status = case.get("status", "")
    if case.find("skipped") is not None or status in ("notrun", "disabled"):
        out = case.findtext("system-out") or ""
        # GoogleTest prints "<file>:<line>: Skipped" and the reason on the next line.
        m = re.search(r": Skipped\s*\n(.*)", out)
        skipped.append((case.get("name"), m.group(1).strip() if m else "(no reason given)"))
    elif case.find("failure") is None and case.find("error") is None:
        passed += 1
print(f"== windows: {passed} passed, {len(skipped)} skipped under wine")
by_reason = {}
for name, reason in skipped:
    by_reason.setdefault(reason, []).append(name)
for reason, names in sorted(by_reason.items()):
    print(f"   skipped ({len(names)}): {reason}")
    for name in names:
        print(f"     {name}")
