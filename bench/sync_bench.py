#!/usr/bin/env python3
"""First and later syncs from the stand-in server: Tidewell beside a bare client, with and without an explorer.

The knowledge base looks like a real one: documents of 10 KB (by default 2,000) in twenty folders,
every one with tags and params, one in five with a style and one in fifty with an attachment,
beside tag groups, tags and styles. The bare client is Python's xmlrpc.client making the calls
Tidewell makes for a first sync (login, the six lists page by page, document.getData of every
document with all its parts, attachment.getData of every attachment, logout) and storing
nothing. Tidewell runs twice per round: alone, and with the explorer's windows registered (a
stand-in, bench/report_receiver, that answers every report at once). The sides run several times,
alternating, against the same server; the report gives each side's best and median wall time, the
ratio of the medians to the bare client's (targets: at most 1.15 alone, 1.2 with the windows),
Tidewell's CPU time and its largest resident set, and the reports the windows received.

Two later syncs follow, each against an account that a first sync filled: a run when nothing has
changed, whose cost beside the lists is finding the data files that are missing (none), and the run
after "Download all data" was ticked on an account first synced without it, which fetches every data
file by GUID, beside the bare client's document.getData and attachment.getData of each (data only).

A folder's size must not change what a new document costs. A first sync of one folder of documents
is timed beside the same documents spread over 200 folders (target: at most 1.5 times), at two sizes;
and 100 new documents coming into a folder that holds many, beside the same 100 into an empty
folder of an account as large (target: at most 2 times), at two sizes.

    bench/sync_bench.py [--build build/default] [--documents 2000] [--size 10240] [--runs 3]
                        [--one-folder 2000 8000] [--into-folder 20000 80000] [--folders-only]
"""

import argparse
import base64
import hashlib
import json
import os
import random
import sqlite3
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import xmlrpc.client

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STAND_IN = os.path.join(ROOT, "sync", "tests", "stand_in_server.py")
USER, PASSWORD = "bench@example.com", "bench"
KINDS = ["deleted.getList", "tag.getGroupList", "tag.getList", "style.getList", "document.getList",
         "attachment.getList"]
COUNT_PER_PAGE = 200


TAG_GROUPS, TAGS, STYLES = 4, 40, 8


def md5_words(text):
    """The client's MD5 text: four little-endian words of the digest of the UTF-16LE text."""
    if not text:
        return ""
    digest = hashlib.md5(text.encode("utf-16-le")).digest()
    return "".join("%08x" % word for word in struct.unpack("<4I", digest))


