#!/usr/bin/env python3
"""Stand-in for the accounts server and the knowledge-base server, for tests and demos.

Serves XML-RPC on 127.0.0.1 with an ephemeral port (printed as the first line on stdout) and
speaks the methods, members, faults and paging the sync program relies on. Only Python's standard
library is used, so it is also an independent referee for the client's wire format.

    stand_in_server.py [--data FILE] [--keep-running] [--tls CERT KEY]

With --tls it speaks https, showing the certificate CERT (its key in KEY; both PEM files).

FILE is a knowledge base as JSON (.json) or as a Python literal (any other name). The top level
is a dict:

    users        list of {email, password (plain), token, kb_guid, displayname, language,
                 expried_time, server, signed_in}; token and kb_guid are made up when missing (the
                 kb_guid from the e-mail address, so a user's base keeps its GUID on every start),
                 server defaults to "127.0.0.1:<port>/kb" ("{port}" in a given server is filled
                 in), and a user with signed_in true has a session from the start, as when another
                 stand-in plays the accounts server that took the login
    deleted, tag_groups, tags, styles, documents, attachments
                 lists of objects, each a dict of the members the server sends for it (see
                 LIST_MEMBERS and INFO_MEMBERS below), with an integer "version"

Tagged values stand for the XML-RPC types JSON lacks: {"datetime": "20091205T14:03:09"},
{"base64": "..."}, {"int": 5} (an int where a string would be sent, e.g. a version), and
{"zip": [[entry name, text or {"base64": ...}], ...]} (a zip archive built at load time).
Bytes in a Python data file are sent as base64 too. {"base64_text": "..."} is sent as it stands
inside <base64>, valid Base64 or not, as a broken server would.

Control: one JSON object per line on stdin, one JSON answer per line on stdout.
    {"cmd": "inject", "method": NAME or "*", "call": N, "times": T, "guid": G, "reply": {...}}
        the N-th call of the method from now on (default 1) gets the reply, T times in a row
        (default 1; 0 for ever); with "guid", only calls for that object count (a member of the
        call's struct whose name ends in "_guid" holds G). The reply is one of
          {"fault": [code, text]}
          {"status": 500, "content_type": "text/html", "body": "...", "body_base64": "..."}
          {"oversize_chars": N}   a well-formed methodResponse of exactly N characters
          {"echo": true}          a proxy's error page that shows the request it received:
                                  request line, headers and body, HTML-escaped
          {"truncate_to": N}      the real reply cut to N bytes (Content-Length says N)
          {"drop_tail": N}        the real reply without its last N bytes
          {"cut_after": N}        the real reply's Content-Length, but the connection closes
                                  after N bytes
          {"endless": true}       (deleted.getList) a full page of made-up deletions of tag
                                  groups nobody has, from the version asked for on, so the list
                                  never ends
          {"stall": S}            nothing at all for S seconds, then the real reply, as a server
                                  that hangs
          {"trickle": [N, S]}     the real reply N bytes at a time, S seconds apart
          {"drop": "reset"}       no reply: the connection is reset ("close": closed in order)
          {"die": true}           no reply: the whole server ends at once, as one that is killed;
                                  its connections close and new ones are refused
          {"members": {...}}      the real reply with these members of its struct replaced or
                                  added (tagged values), or left out (null), as a server that
                                  mixes up or damages its replies
          {"hold": NAME}          the real reply, held back until {"cmd": "release"} names NAME
                                  (or for HOLD_LIMIT seconds), as a server slow to answer while
                                  a test changes something meanwhile
        and may add "content_type" (for the real reply too; null sends none), "headers": [[name, value], ...]
        and "no_content_length": true. {"write_file": [path, base64]} alone (or beside the
        others) replaces the file at path with the bytes before the call is answered, written
        beside it and renamed over it, as another program changes a registry value while the
        client waits for the reply.
    {"cmd": "requests"}   every request received: path, request_line, headers (in order, as
                          sent), body_base64, method and params (as JSON, tagged as above)
    {"cmd": "clear"}      forget requests and pending injections
    {"cmd": "load", "path": FILE} or {"cmd": "load", "data": {...}}
    {"cmd": "kb"}         the knowledge base as it is now (after uploads)
    {"cmd": "add", "kind": KIND, "items": [...]}
                          objects of a kind (a key of LIST_MEMBERS) changed on the server: each
                          replaces the object with its GUID or is appended; sessions stay
    {"cmd": "wait_held", "name": NAME, "timeout": S}
                          answers {"held": true} once a reply is held under NAME, or
                          {"held": false} after S seconds (default 30)
    {"cmd": "release", "name": NAME}
                          sends the replies held under NAME, and those held later at once
    {"cmd": "stop"}
End of input stops the server too, unless --keep-running is given.
"""

