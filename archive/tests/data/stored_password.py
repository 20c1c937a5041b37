"""Builds a stored password text with hashlib, the openssl command and base64, independently of
the library: stored_password.py <pass phrase> <hex of the UTF-16LE password>."""
import base64
import hashlib
import struct
import subprocess
import sys

phrase, plain = sys.argv[1], bytes.fromhex(sys.argv[2])
words = struct.unpack("<4I", hashlib.md5(phrase.encode("ascii")).digest())
key = "".join("%8x" % word for word in words).encode("ascii")

encrypted = b""
for offset in range(0, len(plain), 1024):
    chunk = plain[offset:offset + 1024]
    pad = 16 - len(chunk) % 16
    encrypted += subprocess.run(
        ["openssl", "enc", "-aes-256-cbc", "-nopad", "-K", key.hex(), "-iv", "00" * 16],
        input=chunk + bytes([pad]) * pad, capture_output=True, check=True).stdout

# Complete groups in lines of 76 characters, each followed by CR LF; the last short group after.
text = base64.b64encode(encrypted).decode("ascii")
whole = len(encrypted) // 3 * 4
complete = whole // 76 * 76
lines = "".join(text[i:i + 76] + "\r\n" for i in range(0, complete, 76))
sys.stdout.write(lines + text[complete:])
