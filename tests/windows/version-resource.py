#!/usr/bin/env python3
"""Prints the version resource of a Windows PE file as Explorer's Details tab reads it:
"file version: a.b.c.d", "product version: a.b.c.d", then "Key: value" for every string.
Exits 1 when the file has no version resource.

    version-resource.py <file.dll>
"""
import struct
import sys

RT_VERSION = 16


def fail(message):
    print(f"version-resource: {message}", file=sys.stderr)
    sys.exit(1)


def sections_of(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        fail("not a PE file")
    count, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    resource_rva, resource_size = struct.unpack_from("<II", data, directories + 2 * 8)
    table = optional + optional_size
    sections = []
    for i in range(count):
        vsize, rva, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        sections.append((rva, max(vsize, raw_size), raw))
    return resource_rva, resource_size, sections


def offset_of(rva, sections):
    for start, size, raw in sections:
        if start <= rva < start + size:
            return raw + rva - start
    fail(f"address {rva:#x} is in no section")


def first_entry(data, base, directory, wanted=None):
    named, ids = struct.unpack_from("<12xHH", data, base + directory)
    for i in range(named + ids):
        ident, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
        if wanted is None or (not ident & 0x80000000 and ident == wanted):
            return target
    return None


def version_block(data):
    resource_rva, resource_size, sections = sections_of(data)
    if not resource_size:
        fail("no resource directory")
    base = offset_of(resource_rva, sections)
    level = first_entry(data, base, 0, RT_VERSION)
    if level is None:
        fail("no version resource")
    # type -> name -> language -> data
    for _ in range(2):
        if not level & 0x80000000:
            fail("a malformed resource directory")
        level = first_entry(data, base, level & 0x7FFFFFFF)
        if level is None:
            fail("an empty resource directory")
    rva, size = struct.unpack_from("<II", data, base + level)
    start = offset_of(rva, sections)
    return data[start:start + size]


def read_node(block, at):
    """One node of the version tree: (key, value bytes, value is text, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", block, at)
    end = at + length
    key_end = at + 6
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[at + 6:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = block[value_at:value_at + value_bytes]
    children = []
    child = (value_at + value_bytes + 3) & ~3
    while child < end:
        node = read_node(block, child)
        children.append(node)
        child = (node[4] + 3) & ~3
    return key, value, kind == 1, children, end


def main():
    if len(sys.argv) != 2:
        fail("usage: version-resource.py <file.dll>")
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    key, fixed, _, children, _ = read_node(version_block(data), 0)
    if key != "VS_VERSION_INFO" or len(fixed) < 52 or struct.unpack_from("<I", fixed)[0] != 0xFEEF04BD:
        fail("the version resource has no fixed file information")
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", fixed, 8)
    quad = lambda ms, ls: f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    print(f"file version: {quad(file_ms, file_ls)}")
    print(f"product version: {quad(product_ms, product_ls)}")
    for name, _, _, tables, _ in children:
        if name != "StringFileInfo":
            continue
        for _, _, _, strings, _ in tables:
            for string_key, value, _, _, _ in strings:
                print(f"{string_key}: {value.decode('utf-16-le').rstrip(chr(0))}")


if __name__ == "__main__":
    main()