import argparse
import ast
import base64
import hashlib
import html
import io
import json
import os
import socket
import ssl
import struct
import sys
import threading
import time
import uuid
import xmlrpc.client
import zipfile
from http.server import ThreadingHTTPServer
from xmlrpc.client import Binary, DateTime, Fault
from xmlrpc.server import SimpleXMLRPCDispatcher, SimpleXMLRPCRequestHandler

ACCOUNTS_PATH = "/nuopad/xmlrpc"
KB_PATH = "/kb"

# Members of the elements of each paged list, in the order they are sent.
LIST_MEMBERS = {
    "deleted": ["deleted_guid", "guid_type", "dt_deleted", "version"],
    "tag_groups": ["tag_group_guid", "tag_group_name", "tag_group_description", "dt_info_modified", "version"],
    "tags": ["tag_guid", "tag_group_guid", "tag_name", "tag_description", "dt_info_modified", "version"],
    "styles": ["style_guid", "style_name", "style_description", "style_textcolor", "style_backcolor",
               "style_text_bold", "style_flagindex", "dt_info_modified", "version"],
    "documents": ["document_guid", "document_title", "dt_info_modified", "info_md5", "dt_data_modified",
                  "data_md5", "dt_param_modified", "param_md5", "version"],
    "attachments": ["attachment_guid", "attachment_document_guid", "attachment_name", "attachment_url",
                    "attachment_description", "dt_info_modified", "info_md5", "dt_data_modified", "data_md5",
                    "version"],
}

LIST_METHODS = {
    "deleted.getList": "deleted",
    "tag.getGroupList": "tag_groups",
    "tag.getList": "tags",
    "style.getList": "styles",
    "document.getList": "documents",
    "attachment.getList": "attachments",
}

GUID_MEMBERS = {
    "deleted": "deleted_guid",
    "tag_groups": "tag_group_guid",
    "tags": "tag_guid",
    "styles": "style_guid",
    "documents": "document_guid",
    "attachments": "attachment_guid",
}

# Members of document.getData's info part, and their XML-RPC types as an upload must send them.
DOCUMENT_INFO_TYPES = [
    ("document_title", str), ("document_category", str), ("document_filename", str), ("document_seo", str),
    ("document_url", str), ("document_author", str), ("document_keywords", str), ("document_type", str),
    ("document_owner", str), ("document_filetype", str), ("document_styleguid", str),
    ("dt_created", DateTime), ("dt_modified", DateTime), ("dt_accessed", DateTime),
    ("document_iconindex", int), ("document_protected", int), ("document_readcount", int),
    ("document_attachment_count", int), ("dt_info_modified", DateTime), ("info_md5", str),
    ("dt_data_modified", DateTime), ("data_md5", str), ("dt_param_modified", DateTime), ("param_md5", str),
    ("document_tags", list),
]
DOCUMENT_INFO_MEMBERS = [name for name, _ in DOCUMENT_INFO_TYPES]
ATTACHMENT_INFO_MEMBERS = ["attachment_document_guid", "attachment_name", "attachment_url",
                           "attachment_description", "dt_info_modified", "info_md5", "dt_data_modified",
                           "data_md5"]

# The longest a reply is held: a test that never releases it cannot keep a thread here for ever.
HOLD_LIMIT = 120

FAULT_LOGIN = 301
FAULT_TOKEN = 302
FAULT_MEMBER = 400
FAULT_NOT_FOUND = 404


def _escape_text(text):
    # A bare CR would come back as LF after the reader's line-end normalisation; send it as a
    # character reference so texts arrive unchanged.
    return xmlrpc.client.escape(text).replace("\r", "&#13;")


