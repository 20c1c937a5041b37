"""Tests a zip archive with Python's zipfile and prints its entries in archive order as a JSON list
of [name, hex data]: zip_dump.py <path>."""
import json
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1]) as archive:
    bad = archive.testzip()
    if bad is not None:
        sys.exit("bad entry: " + bad)
    json.dump([[info.filename, archive.read(info).hex()] for info in archive.infolist()], sys.stdout)
