"""Writes zip archives of index.html and index_files/notes.txt, from the current folder, with
Python's zipfile in the shapes other writers give: tool_zip.py <folder> writes <shape>.zip there
for each shape.
  descriptors  deflated, written to a stream that cannot seek: sizes and CRCs in data descriptors
  local64      deflated, every entry with zip64 sizes in its local header
  zip64        deflated, zip64 everywhere: the sizes and offsets in the directory's zip64 fields
               and the end record's counts in the zip64 end record, as when they overflow
  comment      deflated, with an archive comment of 65,535 bytes
  bzip2, lzma  compressed with that method"""
import os
import sys
import zipfile

NAMES = ["index.html", "index_files/notes.txt"]
METHODS = {"bzip2": zipfile.ZIP_BZIP2, "lzma": zipfile.ZIP_LZMA}
LIMITS = (zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT)


class Unseekable:
    """A stream that tells where it stands but cannot go back, as a pipe."""

    def __init__(self, out):
        self.out = out
        self.position = 0

    def write(self, data):
        self.position += len(data)
        return self.out.write(data)

    def tell(self):
        return self.position

    def flush(self):
        self.out.flush()


def write(shape, path):
    # For zip64 everywhere, every value counts as beyond the 32-bit fields.
    zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = (0, 0) if shape == "zip64" else LIMITS
    with open(path, "wb") as out:
        target = Unseekable(out) if shape == "descriptors" else out
        with zipfile.ZipFile(target, "w") as archive:
            for name in NAMES:
                with open(name, "rb") as source:
                    data = source.read()
                info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
                info.compress_type = METHODS.get(shape, zipfile.ZIP_DEFLATED)
                with archive.open(info, "w", force_zip64=shape in ("local64", "zip64")) as entry:
                    entry.write(data)
            if shape == "comment":
                archive.comment = b"c" * 65535
    if shape == "zip64":
        # The end record's fields all say "see the zip64 end record", as overflowing ones do.
        with open(path, "r+b") as archive:
            archive.seek(-22 + 8, 2)
            archive.write(b"\xff" * 12)


for shape in ["descriptors", "local64", "zip64", "comment", "bzip2", "lzma"]:
    write(shape, os.path.join(sys.argv[1], shape + ".zip"))