def _dump_unicode(self, value, write, escape=None):
    write("<value><string>")
    write(_escape_text(value))
    write("</string></value>\n")


xmlrpc.client.Marshaller.dispatch[str] = _dump_unicode


class Base64Text(str):
    """Text sent as it stands inside <base64>, whether it is valid Base64 or not."""


def _dump_base64_text(self, value, write, escape=None):
    write("<value><base64>")
    write(_escape_text(value))
    write("</base64></value>\n")


xmlrpc.client.Marshaller.dispatch[Base64Text] = _dump_base64_text


# ---- data file values ----

def make_zip(entries):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, value in entries:
            # A fixed time stamp: the same entries give the same bytes whenever they are served,
            # so tests can compare a stored data file with what the server sends later.
            archive.writestr(zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0)),
                             decode_value(value) if isinstance(value, dict) else
                             (value if isinstance(value, bytes) else value.encode("utf-8")),
                             compress_type=zipfile.ZIP_DEFLATED)
    return out.getvalue()


def decode_value(value):
    """Turns a tagged data-file value into what is sent on the wire (bytes for binary data)."""
    if isinstance(value, dict):
        if set(value) == {"datetime"}:
            return DateTime(value["datetime"])
        if set(value) == {"base64"}:
            return base64.b64decode(value["base64"])
        if set(value) == {"base64_text"}:
            return Base64Text(value["base64_text"])
        if set(value) == {"zip"}:
            return make_zip(value["zip"])
        if set(value) == {"int"}:
            return IntOnWire(value["int"])
        return {key: decode_value(item) for key, item in value.items()}
    if isinstance(value, list):
        return [decode_value(item) for item in value]
    return value


class IntOnWire(int):
    """An int that is sent as an int where the server would otherwise send a string."""


def to_wire(value):
    if isinstance(value, bytes):
        return Binary(value)
    if isinstance(value, dict):
        return {key: to_wire(item) for key, item in value.items()}
    if isinstance(value, list):
        return [to_wire(item) for item in value]
    if isinstance(value, IntOnWire):
        return int(value)
    return value


def to_json(value):
    """Turns a received XML-RPC value into JSON, tagging what JSON lacks."""
    if isinstance(value, Base64Text):
        return {"base64_text": str(value)}
    if isinstance(value, Binary):
        return {"base64": base64.b64encode(value.data).decode("ascii")}
    if isinstance(value, bytes):
        return {"base64": base64.b64encode(value).decode("ascii")}
    if isinstance(value, DateTime):
        return {"datetime": value.value}
    if isinstance(value, dict):
        return {key: to_json(item) for key, item in value.items()}
    if isinstance(value, (list, tuple)):
        return [to_json(item) for item in value]
    if isinstance(value, IntOnWire):
        return {"int": int(value)}
    return value


def load_data_file(path):
    with open(path, encoding="utf-8") as stream:
        text = stream.read()
    return json.loads(text) if path.endswith(".json") else ast.literal_eval(text)


# ---- the knowledge base and its methods ----

class KnowledgeBase:
    def __init__(self, data, port):
        data = decode_value(data or {})
        self.port = port
        self.kinds = {kind: list(data.get(kind, [])) for kind in LIST_MEMBERS}
        self.users = []
        for user in data.get("users", []):
            user = dict(user)
            user.setdefault("token", "token-" + uuid.uuid4().hex)
            user.setdefault("kb_guid", str(uuid.uuid5(uuid.NAMESPACE_URL, "kb:" + user["email"].lower())))
            user.setdefault("displayname", user["email"])
            user.setdefault("language", "en")
            user.setdefault("expried_time", DateTime("20301231T23:59:59"))
            user["server"] = user.get("server", "127.0.0.1:{port}" + KB_PATH).replace("{port}", str(port))
            self.users.append(user)
        self.sessions = {user["token"]: user for user in self.users if user.get("signed_in")}

    def as_json(self):
        return to_json(to_wire(dict(self.kinds, users=self.users)))

    def highest_version(self):
        return max([int(item.get("version", 0)) for items in self.kinds.values() for item in items] + [0])

    def find(self, kind, guid):
        key = GUID_MEMBERS[kind]
        return next((item for item in self.kinds[kind] if item.get(key) == guid), None)

    def add(self, kind, items):
        key = GUID_MEMBERS[kind]
        for item in decode_value(items):
            self.kinds[kind] = [stored for stored in self.kinds[kind] if stored.get(key) != item.get(key)]
            self.kinds[kind].append(item)


