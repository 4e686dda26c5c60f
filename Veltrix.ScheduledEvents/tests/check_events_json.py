#!/usr/bin/env python3
"""events.json as other programs read it: the test program writes a file of events (under a time
zone one hour east of UTC), python3's json module parses it, datetime.fromisoformat reads every
date-time and the time spans match their written form."""
import datetime
import json
import os
import re
import subprocess
import sys

program, path = sys.argv[1], sys.argv[2]
env = dict(os.environ, TZ="XXX-1")
subprocess.run([program, "--write-sample-events=" + path], check=True, env=env)
try:
    with open(path, "rb") as f:
        raw = f.read()
finally:
    os.remove(path)
assert not raw.startswith(b"\xef\xbb\xbf"), "no byte-order mark"
assert all(b < 0x80 for b in raw), "the file is ASCII"
document = json.loads(raw.decode("utf-8"))
assert list(document) == ["Version", "StoredEvents"], list(document)
assert document["Version"] == 3
events = document["StoredEvents"]
assert [e["Title"] for e in events] == ['Morning "news" & more', "Z\u00fcrich"], [e["Title"] for e in events]

starts = [datetime.datetime.fromisoformat(e["StartDateTime"]) for e in events]
ends = [datetime.datetime.fromisoformat(e["EndDateTime"]) for e in events]
hour = datetime.timezone(datetime.timedelta(hours=1))
assert starts[0] == datetime.datetime(2025, 3, 1, 14, 35, 7, 123456, tzinfo=hour), starts[0]
assert events[0]["StartDateTime"] == "2025-03-01T14:35:07.1234567+01:00", events[0]["StartDateTime"]
assert starts[1] == datetime.datetime(2025, 3, 1, 14, 40) and starts[1].tzinfo is None, starts[1]
assert ends[1] == datetime.datetime(2025, 3, 2, 16, 40, tzinfo=datetime.timezone.utc), ends[1]

span = re.compile(r"^(-)?(?:(\d+)\.)?(\d{2}):(\d{2}):(\d{2})(?:\.(\d{7}))?$")
def read_span(text):
    m = span.match(text)
    assert m, text
    value = datetime.timedelta(days=int(m.group(2) or 0), hours=int(m.group(3)), minutes=int(m.group(4)),
                               seconds=int(m.group(5)), microseconds=int(m.group(6) or 0) // 10)
    return -value if m.group(1) else value
assert events[0]["Duration"] == "00:05:00" and read_span("00:05:00") == datetime.timedelta(minutes=5)
assert events[1]["Duration"] == "1.02:00:00" and read_span("1.02:00:00") == datetime.timedelta(hours=26)
assert ends[0] - starts[0] == read_span(events[0]["Duration"])
assert events[1]["ProfileName"] is None and events[1]["Source"] is None
assert [e["StartEvent"] for e in events] == [0, 1] and [e["EndEvent"] for e in events] == [0, 1]
print("events.json read by python3:", len(events), "events")