def knowledge_base(documents, size):
    generator = random.Random(1)
    time_value = {"datetime": "20091205T14:03:09"}
    tag_groups = [{"tag_group_guid": "group-%d" % index, "tag_group_name": "Group %d" % index,
                   "tag_group_description": "", "dt_info_modified": time_value, "version": index + 1}
                  for index in range(TAG_GROUPS)]
    tags = [{"tag_guid": "tag-%02d" % index, "tag_group_guid": "group-%d" % (index % TAG_GROUPS),
             "tag_name": "Tag %d" % index, "tag_description": "", "dt_info_modified": time_value,
             "version": TAG_GROUPS + index + 1}
            for index in range(TAGS)]
    styles = [{"style_guid": "style-%d" % index, "style_name": "Style %d" % index, "style_description": "",
               "style_textcolor": "FF0000", "style_backcolor": "FFFFFF", "style_text_bold": index % 2 == 0,
               "style_flagindex": index, "dt_info_modified": time_value, "version": TAG_GROUPS + TAGS + index + 1}
              for index in range(STYLES)]
    items, attachments = [], []
    for index in range(documents):
        # Random bytes, so the data file keeps its size inside the zip.
        blob = generator.randbytes(size)
        # Param names as the client stores them (upper case), so its param MD5 is the server's.
        params = [{"param_name": "READ_COUNT", "param_value": str(index % 7)},
                  {"param_name": "SOURCE", "param_value": "bench"}]
        if index % 3 == 0:
            params.append({"param_name": "TODO", "param_value": "1"})
        has_attachment = index % 50 == 0
        items.append({
            "document_guid": "doc-%05d" % index, "document_title": "Note %d" % index,
            "document_category": "/Folder %d/" % (index % 20), "document_filename": "Note %d.ouz" % index,
            "document_seo": "", "document_url": "", "document_author": "", "document_keywords": "",
            "document_type": "note", "document_owner": USER, "document_filetype": ".htm",
            "document_styleguid": "style-%d" % (index % STYLES) if index % 5 == 0 else "",
            "dt_created": time_value, "dt_modified": time_value,
            "dt_accessed": time_value, "document_iconindex": 0, "document_protected": 0,
            "document_readcount": 0, "document_attachment_count": 1 if has_attachment else 0,
            "dt_info_modified": time_value, "info_md5": "info-%d" % index, "dt_data_modified": time_value,
            "data_md5": "data-%d" % index, "dt_param_modified": time_value,
            "param_md5": md5_words("".join(param["param_name"] + param["param_value"] for param in params)),
            "document_tags": sorted({"tag-%02d" % ((index + step * 7) % TAGS) for step in range(1 + index % 3)}),
            "document_params": params,
            "document_zip_data": {"zip": [["index.html", "<html><body>Note %d</body></html>" % index],
                                          ["index_files/data.bin", {"base64": base64.b64encode(blob).decode()}]]},
            "version": TAG_GROUPS + TAGS + STYLES + index + 1,
        })
        if has_attachment:
            attachment = {"attachment_guid": "att-%05d" % index, "attachment_document_guid": "doc-%05d" % index,
                          "attachment_name": "report %d.bin" % index, "attachment_url": "",
                          "attachment_description": "", "dt_info_modified": time_value,
                          "dt_data_modified": time_value, "data_md5": "att-data-%d" % index,
                          "attachment_zip_data": {"zip": [["report %d.bin" % index, {
                              "base64": base64.b64encode(generator.randbytes(size)).decode()}]]},
                          "version": TAG_GROUPS + TAGS + STYLES + documents + len(attachments) + 1}
            attachment["info_md5"] = md5_words(attachment["attachment_document_guid"] + attachment["attachment_name"])
            attachments.append(attachment)
    return {"users": [{"email": USER, "password": PASSWORD, "token": "token-bench", "kb_guid": "kb-bench",
                       "expried_time": {"datetime": "20301231T23:59:59"}}],
            "tag_groups": tag_groups, "tags": tags, "styles": styles, "documents": items,
            "attachments": attachments}


class StandIn:
    def __init__(self, data_file):
        env = dict(os.environ, no_proxy="127.0.0.1,localhost", NO_PROXY="127.0.0.1,localhost")
        self.process = subprocess.Popen([sys.executable, STAND_IN, "--data", data_file], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, env=env)
        self.port = int(self.process.stdout.readline())

    def command(self, **command):
        self.process.stdin.write(json.dumps(command) + "\n")
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline())

    def stop(self):
        self.command(cmd="stop")
        self.process.stdin.close()
        # A server that held a large knowledge base takes a while to go on a busy machine.
        self.process.wait(120)


def bare_login(port):
    """The accounts server, the members every call carries, and the knowledge-base server of a login."""
    accounts = xmlrpc.client.ServerProxy("http://127.0.0.1:%d/nuopad/xmlrpc" % port)
    password = "md5." + hashlib.md5(PASSWORD.encode("utf-8")).hexdigest()
    login = accounts.accounts.clientLogin({"email": USER, "password": password, "program_type": "normal",
                                           "client_type": "WM"})
    common = {"client_type": "WM", "token": login["token"], "kb_guid": login["kb_guid"]}
    kb = xmlrpc.client.ServerProxy("http://" + login["server"] + "/xmlrpc")
    return accounts, common, kb