def require(params, name, kind):
    if name not in params:
        raise Fault(FAULT_MEMBER, "Missing member: " + name)
    value = params[name]
    # bool is an int in Python; the wire types are told apart here.
    if kind is int and (type(value) is not int):
        raise Fault(FAULT_MEMBER, "Member %s is not an int" % name)
    if kind is not int and not isinstance(value, kind):
        raise Fault(FAULT_MEMBER, "Member %s is not of type %s" % (name, kind.__name__))
    return value


def pick(item, names):
    return {name: item[name] for name in names if name in item}


def sent_version(item):
    version = item.get("version", 0)
    return version if isinstance(version, IntOnWire) else str(version)


class Methods:
    """The server's methods; each takes the one struct parameter every request carries."""

    def __init__(self, state):
        self.state = state

    def kb(self):
        return self.state.kb

    def check_session(self, params):
        if require(params, "client_type", str) != "WM":
            raise Fault(FAULT_MEMBER, "Unknown client type")
        token = require(params, "token", str)
        kb_guid = require(params, "kb_guid", str)
        user = self.kb().sessions.get(token)
        if user is None:
            raise Fault(FAULT_TOKEN, "Invalid token")
        if kb_guid != user["kb_guid"]:
            raise Fault(FAULT_TOKEN, "Invalid kb_guid")

    # accounts
    def client_login(self, params):
        email = require(params, "email", str)
        password = require(params, "password", str)
        require(params, "program_type", str)
        if require(params, "client_type", str) != "WM":
            raise Fault(FAULT_MEMBER, "Unknown client type")
        for user in self.kb().users:
            expected = "md5." + hashlib.md5(user["password"].encode("utf-8")).hexdigest()
            if user["email"].lower() == email.lower() and password == expected:
                self.kb().sessions[user["token"]] = user
                return {
                    "token": user["token"],
                    "expried_time": user["expried_time"],
                    "server": user["server"],
                    "kb_guid": user["kb_guid"],
                    "user": {"email": user["email"], "displayname": user["displayname"],
                             "language": user["language"]},
                }
        raise Fault(FAULT_LOGIN, "Invalid user name or password")

    def client_logout(self, params):
        if require(params, "client_type", str) != "WM":
            raise Fault(FAULT_MEMBER, "Unknown client type")
        require(params, "kb_guid", str)
        self.kb().sessions.pop(require(params, "token", str), None)
        return True

    # knowledge base
    def get_list(self, kind, params):
        self.check_session(params)
        count = require(params, "count", int)
        version_text = require(params, "version", str)
        try:
            version = int(version_text)
        except ValueError:
            raise Fault(FAULT_MEMBER, "Member version is not a number: " + version_text)
        items = sorted((item for item in self.kb().kinds[kind] if int(item.get("version", 0)) >= version),
                       key=lambda item: int(item.get("version", 0)))
        return [self.list_element(kind, item) for item in items[:max(count, 0)]]

    def list_element(self, kind, item):
        element = pick(item, LIST_MEMBERS[kind])
        element["version"] = sent_version(item)
        return element

    def download_list(self, params):
        self.check_session(params)
        guids = require(params, "document_guids", list)
        found = (self.kb().find("documents", guid) for guid in guids)
        return [self.list_element("documents", item) for item in found if item is not None]

    def document_get_data(self, params):
        self.check_session(params)
        guid = require(params, "document_guid", str)
        parts = [require(params, name, bool) for name in ("document_info", "document_data", "document_param")]
        item = self.kb().find("documents", guid)
        if item is None:
            raise Fault(FAULT_NOT_FOUND, "No such document: " + guid)
        reply = {"document_guid": guid, "version": sent_version(item), "document_info": parts[0],
                 "document_data": parts[1], "document_param": parts[2]}
        if parts[0]:
            reply.update(pick(item, DOCUMENT_INFO_MEMBERS + ["document_readcount"]))
        if parts[1]:
            reply.update(pick(item, ["document_zip_data"]))
        if parts[2]:
            reply["document_params"] = item.get("document_params", [])
        return reply

    def attachment_get_data(self, params):
        self.check_session(params)
        guid = require(params, "attachment_guid", str)
        info = require(params, "attachment_info", bool)
        data = require(params, "attachment_data", bool)
        item = self.kb().find("attachments", guid)
        if item is None:
            raise Fault(FAULT_NOT_FOUND, "No such attachment: " + guid)
        reply = {"attachment_guid": guid, "version": sent_version(item)}
        if info:
            reply.update(pick(item, ATTACHMENT_INFO_MEMBERS))
        if data:
            reply.update(pick(item, ["attachment_zip_data"]))
        return reply

    def document_post_data(self, params):
        self.check_session(params)
        document = require(params, "document", dict)
        guid = require(document, "document_guid", str)
        parts = [require(document, name, bool) for name in ("document_info", "document_data", "document_param")]
        stored = {"document_guid": guid}
        if parts[0]:
            for name, kind in DOCUMENT_INFO_TYPES:
                stored[name] = require(document, name, kind)
            if not all(isinstance(tag, str) for tag in stored["document_tags"]):
                raise Fault(FAULT_MEMBER, "Member document_tags holds a value that is not a string")
        if parts[1]:
            stored["dt_data_modified"] = require(document, "dt_data_modified", DateTime)
            stored["data_md5"] = require(document, "data_md5", str)
            stored["document_zip_data"] = require(document, "document_zip_data", Binary).data
        if parts[2]:
            stored["dt_param_modified"] = require(document, "dt_param_modified", DateTime)
            stored["param_md5"] = require(document, "param_md5", str)
            document_params = require(document, "document_params", list)
            for param in document_params:
                if not isinstance(param, dict):
                    raise Fault(FAULT_MEMBER, "Member document_params holds a value that is not a struct")
                require(param, "param_name", str)
                require(param, "param_value", str)
            stored["document_params"] = document_params
        kb = self.kb()
        stored["version"] = kb.highest_version() + 1
        existing = kb.find("documents", guid)
        if existing is None:
            kb.kinds["documents"].append(stored)
        else:
            existing.update(stored)
        return {"version": str(stored["version"])}


