#!/usr/bin/env python3
"""Tidewell's peak memory for one large note, downloaded and then uploaded, beside the note's size.

For each size (by default a 4 MB and a 60 MB note, as the Photo page files pictures at full size)
the stand-in server holds one note whose data file is a zip of that much random data. Tidewell
syncs it into a fresh home (download), then the data file is replaced by another of the same size
and marked changed as the explorer marks an edit, and Tidewell syncs again (upload); a third sync
with nothing to do gives the fixed cost of a run. The report gives each run's largest resident set
and what the transfer added to the idle run's, as a multiple of the data file's size (the bound:
about 4).

Then a zip whose one real entry is a small page but whose central directory lists that entry
millions of times (by default 3,400,000 records, about 180 MB) is synced once as an attachment and
once as a note's data file. The data file is stored (its directory is only checked); the attachment
is refused, as its directory is past the bounds a data file's has for the reader, and so costs no
more than the data file: both peaks are given beside the idle run's, as a multiple of the zip's size.

    bench/large_note_bench.py [--build build/default] [--sizes [4 60]] [--records 3400000]
"""

import argparse
import base64
import datetime
import hashlib
import io
import json
import os
import random
import sqlite3
import struct
import sys
import tempfile
import zipfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sync_bench import PASSWORD, USER, StandIn, make_home, md5_words, run_tidewell  # noqa: E402

MB = 1000 * 1000
TIME = {"datetime": "20091205T14:03:09"}


def data_file(size, seed):
    """A note's data file: a page and a picture that does not compress."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as archive:
        archive.writestr("index.html", "<html><body><img src='index_files/photo.jpg'></body></html>")
        archive.writestr("index_files/photo.jpg", random.Random(seed).randbytes(size))
    return out.getvalue()


def file_md5_words(data):
    """The database's MD5 text of a file: the digest's four little-endian words."""
    return "".join("%08x" % word for word in struct.unpack("<4I", hashlib.md5(data).digest()))


def knowledge_base(data):
    note = {
        "document_guid": "photo", "document_title": "Photo", "document_category": "/Photos/",
        "document_filename": "Photo.ouz", "document_seo": "", "document_url": "", "document_author": "",
        "document_keywords": "", "document_type": "photo", "document_owner": USER, "document_filetype": ".htm",
        "document_styleguid": "", "dt_created": TIME, "dt_modified": TIME, "dt_accessed": TIME,
        "document_iconindex": 0, "document_protected": 0, "document_readcount": 0,
        "document_attachment_count": 0, "dt_info_modified": TIME, "info_md5": "info",
        "dt_data_modified": TIME, "data_md5": file_md5_words(data), "dt_param_modified": TIME,
        "param_md5": md5_words(""), "document_tags": [], "document_params": [],
        "document_zip_data": {"base64": base64.b64encode(data).decode("ascii")}, "version": 1,
    }
    return {"users": [{"email": USER, "password": PASSWORD, "token": "token-bench", "kb_guid": "kb-bench",
                       "expried_time": {"datetime": "20301231T23:59:59"}}],
            "documents": [note]}


def edit_note(account, data):
    """The data file replaced and its row marked changed, as the explorer saves an edit."""
    with sqlite3.connect(os.path.join(account, "index.db")) as db:
        location, name = db.execute("select DOCUMENT_LOCATION, DOCUMENT_NAME from NUO_DOCUMENT").fetchone()
        path = os.path.join(account, location.strip("/"), name)
        with open(path, "wb") as stream:
            stream.write(data)
        now = datetime.datetime.now().strftime("%Y-%m-%d %H:%M:%S")
        db.execute("update NUO_DOCUMENT set DOCUMENT_DATA_MD5 = ?, DT_DATA_MODIFIED = ?, DT_MODIFIED = ?, "
                   "NUO_VERSION = -1", (file_md5_words(data), now, now))


def version_of_note(account):
    with sqlite3.connect(os.path.join(account, "index.db")) as db:
        return db.execute("select NUO_VERSION from NUO_DOCUMENT").fetchone()[0]


def measure(build, size, work):
    served, edited = data_file(size, 1), data_file(size, 2)
    data_path = os.path.join(work, "kb-%d.json" % size)
    with open(data_path, "w", encoding="utf-8") as stream:
        json.dump(knowledge_base(served), stream)
    server = StandIn(data_path)
    try:
        env, account = make_home(build, server.port, work)
        download = run_tidewell(build, env, account, 0.005)[1]
        with open(os.path.join(account, "Photos", "Photo.ouz"), "rb") as stream:
            if stream.read() != served:
                sys.exit("the downloaded data file is not the server's")
        edit_note(account, edited)
        upload = run_tidewell(build, env, account, 0.005)[1]
        if version_of_note(account) != 0:
            sys.exit("the edited note was not uploaded")
        idle = run_tidewell(build, env, account, 0.005)[1]
    finally:
        server.stop()
    return len(served), download, upload, idle


def many_records_zip(records):
    """One stored page, listed records times by the central directory."""
    name, page = b"index.html", b"<html><body>" + b"p" * 82 + b"</body></html>"
    crc = zlib.crc32(page)
    local = struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, 0, 0, 0, 0, crc, len(page), len(page), len(name), 0)
    local += name + page
    record = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 20, 20, 0, 0, 0, 0, crc, len(page), len(page),
                         len(name), 0, 0, 0, 0, 0, 0) + name
    directory = record * records
    # Past 65,535 records the count needs the zip64 end records.
    zip64_end = struct.pack("<IQHHIIQQQQ", 0x06064b50, 44, 45, 45, 0, 0, records, records, len(directory),
                            len(local))
    locator = struct.pack("<IIQI", 0x07064b50, 0, len(local) + len(directory), 1)
    end = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
    return local + directory + zip64_end + locator + end


def many_records_kb(data, as_attachment):
    """The zip as a note's data file, or as the attachment of a small note."""
    kb = knowledge_base(data_file(1000, 3) if as_attachment else data)
    if as_attachment:
        note = kb["documents"][0]
        note["document_attachment_count"] = 1
        attachment = {"attachment_guid": "listing", "attachment_document_guid": note["document_guid"],
                      "attachment_name": "listing.html", "attachment_url": "", "attachment_description": "",
                      "dt_info_modified": TIME, "dt_data_modified": TIME, "data_md5": file_md5_words(data),
                      "attachment_zip_data": {"base64": base64.b64encode(data).decode("ascii")}, "version": 2}
        attachment["info_md5"] = md5_words(note["document_guid"] + attachment["attachment_name"])
        kb["attachments"] = [attachment]
    return kb