def bare_sync(port):
    """The calls of a first full sync with "Download all data" on; nothing is stored."""
    accounts, common, kb = bare_login(port)
    fetched = 0
    for method in KINDS:
        start = 0
        while True:
            page = getattr(kb, method)(dict(common, count=COUNT_PER_PAGE, version=str(start)))
            highest = start
            for item in page:
                highest = max(highest, int(item["version"]))
                if method == "document.getList":
                    data = kb.document.getData(dict(common, document_guid=item["document_guid"], document_info=True,
                                                    document_data=True, document_param=True))
                    fetched += len(data["document_zip_data"].data)
                elif method == "attachment.getList":
                    data = kb.attachment.getData(dict(common, attachment_guid=item["attachment_guid"],
                                                      attachment_info=True, attachment_data=True))
                    fetched += len(data["attachment_zip_data"].data)
            if len(page) < COUNT_PER_PAGE:
                break
            start = highest + 1
    accounts.accounts.clientLogout(dict(common, kb_guid=""))
    return fetched


def bare_fetch_all_data(port, documents, attachments):
    """document.getData and attachment.getData of the data alone, by GUID, as after "Download all data"."""
    accounts, common, kb = bare_login(port)
    fetched = 0
    for guid in documents:
        data = kb.document.getData(dict(common, document_guid=guid, document_info=False, document_data=True,
                                        document_param=False))
        fetched += len(data["document_zip_data"].data)
    for guid in attachments:
        data = kb.attachment.getData(dict(common, attachment_guid=guid, attachment_info=False, attachment_data=True))
        fetched += len(data["attachment_zip_data"].data)
    accounts.accounts.clientLogout(dict(common, kb_guid=""))
    return fetched