# ---- HTTP ----

class Injection:
    def __init__(self, order):
        self.method = order.get("method", "*")
        self.call = int(order.get("call", 1))
        self.times = int(order.get("times", 1))
        self.reply = order.get("reply", {})
        self.guid = order.get("guid")
        self.seen = 0

    def matches(self, method, params):
        """Counts a call of the method; true when this call gets the injected reply."""
        if self.method != "*" and self.method != method:
            return False
        if self.guid is not None:
            members = params[0] if params and isinstance(params[0], dict) else {}
            if not any(name.endswith("_guid") and value == self.guid for name, value in members.items()):
                return False
        self.seen += 1
        if self.seen < self.call:
            return False
        if self.times > 0 and self.seen >= self.call + self.times - 1:
            self.times = -1
        return True

    def used_up(self):
        return self.times == -1


class Hold:
    """Replies held back under one name: the test learns when one arrives and lets them go."""

    def __init__(self):
        self.arrived = threading.Event()
        self.released = threading.Event()

    def wait(self):
        self.arrived.set()
        self.released.wait(HOLD_LIMIT)


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.kb = KnowledgeBase({}, 0)
        self.requests = []
        self.injections = []
        # Apart from the lock above: a reply is held, and waited for, outside it.
        self.holds_lock = threading.Lock()
        self.holds = {}

    def hold(self, name):
        with self.holds_lock:
            return self.holds.setdefault(name, Hold())

    def release_all(self):
        with self.holds_lock:
            for hold in self.holds.values():
                hold.released.set()
            self.holds = {}

    def take_injection(self, method, params):
        reply = None
        for injection in self.injections:
            if injection.matches(method, params) and reply is None:
                reply = injection.reply
        self.injections = [item for item in self.injections if not item.used_up()]
        return reply