def measure_many_records(build, records, work):
    """The zip's size, and the peaks of the run that syncs it as an attachment and as a data file, and of
    an idle run."""
    data = many_records_zip(records)
    peaks = []
    for as_attachment in (True, False):
        data_path = os.path.join(work, "records-%d.json" % as_attachment)
        with open(data_path, "w", encoding="utf-8") as stream:
            json.dump(many_records_kb(data, as_attachment), stream)
        server = StandIn(data_path)
        try:
            env, account = make_home(build, server.port, work)
            # The refused attachment fails the run, as any failed download does.
            peaks.append(run_tidewell(build, env, account, 0.005, check=not as_attachment)[1])
            if as_attachment:
                with sqlite3.connect(os.path.join(account, "index.db")) as db:
                    if db.execute("select count(*) from NUO_DOCUMENT_ATTACHMENT").fetchone()[0]:
                        sys.exit("the attachment past the bounds was stored")
            else:
                peaks.append(run_tidewell(build, env, account, 0.005)[1])
        finally:
            server.stop()
        os.remove(data_path)
    return len(data), peaks[0], peaks[1], peaks[2]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                                         "build", "default"))
    parser.add_argument("--sizes", type=float, nargs="*", default=[4, 60],
                        help="note sizes in MB (none: the listing zip alone)")
    parser.add_argument("--records", type=int, default=3400000, help="directory records of the listing zip")
    args = parser.parse_args()
    print("%-10s %12s %15s %13s %15s %22s" % ("note", "data file", "download peak", "upload peak", "idle run peak",
                                              "added / data (dl, ul)"))
    with tempfile.TemporaryDirectory(prefix="large-note-bench-") as work:
        for size in args.sizes:
            data, download, upload, idle = measure(args.build, int(size * MB), work)
            print("%-10s %9.1f MB %12.1f MB %10.1f MB %12.1f MB %14.2f, %.2f" % (
                "%g MB" % size, data / MB, download * 1024 / MB, upload * 1024 / MB, idle * 1024 / MB,
                (download - idle) * 1024 / data, (upload - idle) * 1024 / data))
        size, attachment, document, idle = measure_many_records(args.build, args.records, work)
        print("a zip of %d directory records, %.1f MB: as an attachment peak %.1f MB, as a data file %.1f MB, "
              "idle run %.1f MB; added / zip %.2f, %.2f" % (
                  args.records, size / MB, attachment * 1024 / MB, document * 1024 / MB, idle * 1024 / MB,
                  (attachment - idle) * 1024 / size, (document - idle) * 1024 / size))


if __name__ == "__main__":
    main()