def resident_peak_kb(pid):
    """VmHWM of the running process; 0 once it has gone."""
    try:
        with open("/proc/%d/status" % pid, encoding="ascii") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class Receiver:
    """The explorer's windows, registered for the account until stopped."""

    def __init__(self, build, env, account):
        self.process = subprocess.Popen([os.path.join(build, "bench", "report_receiver"), account],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
        if self.process.stdout.readline().strip() != "ready":
            sys.exit("report_receiver did not start")

    def stop(self):
        self.process.stdin.close()
        counts = json.loads(self.process.stdout.readline())
        self.process.wait(10)
        return counts


def make_home(build, port, work, download_all=True):
    """A fresh home whose accounts server is the stand-in, with the bench account set up in it."""
    home = tempfile.mkdtemp(prefix="home-", dir=work)
    shipped = os.path.join(build, "share", "nuovault", "NuoVault.ini")
    with open(shipped, encoding="utf-8") as source, open(os.path.join(home, "NuoVault.ini"), "w",
                                                         encoding="utf-8") as target:
        for line in source:
            target.write("AccountsServer=http://127.0.0.1:%d\n" % port if line.startswith("AccountsServer=") else line)
    env = dict(os.environ, NUOVAULT_HOME=home, no_proxy="127.0.0.1,localhost", NO_PROXY="127.0.0.1,localhost")
    account = os.path.join(home, "Data", USER) + "/"
    subprocess.run([os.path.join(build, "bin", "nuo_account_setup"), account, USER, "1" if download_all else "0"],
                   input=PASSWORD + "\n", text=True, env=env, check=True)
    return env, account


def run_tidewell(build, env, account, poll, check=True):
    """Runs Tidewell to its end: its resource usage and its largest resident set in KB. Exits when it fails,
    unless check is false."""
    process = subprocess.Popen([os.path.join(build, "bin", "Tidewell"), "/DatabasePath=" + account], env=env)
    # The child's own usage: the stand-in and the receiver are children too. Its largest resident
    # set is read from /proc while it runs: the one wait4 gives also counts this (large) process,
    # from which it was forked.
    peak_kb = 0
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid:
            break
        peak_kb = max(peak_kb, resident_peak_kb(process.pid))
        time.sleep(poll)
    code = os.waitstatus_to_exitcode(status)
    if code != 0 and check:
        sys.exit("Tidewell ended with exit code %d (log: %s)" % (code, os.path.join(env["NUOVAULT_HOME"],
                                                                              "NuoVault_log.txt")))
    return usage, peak_kb


def fill_account(build, env, account):
    """Syncs until the account holds everything: a run that stops at its per-run limit (50,000 objects
    of a kind) ends 1, and the next goes on from there."""
    while True:
        code = subprocess.run([os.path.join(build, "bin", "Tidewell"), "/DatabasePath=" + account], env=env).returncode
        if code == 0:
            return
        if code != 1:
            sys.exit("Tidewell ended with exit code %d (log: %s)" % (code, os.path.join(env["NUOVAULT_HOME"],
                                                                                  "NuoVault_log.txt")))


def timed_tidewell(build, env, account):
    begin = time.perf_counter()
    usage, peak_kb = run_tidewell(build, env, account, 0.02)
    return time.perf_counter() - begin, usage, peak_kb


def data_files(account):
    return sum(len([name for name in names if name.endswith(".ouz")]) for _, _, names in os.walk(account))


def later_syncs(build, port, work):
    """A run with nothing changed after a first sync, and the run after "Download all data" was ticked on
    an account first synced without it; the elapsed and CPU time of each, and the data files after it."""
    env, account = make_home(build, port, work)
    run_tidewell(build, env, account, 0.02)
    unchanged, usage, _ = timed_tidewell(build, env, account)
    env, later = make_home(build, port, work, download_all=False)
    run_tidewell(build, env, later, 0.02)
    before = data_files(later)
    with sqlite3.connect(os.path.join(later, "index.db")) as db:
        db.execute("update NUO_META set META_VALUE = '1' where META_NAME = 'SYNC' and META_KEY = 'DOWNLOADALL'")
    turned_on, turned_on_usage, _ = timed_tidewell(build, env, later)
    return {"unchanged": unchanged, "unchanged_cpu": usage.ru_utime + usage.ru_stime,
            "turned_on": turned_on, "turned_on_cpu": turned_on_usage.ru_utime + turned_on_usage.ru_stime,
            "files_before": before, "files_after": data_files(later)}


def tidewell_sync(build, port, work, with_windows):
    env, account = make_home(build, port, work)
    receiver = Receiver(build, env, account) if with_windows else None
    elapsed, usage, peak_kb = timed_tidewell(build, env, account)
    counts = receiver.stop() if receiver else {}
    files = data_files(account)
    with sqlite3.connect(os.path.join(account, "index.db")) as db:
        changed = db.execute("select count(*) from NUO_DOCUMENT where NUO_VERSION = -1").fetchone()[0]
        linked = db.execute("select count(*) from NUO_DOCUMENT_TAG").fetchone()[0]
        attached = db.execute("select count(*) from NUO_DOCUMENT_ATTACHMENT").fetchone()[0]
    if changed:
        sys.exit("Tidewell left %d documents marked as changed" % changed)
    return {"elapsed": elapsed, "cpu": usage.ru_utime + usage.ru_stime, "max_rss_kb": peak_kb,
            "files": files, "tag_links": linked, "attachments": attached, "reports": counts}


ONE_FOLDER, SPREAD_FOLDERS, NEW_DOCUMENTS = "/One Folder/", 200, 100


def plain_documents(count, folder_of, first, size=1024):
    """Documents with a small data file each; folder_of gives the location of the index-th."""
    generator = random.Random(first)
    time_value = {"datetime": "20091205T14:03:09"}
    items = []
    for index in range(first, first + count):
        items.append({
            "document_guid": "plain-%06d" % index, "document_title": "Note %d" % index,
            "document_category": folder_of(index), "document_filename": "Note %d.ouz" % index,
            "document_seo": "", "document_url": "", "document_author": "", "document_keywords": "",
            "document_type": "note", "document_owner": USER, "document_filetype": ".htm", "document_styleguid": "",
            "dt_created": time_value, "dt_modified": time_value, "dt_accessed": time_value,
            "document_iconindex": 0, "document_protected": 0, "document_readcount": 0,
            "document_attachment_count": 0, "dt_info_modified": time_value, "info_md5": "info-%d" % index,
            "dt_data_modified": time_value, "data_md5": "data-%d" % index, "dt_param_modified": time_value,
            "param_md5": md5_words(""), "document_tags": [], "document_params": [],
            "document_zip_data": {"zip": [["index.html", "<html><body>Note %d</body></html>" % index],
                                          ["index_files/data.bin",
                                           {"base64": base64.b64encode(generator.randbytes(size)).decode()}]]},
            "version": index + 1,
        })
    return items


def plain_kb(documents):
    return {"users": [{"email": USER, "password": PASSWORD, "token": "token-bench", "kb_guid": "kb-bench",
                       "expried_time": {"datetime": "20301231T23:59:59"}}], "documents": documents}


def serve(work, name, kb):
    path = os.path.join(work, name)
    with open(path, "w", encoding="utf-8") as stream:
        json.dump(kb, stream)
    return StandIn(path)


def one_folder_sync(build, work, count, spread, runs):
    """The median time of a first sync of the documents, in one folder or spread over many."""
    folder_of = (lambda index: "/Folder %d/" % (index % SPREAD_FOLDERS)) if spread else (lambda index: ONE_FOLDER)
    server = serve(work, "one-folder.json", plain_kb(plain_documents(count, folder_of, 0)))
    try:
        times = []
        for _ in range(runs):
            env, account = make_home(build, server.port, work)
            times.append(timed_tidewell(build, env, account)[0])
            if data_files(account) != count:
                sys.exit("Tidewell stored %d data files of %d" % (data_files(account), count))
    finally:
        server.stop()
    return statistics.median(times)


def into_folder_sync(build, work, count, into_full, runs):
    """The median time of a sync that brings new documents into ONE_FOLDER of an account that a
    first sync (without data) filled with count documents, there or in another folder."""
    stored = plain_documents(count, lambda index: ONE_FOLDER if into_full else "/Elsewhere/", 0, 16)
    server = serve(work, "into-folder.json", plain_kb(stored))
    try:
        env, account = make_home(build, server.port, work, download_all=False)
        fill_account(build, env, account)
        times = []
        for run in range(runs):
            server.command(cmd="add", kind="documents",
                           items=plain_documents(NEW_DOCUMENTS, lambda index: ONE_FOLDER,
                                                 count + run * NEW_DOCUMENTS, 16))
            times.append(timed_tidewell(build, env, account)[0])
        with sqlite3.connect(os.path.join(account, "index.db")) as db:
            stored_rows = db.execute("select count(*) from NUO_DOCUMENT").fetchone()[0]
        if stored_rows != count + runs * NEW_DOCUMENTS:
            sys.exit("Tidewell stored %d documents of %d" % (stored_rows, count + runs * NEW_DOCUMENTS))
    finally:
        server.stop()
    return statistics.median(times)


def folder_shapes(args, work):
    for count in args.one_folder:
        one = one_folder_sync(args.build, work, count, False, args.runs)
        spread = one_folder_sync(args.build, work, count, True, args.runs)
        print("first sync of %d documents: one folder median %.2f s, over %d folders %.2f s, ratio %.2f "
              "(target: at most 1.5)" % (count, one, SPREAD_FOLDERS, spread, one / spread))
    for count in args.into_folder:
        full = into_folder_sync(args.build, work, count, True, args.runs)
        empty = into_folder_sync(args.build, work, count, False, args.runs)
        print("%d new documents: into a folder of %d median %.2f s, into an empty folder %.2f s, ratio %.2f "
              "(target: at most 2)" % (NEW_DOCUMENTS, count, full, empty, full / empty))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    parser.add_argument("--documents", type=int, default=2000)
    parser.add_argument("--size", type=int, default=10240)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--one-folder", type=int, nargs="*", default=[2000, 8000],
                        help="documents of a first sync into one folder")
    parser.add_argument("--into-folder", type=int, nargs="*", default=[20000, 80000],
                        help="documents already in the folder new ones come into")
    parser.add_argument("--folders-only", action="store_true", help="only the folder shapes")
    args = parser.parse_args()

    if args.folders_only:
        with tempfile.TemporaryDirectory(prefix="sync-bench-") as work:
            folder_shapes(args, work)
        return

    with tempfile.TemporaryDirectory(prefix="sync-bench-") as work:
        data_file = os.path.join(work, "kb.json")
        kb = knowledge_base(args.documents, args.size)
        with open(data_file, "w", encoding="utf-8") as stream:
            json.dump(kb, stream)
        expected_links = sum(len(item["document_tags"]) for item in kb["documents"])
        expected_attachments = len(kb["attachments"])
        document_guids = [item["document_guid"] for item in kb["documents"]]
        attachment_guids = [item["attachment_guid"] for item in kb["attachments"]]
        del kb
        server = StandIn(data_file)
        try:
            bare, bare_cpu, alone, windowed = [], [], [], []
            for _ in range(args.runs):
                begin, begin_cpu = time.perf_counter(), time.process_time()
                fetched = bare_sync(server.port)
                bare.append(time.perf_counter() - begin)
                bare_cpu.append(time.process_time() - begin_cpu)
                for runs, with_windows in ((alone, False), (windowed, True)):
                    run = tidewell_sync(args.build, server.port, work, with_windows)
                    if (run["files"], run["tag_links"], run["attachments"]) != (
                            args.documents, expected_links, expected_attachments):
                        sys.exit("Tidewell stored %d data files, %d tag links, %d attachments" % (
                            run["files"], run["tag_links"], run["attachments"]))
                    runs.append(run)
            bare_data, later = [], []
            for _ in range(args.runs):
                begin = time.perf_counter()
                fetched_data = bare_fetch_all_data(server.port, document_guids, attachment_guids)
                bare_data.append(time.perf_counter() - begin)
                later.append(later_syncs(args.build, server.port, work))
        finally:
            server.stop()

    print("documents: %d of %d bytes, %d tag links, %d attachments (%d bytes of zips fetched by the bare client)"
          % (args.documents, args.size, expected_links, expected_attachments, fetched))
    print("bare xmlrpc.client:       best %.2f s, median %.2f s; CPU median %.2f s"
          % (min(bare), statistics.median(bare), statistics.median(bare_cpu)))
    for name, runs, target in (("Tidewell", alone, 1.15), ("Tidewell, explorer open", windowed, 1.2)):
        times = [run["elapsed"] for run in runs]
        ratio = statistics.median(times) / statistics.median(bare)
        print("%-25s best %.2f s, median %.2f s, ratio %.2f (target: at most %.2f); CPU median %.2f s, "
              "max RSS %d KB" % (name + ":", min(times), statistics.median(times), ratio, target,
                                 statistics.median(run["cpu"] for run in runs),
                                 max(run["max_rss_kb"] for run in runs)))
    print("reports received per window (last run): %s" % json.dumps(windowed[-1]["reports"], sort_keys=True))
    print("later run, nothing changed: median %.2f s, CPU median %.2f s"
          % (statistics.median(run["unchanged"] for run in later),
             statistics.median(run["unchanged_cpu"] for run in later)))
    print("bare data of every object by GUID: median %.2f s (%d bytes)" % (statistics.median(bare_data), fetched_data))
    print("later run, \"Download all data\" ticked: median %.2f s, ratio %.2f, CPU median %.2f s; data files %d before, "
          "%d after" % (statistics.median(run["turned_on"] for run in later),
                        statistics.median(run["turned_on"] for run in later) / statistics.median(bare_data),
                        statistics.median(run["turned_on_cpu"] for run in later),
                        later[-1]["files_before"], later[-1]["files_after"]))
    with tempfile.TemporaryDirectory(prefix="sync-bench-") as work:
        folder_shapes(args, work)


if __name__ == "__main__":
    main()
