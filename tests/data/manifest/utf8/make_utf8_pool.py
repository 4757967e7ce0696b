#!/usr/bin/python3
"""Writes a copy of a compiled Android XML file whose UTF-16 string pool is re-encoded as UTF-8.

aapt writes UTF-16 pools into XML files; this makes the UTF-8 form for tests:
    make_utf8_pool.py ../AndroidManifest.xml AndroidManifest.xml
"""
import struct
import sys


def utf8_entry(text):
    data = text.encode("utf-8")
    out = bytearray()
    for length in (len(text.encode("utf-16-le")) // 2, len(data)):
        if length > 0x7F:
            out += bytes([0x80 | (length >> 8), length & 0xFF])
        else:
            out.append(length)
    return bytes(out) + data + b"\0"


def main(source, target):
    blob = open(source, "rb").read()
    file_header = struct.unpack_from("<HHI", blob, 0)[1]
    pool = file_header
    _, header_size, pool_size, count, styles, flags, strings_start, _ = struct.unpack_from("<HHIIIIII", blob, pool)
    assert styles == 0 and not flags & 0x100
    texts = []
    for i in range(count):
        offset = struct.unpack_from("<I", blob, pool + header_size + 4 * i)[0]
        start = pool + strings_start + offset
        length = struct.unpack_from("<H", blob, start)[0]
        assert length < 0x8000
        texts.append(blob[start + 2:start + 2 + 2 * length].decode("utf-16-le"))
    data = bytearray()
    offsets = []
    for text in texts:
        offsets.append(len(data))
        data += utf8_entry(text)
    while len(data) % 4:
        data.append(0)
    new_start = header_size + 4 * count
    new_size = new_start + len(data)
    header = struct.pack("<HHIIIIII", 1, header_size, new_size, count, 0, flags | 0x100, new_start, 0)
    new_pool = header + blob[pool + 28:pool + header_size] + struct.pack("<%dI" % count, *offsets) + bytes(data)
    rest = blob[pool + pool_size:]
    out = bytearray(blob[:pool]) + new_pool + rest
    struct.pack_into("<I", out, 4, len(out))
    open(target, "wb").write(out)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
