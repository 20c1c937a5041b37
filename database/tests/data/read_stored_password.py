"""Reads a stored password text with hashlib, base64 and the openssl command, independently of the
library: read_stored_password.py <pass phrase> <stored text>; prints the password as JSON."""
import base64
import hashlib
import json
import struct
import subprocess
import sys

phrase, stored = sys.argv[1], sys.argv[2]
words = struct.unpack("<4I", hashlib.md5(phrase.encode("ascii")).digest())
key = "".join("%8x" % word for word in words).encode("ascii")

encrypted = base64.b64decode("".join(stored.split()))
plain = b""
for offset in range(0, len(encrypted), 1040):
    chunk = subprocess.run(
        ["openssl", "enc", "-d", "-aes-256-cbc", "-nopad", "-K", key.hex(), "-iv", "00" * 16],
        input=encrypted[offset:offset + 1040], capture_output=True, check=True).stdout
    plain += chunk[:-chunk[-1]]
print(json.dumps(plain.decode("utf-16-le")))
