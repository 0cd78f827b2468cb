#!/usr/bin/env python3
"""Prints the expected values of SigningTest.cpp, computed apart from the library:
SHA-1 from hashlib, the key derivation, keyed tag, TEA and scrambler written out again here."""
import hashlib
import struct

INNER, OUTER, ROUNDS, STEP = 0x36, 0x5C, 32, 0x9E3779B9
SCRAMBLER_KEY = bytes.fromhex("4B6579536372616D626C657242617365")
PASSWORD_KEY = bytes.fromhex("50617373776F72644368616E67654B31")
M32 = 0xFFFFFFFF


def sha1(data):
    return hashlib.sha1(data).digest()


def derive(mac, password):
    password = password[:8].ljust(8, b"\0")
    digest = sha1(mac + password)
    key = bytearray(digest)
    for _ in range(ROUNDS):
        digest = sha1(password + digest)
        key = bytearray(a ^ b for a, b in zip(key, digest))
    return bytes(key)


def tag(mac, password, message):
    key = derive(mac, password)
    inner = sha1(bytes(b ^ INNER for b in key) + message)
    return sha1(bytes(b ^ OUTER for b in key) + inner)


def tea(key, block):
    k = struct.unpack(">4I", key)
    v0, v1 = struct.unpack(">2I", block)
    total = 0
    for _ in range(32):
        total = (total + 0x9E3779B9) & M32
        v0 = (v0 + ((((v1 << 4) & M32) + k[0]) ^ (v1 + total) ^ ((v1 >> 5) + k[1]))) & M32
        v1 = (v1 + ((((v0 << 4) & M32) + k[2]) ^ (v0 + total) ^ ((v0 >> 5) + k[3]))) & M32
    return struct.pack(">2I", v0, v1)


def scramble(data):
    words = list(struct.unpack(">4I", SCRAMBLER_KEY))
    out = bytearray()
    for i in range(0, len(data) - len(data) % 8, 8):
        out += tea(struct.pack(">4I", *words), data[i:i + 8])
        words = [(w + STEP) & M32 for w in words]
    return bytes(out) + data[len(out):]


def frame(prefix, nonce):
    return prefix + struct.pack("<H", nonce)


assert tea(bytes(16), bytes(8)).hex() == "41ea3a0a94baa940"  # the published TEA vector

MAC_A = bytes.fromhex("001122334455")
MAC_B = bytes.fromhex("deadbeef0001")
CASES = [
    ("two-word type and body", MAC_A, b"secret", bytes.fromhex("0002") + bytes(range(10)), 0x1234),
    ("empty password", MAC_B, b"", bytes.fromhex("c0a80101"), 0x7FFF),
    ("trailer only, long password", MAC_B, b"abcdefghXYZ", b"", 0),
    ("1100-byte body", MAC_A, b"pw", bytes((7 * i) & 0xFF for i in range(1100)), 0x0102),
]
print("key(MAC_A, secret) =", derive(MAC_A, b"secret").hex())
for name, mac, password, prefix, nonce in CASES:
    print(f"{name}: tag = {tag(mac, password, frame(prefix, nonce)).hex()}")
print("tea(00..0f, 0123456789abcdef) =", tea(bytes(range(16)), bytes.fromhex("0123456789abcdef")).hex())
table = bytes(i & 0xFF for i in range(640))
print("sha1(scramble(0..639)) =", sha1(scramble(table)).hex())
plain = MAC_A + b"\0\0" + b"secret\0\0"
block = tea(PASSWORD_KEY, plain[:8]) + tea(PASSWORD_KEY, plain[8:16]) + tag(MAC_A, b"secret", plain)
print("password block(MAC_A, secret) =", block.hex())
