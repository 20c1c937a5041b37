"""Writes a zip archive with Python's zipfile: zip_peer_archive.py <path>, with the entries on stdin
as a JSON list of {"name", "data" (hex), "method": "stored" | "deflated", "extra" (hex, optional)}
in archive order. Names are written exactly as given; a name ending in '/' is a folder entry."""
import json
import sys
import zipfile

methods = {"stored": zipfile.ZIP_STORED, "deflated": zipfile.ZIP_DEFLATED}
with zipfile.ZipFile(sys.argv[1], "w") as archive:
    for entry in json.load(sys.stdin):
        info = zipfile.ZipInfo(entry["name"], date_time=(2020, 5, 17, 13, 45, 30))
        info.compress_type = methods[entry["method"]]
        info.extra = bytes.fromhex(entry.get("extra", ""))
        if entry["name"].endswith("/"):
            info.external_attr = 0o40755 << 16 | 0x10
        archive.writestr(info, bytes.fromhex(entry["data"]))
