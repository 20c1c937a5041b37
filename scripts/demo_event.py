#!/usr/bin/env python3
"""Prints the stand-in server's command that adds the demo's calendar event, "Tea with Ada" in a
quarter of an hour, and on a second line the time its reminder is due, two minutes from now
(scripts/demo.sh).

    demo_event.py KNOWLEDGE_BASE     (the demo's knowledge base, for the versions it holds)
"""
import ast
import datetime
import hashlib
import json
import struct
import sys


def param_md5(params):
    """The params' digest as the client computes it: MD5 over the names (upper-cased, as stored)
    and values in UTF-16LE, printed as four little-endian words."""
    text = "".join(name + value for name, value in params)
    words = struct.unpack("<4I", hashlib.md5(text.encode("utf-16-le")).digest())
    return "".join("%08x" % word for word in words)


def main():
    with open(sys.argv[1], encoding="utf-8") as stream:
        kb = ast.literal_eval(stream.read())
    version = max(int(item.get("version", 0)) for kind in kb.values() for item in kind) + 1
    now = datetime.datetime.now().replace(microsecond=0)
    start = now + datetime.timedelta(minutes=15)
    reminder = int((start - now).total_seconds()) - 120
    text = "%Y-%m-%d %H:%M:%S"
    # In the order the client stores them, by name.
    params = [("CALENDAR_END", (start + datetime.timedelta(hours=1)).strftime(text)),
              ("CALENDAR_INFO", "b=D5F8DD/r=%d/c=0" % reminder),
              ("CALENDAR_START", start.strftime(text))]
    stamp = {"datetime": now.strftime("%Y%m%dT%H:%M:%S")}
    event = {
        "document_guid": "d-tea", "document_title": "Tea with Ada", "document_category": "/My Events/",
        "document_filename": "Tea with Ada.ouz", "document_seo": "", "document_url": "",
        "document_author": "Demo", "document_keywords": "", "document_type": "event",
        "document_owner": "demo@example.com", "document_filetype": ".htm", "document_styleguid": "",
        "dt_created": stamp, "dt_modified": stamp, "dt_accessed": stamp, "document_iconindex": 0,
        "document_protected": 0, "document_readcount": 0, "document_attachment_count": 0,
        "dt_info_modified": stamp, "info_md5": "tea-info", "dt_data_modified": stamp, "data_md5": "tea-data",
        "dt_param_modified": stamp, "param_md5": param_md5(params),
        "document_tags": [], "document_params": [{"param_name": name, "param_value": value} for name, value in params],
        "document_zip_data": {"zip": [["index.html",
            "<html><body><h1>Tea with Ada</h1><p>At the harbour caf\u00e9, %s. Bring the lantern cake.</p>"
            "</body></html>" % start.strftime("%H:%M")]]},
        "version": version,
    }
    print(json.dumps({"cmd": "add", "kind": "documents", "items": [event]}))
    print((start - datetime.timedelta(seconds=reminder)).strftime("%H:%M:%S"))


if __name__ == "__main__":
    main()