class Dispatcher(SimpleXMLRPCDispatcher):
    def __init__(self, state):
        super().__init__(allow_none=False, encoding="utf-8")
        methods = Methods(state)
        self.register_function(methods.client_login, "accounts.clientLogin")
        self.register_function(methods.client_logout, "accounts.clientLogout")
        for method, kind in LIST_METHODS.items():
            self.register_function(lambda params, kind=kind: methods.get_list(kind, params), method)
        self.register_function(methods.download_list, "document.downloadList")
        self.register_function(methods.document_get_data, "document.getData")
        self.register_function(methods.attachment_get_data, "attachment.getData")
        self.register_function(methods.document_post_data, "document.postData")

    def _dispatch(self, method, params):
        if len(params) != 1 or not isinstance(params[0], dict):
            raise Fault(FAULT_MEMBER, "Expected exactly one struct parameter")
        return to_wire(super()._dispatch(method, params))

    def reply_with_members(self, method, params, members):
        """The real reply to the call, with members of its struct replaced or added."""
        try:
            result = self._dispatch(method, params)
            for name, value in members.items():
                if value is None:
                    result.pop(name, None)
                else:
                    result[name] = to_wire(decode_value(value))
            response = (result,)
        except Fault as fault:
            response = fault
        return xmlrpc.client.dumps(response, methodresponse=True, encoding="utf-8").encode("utf-8")


def replace_file(path, data_base64):
    temporary = path + ".stand-in"
    with open(temporary, "wb") as stream:
        stream.write(base64.b64decode(data_base64))
    os.replace(temporary, path)


def endless_deletions(params):
    count = params[0]["count"]
    start = int(params[0]["version"])
    page = [{"deleted_guid": "endless-%d" % version, "guid_type": "tag_group",
             "dt_deleted": DateTime("20091205T14:03:09"), "version": str(version)}
            for version in range(start, start + count)]
    return xmlrpc.client.dumps((page,), methodresponse=True, encoding="utf-8").encode("utf-8")


def echo_page(request_line, headers, body):
    shown = "\n".join([request_line] + ["%s: %s" % item for item in headers.items()]
                      + ["", body.decode("utf-8", "replace")])
    return ("<html><body><h1>502 Bad Gateway</h1><pre>%s</pre></body></html>" % html.escape(shown)).encode("utf-8")


def oversized_reply(chars):
    head = "<?xml version='1.0'?>\n<methodResponse>\n<params>\n<param>\n<value><string>"
    tail = "</string></value>\n</param>\n</params>\n</methodResponse>"
    return (head + "x" * max(chars - len(head) - len(tail), 0) + tail).encode("utf-8")


class Handler(SimpleXMLRPCRequestHandler):
    rpc_paths = (ACCOUNTS_PATH, KB_PATH + "/xmlrpc")

    def log_message(self, format, *args):
        pass

    def log_request(self, code="-", size="-"):
        pass

    # A client that gave up waiting (a cancel, a timeout) has closed the connection: nothing to report.
    def handle(self):
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def finish(self):
        try:
            super().finish()
        except OSError:
            pass

    def do_POST(self):
        state = self.server.state
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length > 0 else b""
        method, params = None, None
        try:
            params, method = xmlrpc.client.loads(body)
        except Exception:
            pass
        with state.lock:
            state.requests.append({
                "path": self.path,
                "request_line": self.requestline,
                "headers": [[name, value] for name, value in self.headers.items()],
                "body_base64": base64.b64encode(body).decode("ascii"),
                "method": method,
                "params": to_json(params) if params is not None else None,
            })
            reply = state.take_injection(method, params) or {}
            if reply.get("die"):
                os._exit(0)
            if "write_file" in reply:
                replace_file(*reply["write_file"])
            if "fault" in reply:
                code, text = reply["fault"]
                payload = xmlrpc.client.dumps(Fault(code, text), methodresponse=True).encode("utf-8")
            elif "body" in reply or "body_base64" in reply:
                payload = reply["body"].encode("utf-8") if "body" in reply else base64.b64decode(reply["body_base64"])
            elif reply.get("echo"):
                payload = echo_page(self.requestline, self.headers, body)
            elif "oversize_chars" in reply:
                payload = oversized_reply(int(reply["oversize_chars"]))
            elif reply.get("endless"):
                payload = endless_deletions(params)
            elif self.path not in self.rpc_paths:
                self.report_404()
                return
            elif "members" in reply:
                payload = self.server.dispatcher.reply_with_members(method, params, reply["members"])
            else:
                payload = self.server.dispatcher._marshaled_dispatch(body)
        if "hold" in reply:
            state.hold(reply["hold"]).wait()
        if "drop" in reply:
            self.drop_connection(reply["drop"])
            return
        self.send_reply(payload, reply)

    def drop_connection(self, how):
        if how == "reset":
            # A linger time of 0 makes the close send a reset instead of the orderly end.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.close_connection = True
        self.connection.close()

    def send_reply(self, payload, reply):
        declared = len(payload)
        if "truncate_to" in reply:
            payload = payload[:int(reply["truncate_to"])]
            declared = len(payload)
        if "drop_tail" in reply:
            payload = payload[:max(len(payload) - int(reply["drop_tail"]), 0)]
            declared = len(payload)
        if "cut_after" in reply:
            payload = payload[:int(reply["cut_after"])]
        self.send_response(int(reply.get("status", 200)))
        if reply.get("content_type", "text/xml") is not None:
            self.send_header("Content-Type", reply.get("content_type", "text/xml"))
        for name, value in reply.get("headers", []):
            self.send_header(name, value)
        if not reply.get("no_content_length"):
            self.send_header("Content-Length", str(declared))
        self.close_connection = True
        try:
            if "stall" in reply:
                time.sleep(float(reply["stall"]))
            self.end_headers()
            step, pause = reply.get("trickle", [len(payload), 0])
            for offset in range(0, len(payload), max(int(step), 1)):
                self.wfile.write(payload[offset:offset + max(int(step), 1)])
                self.wfile.flush()
                time.sleep(float(pause))
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client gave up waiting


