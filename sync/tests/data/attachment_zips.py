#!/usr/bin/env python3
"""Writes the zip archives the attachment tests unpack into the folder given as argument.

Each archive is written by zipfile; the damaged ones then get one field of both headers of their
first entry rewritten, so the archive still opens and only the extraction can tell.
"""

import io
import os
import struct
import sys
import zipfile

FIRST = b"first entry \x00\xff\r\n" * 50
# More than one extraction buffer's worth, not a whole number of them.
LARGE = bytes((i * 7919 + i // 251) % 256 for i in range(200_003))


def archive(entries, method=zipfile.ZIP_DEFLATED):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", method) as target:
        for name, data in entries:
            target.writestr(name, data)
    return bytearray(out.getvalue())


def patch_first_entry(data, crc=None, size=None):
    """Rewrites the CRC or the uncompressed size of the first entry in both of its headers."""
    central = data.index(b"PK\x01\x02")
    for offset, crc_at, size_at in ((0, 14, 22), (central, 16, 24)):
        if crc is not None:
            struct.pack_into("<I", data, offset + crc_at, crc)
        if size is not None:
            struct.pack_into("<I", data, offset + size_at, size)
    return data


def main(folder):
    two = archive([("first.bin", FIRST), ("second.txt", b"second entry")])
    crc = struct.unpack_from("<I", two, 14)[0]
    cases = {
        "two_entries": two,
        "empty_first_deflated": archive([("empty.txt", b""), ("second.txt", b"second entry")]),
        "empty_first_stored": archive([("empty.txt", b""), ("second.txt", b"x")], zipfile.ZIP_STORED),
        "large_first": archive([("large.bin", LARGE), ("second.txt", b"second entry")]),
        "no_entries": archive([]),
        "wrong_crc": patch_first_entry(bytearray(two), crc=crc ^ 1),
        "size_too_large": patch_first_entry(bytearray(two), size=len(FIRST) + 1),
        "size_too_small": patch_first_entry(bytearray(two), size=len(FIRST) - 1),
        "size_beyond_bound": patch_first_entry(bytearray(two), size=0x7FFFFFFF),
    }
    for name, data in cases.items():
        with open(os.path.join(folder, name + ".zip"), "wb") as stream:
            stream.write(data)
    with open(os.path.join(folder, "first.bin"), "wb") as stream:
        stream.write(FIRST)
    with open(os.path.join(folder, "large.bin"), "wb") as stream:
        stream.write(LARGE)


if __name__ == "__main__":
    main(sys.argv[1])
