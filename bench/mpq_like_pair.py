#!/usr/bin/env python3
"""Writes two versions of a patch archive shaped like an MPQ, the second changed as realms change
theirs in place, for measuring deltas between them:

    mpq_like_pair.py OUT_FOLDER [--mebibytes 256] [--seed 1]

OUT_FOLDER/old.MPQ: a 32-byte header, blocks of incompressible bytes (an MPQ's files are stored
compressed, sector by sector) of 4 to 64 KiB each, then a hash table and a block table, both
scrambled per entry as MPQ tables are encrypted. OUT_FOLDER/new.MPQ: the same archive with 1 % of
its blocks rewritten in place (same size, other bytes) and 4 MiB of new blocks inserted in the
middle, so that every block after them moves and the block table changes from there on. The same
arguments always give the same bytes.
"""
import argparse
import hashlib
import pathlib
import random
import struct

HEADER_BYTES = 32
INSERTED_BYTES = 4 << 20
REWRITTEN_SHARE = 0.01


def block_bytes(seed, block_id, size, generation):
    return random.Random(f"{seed}/{block_id}/{generation}").randbytes(size)


def scrambled(entry, seed, index):
    """An MPQ table entry as stored: encrypted with a key stream that depends on its place."""
    key = hashlib.sha256(f"{seed}/table/{index}".encode()).digest()[: len(entry)]
    return bytes(a ^ b for a, b in zip(entry, key))


def layout(seed, mebibytes):
    """Block ids and sizes of the old archive, and the new one's with the inserted blocks."""
    rng = random.Random(f"{seed}/layout")
    blocks, total = [], 0
    while total < (mebibytes << 20) - HEADER_BYTES:
        size = rng.randint(4 << 10, 64 << 10)
        blocks.append((len(blocks), size))
        total += size
    inserted, added = [], 0
    while added < INSERTED_BYTES:
        size = min(rng.randint(4 << 10, 64 << 10), INSERTED_BYTES - added)
        inserted.append((len(blocks) + len(inserted), size))
        added += size
    middle = len(blocks) // 2
    rewritten = set(rng.sample(range(len(blocks)), max(1, int(len(blocks) * REWRITTEN_SHARE))))
    return blocks, blocks[:middle] + inserted + blocks[middle:], rewritten


def write_archive(path, seed, blocks, rewritten):
    hash_count = 1 << max(len(blocks) - 1, 1).bit_length()
    with open(path, "wb") as out:
        out.write(b"\0" * HEADER_BYTES)
        table, offset = [], HEADER_BYTES
        for block_id, size in blocks:
            out.write(block_bytes(seed, block_id, size, 1 if block_id in rewritten else 0))
            table.append(struct.pack("<IIII", offset, size, size * 2, 0x80000200))
            offset += size
        hash_table_offset = offset
        slots = [b"\xff" * 16] * hash_count
        for block_id, _ in blocks:
            name_hash = hashlib.sha256(f"{seed}/name/{block_id}".encode()).digest()
            slot = int.from_bytes(name_hash[:4], "little") % hash_count
            while slots[slot] != b"\xff" * 16:
                slot = (slot + 1) % hash_count
            slots[slot] = name_hash[4:12] + struct.pack("<II", 0, block_id)
        out.write(b"".join(scrambled(entry, seed, index) for index, entry in enumerate(slots)))
        block_table_offset = out.tell()
        out.write(b"".join(scrambled(entry, seed, hash_count + index) for index, entry in enumerate(table)))
        archive_size = out.tell()
        out.seek(0)
        out.write(b"MPQ\x1a" + struct.pack("<IIHHIIII", HEADER_BYTES, archive_size, 1, 3, hash_table_offset,
                                           block_table_offset, hash_count, len(blocks)))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out_folder", type=pathlib.Path)
    parser.add_argument("--mebibytes", type=int, default=256)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    args.out_folder.mkdir(parents=True, exist_ok=True)
    old_blocks, new_blocks, rewritten = layout(args.seed, args.mebibytes)
    write_archive(args.out_folder / "old.MPQ", args.seed, old_blocks, set())
    write_archive(args.out_folder / "new.MPQ", args.seed, new_blocks, rewritten)
    for name in ("old.MPQ", "new.MPQ"):
        print(f"{args.out_folder / name}: {(args.out_folder / name).stat().st_size} bytes")


if __name__ == "__main__":
    main()