# Each request has a thread of its own, so a reply that hangs or trickles holds up nothing else.
class Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, state):
        super().__init__(("127.0.0.1", 0), Handler)
        self.state = state
        self.dispatcher = Dispatcher(state)


# ---- control ----

def answer(message):
    sys.stdout.write(json.dumps(message) + "\n")
    sys.stdout.flush()


def control(server, state, keep_running):
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            command = json.loads(line)
            name = command.get("cmd")
            # Held replies are waited for and let go outside the lock, which their requests take.
            if name == "wait_held":
                held = state.hold(command["name"]).arrived.wait(float(command.get("timeout", 30)))
                answer({"held": held})
                continue
            if name == "release":
                state.hold(command["name"]).released.set()
                answer({"ok": True})
                continue
            with state.lock:
                if name == "inject":
                    state.injections.append(Injection(command))
                    answer({"ok": True})
                elif name == "requests":
                    answer({"requests": state.requests})
                elif name == "clear":
                    state.requests = []
                    state.injections = []
                    state.release_all()
                    answer({"ok": True})
                elif name == "load":
                    data = command["data"] if "data" in command else load_data_file(command["path"])
                    state.kb = KnowledgeBase(data, server.server_address[1])
                    answer({"ok": True})
                elif name == "kb":
                    answer({"kb": state.kb.as_json()})
                elif name == "add":
                    state.kb.add(command["kind"], command["items"])
                    answer({"ok": True})
                elif name == "stop":
                    state.release_all()
                    answer({"ok": True})
                    break
                else:
                    answer({"error": "unknown command: %s" % name})
        except Exception as error:  # a bad command must not stop the server
            answer({"error": "%s: %s" % (type(error).__name__, error)})
    else:
        if keep_running:
            threading.Event().wait()
    server.shutdown()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", help="knowledge base to serve (JSON or Python literal)")
    parser.add_argument("--keep-running", action="store_true", help="keep serving after end of input")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"), help="speak https with this certificate")
    args = parser.parse_args()
    state = State()
    server = Server(state)
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*args.tls)
        # A client that refuses the certificate ends its connection in the handshake, which
        # accept() makes: the server drops it and goes on.
        server.socket = context.wrap_socket(server.socket, server_side=True)
    state.kb = KnowledgeBase(load_data_file(args.data) if args.data else {}, server.server_address[1])
    answer(server.server_address[1])
    thread = threading.Thread(target=control, args=(server, state, args.keep_running), daemon=True)
    thread.start()
    server.serve_forever(poll_interval=0.05)
    server.server_close()


if __name__ == "__main__":
    main()
