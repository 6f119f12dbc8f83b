#!/usr/bin/env python3
"""Writes the hand-made hostile archives and bundles (standard library only):

  write_hostile_inputs.py <this folder>

AssetBundle/chunk-256MiB-objects-2147483647: an "OrvelFS" archive of one LZMA
chunk block of 256 MiB (38 KB stored) holding one serialized file node; the
file's header states the whole block as its size, its metadata (version 15,
little-endian, no types) lists 2^31 - 1 objects, and zeros follow. The bundle
load must refuse the object count having inflated no more of the block than
the header and the metadata take.

Archive/directory-1200000-empty-nodes: an "OrvelFS" archive whose LZ4
blocks-info section (99 KB stored, 25 MB inflated) holds no blocks and 1.2
million empty nodes of the empty path: more nodes than the section stores
bytes, refused before any is read.

Archive/directory-lzma-12782639-empty-nodes: an "OrvelFS" archive whose LZMA
blocks-info section (262,144 bytes stored, the stream padded with zeros to
1/1024 of what it inflates to) states 256 MiB, the largest section a reader
inflates, and holds no blocks and 12,782,639 empty nodes of the empty path:
one path listed 12,782,639 times, the first node kept and the rest dropped as
they are read.
"""

import lzma
import os
import struct
import sys

BLOCK = 256 << 20  # the largest chunk block a reader inflates


def serialized_file_head(size):
    metadata = b"5.0.0f1\0" + struct.pack("<i", 5) + b"\0" + struct.pack("<i", 0) + struct.pack("<i", 0x7FFFFFFF)
    return struct.pack(">IIII", len(metadata), size, 15, 4096) + bytes(4) + metadata


def lzma_stored(head, size, preset):
    """head followed by zeros to size bytes, compressed as an archive stores an
    LZMA block or section: the 5 LZMA properties, then the stream (without the
    size field of the "alone" format)."""
    compressor = lzma.LZMACompressor(format=lzma.FORMAT_ALONE,
                                     filters=[{"id": lzma.FILTER_LZMA1, "preset": preset, "dict_size": 1 << 20}])
    out = [compressor.compress(head)]
    zeros = bytes(1 << 20)
    left = size - len(head)
    while left > 0:
        out.append(compressor.compress(zeros[:min(left, len(zeros))]))
        left -= min(left, len(zeros))
    out.append(compressor.flush())
    stream = b"".join(out)
    return stream[:5] + stream[13:]


def archive(block, compression, node):
    """The archive: the header, a raw blocks-info section with the one block and node, the block."""
    section = bytes(16) + struct.pack(">I", 1) + struct.pack(">IIH", BLOCK, len(block), compression)
    section += struct.pack(">I", 1) + struct.pack(">QQI", 0, BLOCK, 4) + node + b"\0"
    head = b"OrvelFS\0" + struct.pack(">I", 6) + b"5.x.x\0" + b"5.0.0f1\0"
    total = len(head) + 20 + len(section) + len(block)
    head += struct.pack(">QIII", total, len(section), len(section), 0x40)
    return head + section + block


def lz4_zero_run(head, zeros):
    """An LZ4 block of head followed by zeros zero bytes, made without holding
    them: one literal zero, a match of the rest at distance 1, then the 12
    literal bytes a block must end with."""
    def length(rest):
        out = bytearray()
        while rest >= 255:
            out.append(255)
            rest -= 255
        out.append(rest)
        return bytes(out)
    literals = head + b"\0"
    match = zeros - 1 - 12
    token = (min(len(literals), 15) << 4) | min(match - 4, 15)
    block = bytes([token]) + (length(len(literals) - 15) if len(literals) >= 15 else b"") + literals
    block += b"\x01\x00" + (length(match - 4 - 15) if match - 4 >= 15 else b"")
    return block + bytes([12 << 4]) + bytes(12)


def empty_node_directory(nodes):
    """The archive: the header and an LZ4 section of no blocks and nodes empty nodes."""
    stored = lz4_zero_run(bytes(16) + struct.pack(">II", 0, nodes), nodes * 21)
    head = b"OrvelFS\0" + struct.pack(">I", 6) + b"5.x.x\0" + b"5.0.0f1\0"
    total = len(head) + 20 + len(stored)
    head += struct.pack(">QIII", total, len(stored), 24 + nodes * 21, 2 | 0x40)
    return head + stored


def lzma_empty_node_directory():
    """The archive: the header and an LZMA section of 256 MiB, no blocks and as
    many empty nodes as it holds, stored in 1/1024 of that."""
    section = BLOCK
    nodes = (section - 24) // 21
    stored = lzma_stored(bytes(16) + struct.pack(">II", 0, nodes), section, 6)
    stored += bytes(section // 1024 - len(stored))
    head = b"OrvelFS\0" + struct.pack(">I", 6) + b"5.x.x\0" + b"5.0.0f1\0"
    total = len(head) + 20 + len(stored)
    head += struct.pack(">QIII", total, len(stored), section, 1 | 0x40)
    return nodes, head + stored


def main():
    folder = sys.argv[1]
    for kind in ("AssetBundle", "Archive"):
        os.makedirs(os.path.join(folder, kind), exist_ok=True)
    block = lzma_stored(serialized_file_head(BLOCK), BLOCK, 9)
    with open(os.path.join(folder, "AssetBundle", "chunk-256MiB-objects-2147483647"), "wb") as f:
        f.write(archive(block, 1, b"CAB-hostile"))
    with open(os.path.join(folder, "Archive", "directory-1200000-empty-nodes"), "wb") as f:
        f.write(empty_node_directory(1200000))
    nodes, directory = lzma_empty_node_directory()
    with open(os.path.join(folder, "Archive", "directory-lzma-%d-empty-nodes" % nodes), "wb") as f:
        f.write(directory)
    return 0


if __name__ == "__main__":
    sys.exit(main())
