"""Writes a zip archive with Python's zipfile: make_zip.py <path>, with the entries on stdin as a
JSON list of [name, hex data, "stored" | "deflated"], in archive order. A name ending in '/' is a
folder entry."""
import json
import sys
import zipfile

methods = {"stored": zipfile.ZIP_STORED, "deflated": zipfile.ZIP_DEFLATED}
with zipfile.ZipFile(sys.argv[1], "w") as archive:
    for name, data, method in json.load(sys.stdin):
        info = zipfile.ZipInfo(name, date_time=(2020, 5, 17, 13, 45, 30))
        info.compress_type = methods[method]
        if name.endswith("/"):
            info.external_attr = 0o40755 << 16 | 0x10
        archive.writestr(info, bytes.fromhex(data))
