"""Parses every header of a zip archive and prints them as JSON: zip_headers.py <path>. The local
headers are walked from the start of the file, each expected right after the previous entry's data,
so a data descriptor or a gap shows as "contiguous": false. zipfile's own CRC test runs first, and
each entry's bytes as zipfile reads them are given as "data" (hex)."""
import json
import struct
import sys
import time
import zipfile

path = sys.argv[1]
raw = open(path, "rb").read()

with zipfile.ZipFile(path) as archive:
    bad = archive.testzip()
    if bad is not None:
        sys.exit("bad entry: " + bad)
    contents = [archive.read(info).hex() for info in archive.infolist()]


def dos(date, clock):
    return [1980 + (date >> 9), (date >> 5) & 15, date & 31, clock >> 11, (clock >> 5) & 63, (clock & 31) * 2]


end_at = len(raw) - 22
(signature, disk, cd_disk, count_disk, count, cd_size, cd_offset, comment_length) = struct.unpack_from(
    "<IHHHHIIH", raw, end_at)
assert signature == 0x06054B50, "no end record in the last 22 bytes"
result = {"size": len(raw), "end": {"disk": disk, "cdDisk": cd_disk, "countOnDisk": count_disk, "count": count,
                                    "cdSize": cd_size, "cdOffset": cd_offset, "commentLength": comment_length},
          "entries": [], "contiguous": True}

central_at = cd_offset
local_at = 0
for index in range(count):
    (sig, made_by, needed, flags, method, clock, date, crc, csize, usize, name_length, extra_length,
     comment, disk_start, internal, external, offset) = struct.unpack_from("<IHHHHHHIIIHHHHHII", raw, central_at)
    assert sig == 0x02014B50
    name = raw[central_at + 46:central_at + 46 + name_length]
    extra = raw[central_at + 46 + name_length:central_at + 46 + name_length + extra_length]
    central_at += 46 + name_length + extra_length + comment
    central = {"madeBy": made_by, "needed": needed, "flags": flags, "method": method, "dos": dos(date, clock),
               "crc": crc, "compressedSize": csize, "size": usize, "extra": extra.hex(), "commentLength": comment,
               "disk": disk_start, "internal": internal, "external": external, "offset": offset}

    (sig, needed, flags, method, clock, date, crc, csize, usize, name_length, extra_length) = struct.unpack_from(
        "<IHHHHHIIIHH", raw, offset)
    assert sig == 0x04034B50
    local_extra = raw[offset + 30 + name_length:offset + 30 + name_length + extra_length]
    local = {"needed": needed, "flags": flags, "method": method, "dos": dos(date, clock), "dosTime": clock,
             "crc": crc, "compressedSize": csize, "size": usize, "name": raw[offset + 30:offset + 30 + name_length].decode(),
             "extra": local_extra.hex()}
    if offset != local_at:
        result["contiguous"] = False
    local_at = offset + 30 + name_length + extra_length + csize

    ut = {}
    if local_extra[:2] == b"UT" and len(local_extra) >= 17:
        mtime, atime, ctime = struct.unpack_from("<iii", local_extra, 5)
        ut = {"lastWrite": mtime, "lastAccess": atime, "creation": ctime,
              "lastWriteAsLocal": list(time.localtime(mtime)[:6])}
    result["entries"].append({"name": name.decode(), "central": central, "local": local, "ut": ut,
                              "data": contents[index]})
if local_at != cd_offset or central_at != end_at:
    result["contiguous"] = False
json.dump(result, sys.stdout)
