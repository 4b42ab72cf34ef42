#!/usr/bin/env python3
"""Prints a resource of a PE executable (a Windows .exe) to stdout.

Usage: pe_resource.py EXE TYPE [NAME]
TYPE and NAME are numbers (24 is a manifest). Without NAME, lists the
resources of that type, one "name language size" a line. Exit 1 when the
file is no PE image or holds no such resource.
"""
import struct
import sys


def fail(message):
    sys.exit(f"pe_resource: {message}")


def main():
    if len(sys.argv) not in (3, 4):
        fail("usage: pe_resource.py EXE TYPE [NAME]")
    data = open(sys.argv[1], "rb").read()
    want_type = int(sys.argv[2])
    want_name = int(sys.argv[3]) if len(sys.argv) == 4 else None
    if data[:2] != b"MZ":
        fail("not an executable (no MZ header)")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        fail("not a PE image")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    resource_rva, resource_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if not resource_rva:
        fail("no resources")
    table = optional + optional_size
    base = None
    for i in range(sections):
        _, vsize, vaddr, raw_size, raw_ptr = struct.unpack_from("<8sIIII", data, table + 40 * i)
        if vaddr <= resource_rva < vaddr + max(vsize, raw_size):
            base = raw_ptr + resource_rva - vaddr
            delta = raw_ptr - vaddr  # file offset = RVA + delta in this section
    if base is None:
        fail("the resource directory lies in no section")

    def entries(offset):  # (id or None for named, is_directory, target offset)
        named, ids = struct.unpack_from("<12xHH", data, base + offset)
        for k in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * k)
            yield (None if name & 0x80000000 else name, bool(target & 0x80000000),
                   target & 0x7FFFFFFF)

    found = []
    for type_id, is_dir, names in entries(0):
        if type_id != want_type or not is_dir:
            continue
        for name_id, is_dir, languages in entries(names):
            for language, _, leaf in entries(languages):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                found.append((name_id, language, data[rva + delta:rva + delta + size]))
    if want_name is None:
        for name_id, language, blob in found:
            print(name_id, language, len(blob))
        sys.exit(0 if found else 1)
    for name_id, _, blob in found:
        if name_id == want_name:
            sys.stdout.buffer.write(blob)
            return
    fail(f"no resource {want_name} of type {want_type}")


main()
