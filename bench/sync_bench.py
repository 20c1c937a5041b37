#!/usr/bin/env python3
"""Full sync of 2,000 documents of 10 KB from the stand-in server: Tidewell beside a bare client.

The bare client is Python's xmlrpc.client making the calls Tidewell makes for a first sync (login,
the six lists page by page, document.getData of every document with all its parts, logout) and
storing nothing. Each side runs several times, alternating, against the same server; the report
gives each side's best and median wall time and the ratio of the medians (target: at most 1.2).
Tidewell's own CPU time is shown beside its wall time: the rest is spent waiting for the server,
which both sides do alike.

    bench/sync_bench.py [--build build/default] [--documents 2000] [--size 10240] [--runs 3]
"""

import argparse
import base64
import hashlib
import json
import os
import random
import resource
import statistics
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


def knowledge_base(documents, size):
    generator = random.Random(1)
    items = []
    for index in range(documents):
        # Random bytes, so the data file keeps its size inside the zip.
        blob = bytes(generator.getrandbits(8) for _ in range(size))
        time_value = {"datetime": "20091205T14:03:09"}
        items.append({
            "document_guid": "doc-%05d" % index, "document_title": "Note %d" % index,
            "document_category": "/Folder %d/" % (index % 20), "document_filename": "Note %d.ouz" % index,
            "document_seo": "", "document_url": "", "document_author": "", "document_keywords": "",
            "document_type": "note", "document_owner": USER, "document_filetype": ".htm",
            "document_styleguid": "", "dt_created": time_value, "dt_modified": time_value,
            "dt_accessed": time_value, "document_iconindex": 0, "document_protected": 0,
            "document_readcount": 0, "document_attachment_count": 0, "dt_info_modified": time_value,
            "info_md5": "info-%d" % index, "dt_data_modified": time_value, "data_md5": "data-%d" % index,
            "dt_param_modified": time_value, "param_md5": "", "document_tags": [], "document_params": [],
            "document_zip_data": {"zip": [["index.html", "<html><body>Note %d</body></html>" % index],
                                          ["index_files/data.bin", {"base64": base64.b64encode(blob).decode()}]]},
            "version": index + 1,
        })
    return {"users": [{"email": USER, "password": PASSWORD, "token": "token-bench", "kb_guid": "kb-bench",
                       "expried_time": {"datetime": "20301231T23:59:59"}}],
            "documents": items}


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
        self.process.wait(10)


def bare_sync(port):
    """The calls of a first full sync with "Download all data" on; nothing is stored."""
    accounts = xmlrpc.client.ServerProxy("http://127.0.0.1:%d/nuopad/xmlrpc" % port)
    password = "md5." + hashlib.md5(PASSWORD.encode("utf-8")).hexdigest()
    login = accounts.accounts.clientLogin({"email": USER, "password": password, "program_type": "normal",
                                           "client_type": "WM"})
    common = {"client_type": "WM", "token": login["token"], "kb_guid": login["kb_guid"]}
    kb = xmlrpc.client.ServerProxy("http://" + login["server"] + "/xmlrpc")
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
            if len(page) < COUNT_PER_PAGE:
                break
            start = highest + 1
    accounts.accounts.clientLogout(dict(common, kb_guid=""))
    return fetched


def tidewell_sync(build, port, work):
    home = tempfile.mkdtemp(prefix="home-", dir=work)
    shipped = os.path.join(build, "share", "nuovault", "NuoVault.ini")
    with open(shipped, encoding="utf-8") as source, open(os.path.join(home, "NuoVault.ini"), "w",
                                                         encoding="utf-8") as target:
        for line in source:
            target.write("AccountsServer=127.0.0.1:%d\n" % port if line.startswith("AccountsServer=") else line)
    env = dict(os.environ, NUOVAULT_HOME=home, no_proxy="127.0.0.1,localhost", NO_PROXY="127.0.0.1,localhost")
    account = os.path.join(home, "Data", USER) + "/"
    subprocess.run([os.path.join(build, "bin", "nuo_account_setup"), account, USER, "1"], input=PASSWORD + "\n",
                   text=True, env=env, check=True)
    # The CPU time of the finished child alone: the stand-in, the other child, is still running.
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    begin = time.perf_counter()
    code = subprocess.run([os.path.join(build, "bin", "Tidewell"), "/DatabasePath=" + account], env=env).returncode
    elapsed = time.perf_counter() - begin
    now = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = now.ru_utime - used.ru_utime + now.ru_stime - used.ru_stime
    if code != 0:
        sys.exit("Tidewell ended with exit code %d (log: %s)" % (code, os.path.join(home, "NuoVault_log.txt")))
    files = sum(len([name for name in names if name.endswith(".ouz")]) for _, _, names in os.walk(account))
    return elapsed, cpu, files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    parser.add_argument("--documents", type=int, default=2000)
    parser.add_argument("--size", type=int, default=10240)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="sync-bench-") as work:
        data_file = os.path.join(work, "kb.json")
        with open(data_file, "w", encoding="utf-8") as stream:
            json.dump(knowledge_base(args.documents, args.size), stream)
        server = StandIn(data_file)
        try:
            bare, tidewell, tidewell_cpu = [], [], []
            for _ in range(args.runs):
                begin = time.perf_counter()
                fetched = bare_sync(server.port)
                bare.append(time.perf_counter() - begin)
                elapsed, cpu, files = tidewell_sync(args.build, server.port, work)
                tidewell.append(elapsed)
                tidewell_cpu.append(cpu)
                if files != args.documents:
                    sys.exit("Tidewell wrote %d data files of %d" % (files, args.documents))
        finally:
            server.stop()

    print("documents: %d of %d bytes (%d bytes of data files fetched by the bare client)"
          % (args.documents, args.size, fetched))
    print("bare xmlrpc.client: best %.2f s, median %.2f s" % (min(bare), statistics.median(bare)))
    print("Tidewell:           best %.2f s, median %.2f s (CPU time, user and system: median %.2f s)"
          % (min(tidewell), statistics.median(tidewell), statistics.median(tidewell_cpu)))
    ratio = statistics.median(tidewell) / statistics.median(bare)
    print("ratio (medians):    %.2f (target: at most 1.20)" % ratio)


if __name__ == "__main__":
    main()
