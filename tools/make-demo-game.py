#!/usr/bin/env python3
"""Writes a made-up GTA3 installation for trying game folders (no file of the game in it):
FOLDER/data/waterpro.dat (the demo map of make-demo-map.py), FOLDER/data/gta3.dat, and
FOLDER/models/gta3.img with its gta3.dir (and an empty texture cache txd.img) holding the 64 radar tiles radar00.txd .. radar63.txd:
texture dictionaries of one 128x128 8888 texture each, cut from the made-up picture of the world
of make-demo-background.py at the place the games' radar map covers (X and Y -2000 to 2000,
where the water grid covers -2048 to 2048). Usage: make-demo-game.py FOLDER"""
import os
import struct
import subprocess
import sys
import tempfile

TILE = 128
SECTOR = 2048
here = os.path.dirname(os.path.abspath(__file__))
folder = sys.argv[1]
os.makedirs(os.path.join(folder, "data"), exist_ok=True)
os.makedirs(os.path.join(folder, "models"), exist_ok=True)
water = os.path.join(folder, "data", "waterpro.dat")
subprocess.run([sys.executable, os.path.join(here, "make-demo-map.py"), water], check=True)
with open(os.path.join(folder, "data", "gta3.dat"), "w") as f:
    f.write("IDE data\\default.ide\n")

with tempfile.TemporaryDirectory() as tmp:
    ppm = os.path.join(tmp, "world.ppm")
    subprocess.run([sys.executable, os.path.join(here, "make-demo-background.py"), water, ppm],
                   check=True)
    data = open(ppm, "rb").read()
size = int(data.split()[1])
pixels = data[len(data) - 3 * size * size:]


def world_colour(x, y):
    """The picture's colour at world point (x, y); the picture covers the water grid."""
    px = min(max(int((x + 2048) / 4096 * size), 0), size - 1)
    py = min(max(int((2048 - y) / 4096 * size), 0), size - 1)
    i = 3 * (py * size + px)
    return pixels[i:i + 3]


def chunk(kind, body):
    return struct.pack("<III", kind, len(body), 0x0800FFFF) + body


def tile_dictionary(index):
    col, row = index % 8, index // 8
    texels = bytearray()
    for ty in range(TILE):
        for tx in range(TILE):
            x = -2000 + (col * TILE + tx + 0.5) * 4000 / (8 * TILE)
            y = 2000 - (row * TILE + ty + 0.5) * 4000 / (8 * TILE)
            r, g, b = world_colour(x, y)
            texels += bytes((b, g, r, 255))  # 8888: B, G, R, A
    name = b"radar%02d" % index
    native = struct.pack("<II32s32sIIHHBBBB", 8, 0x1102, name, b"", 0x0500, 0, TILE, TILE, 32, 1,
                         4, 0)
    native += struct.pack("<I", len(texels)) + bytes(texels)
    texture = chunk(0x15, chunk(1, native) + chunk(3, b""))
    return chunk(0x16, chunk(1, struct.pack("<HH", 1, 0)) + texture + chunk(3, b""))


entries = []
body = bytearray()
for i in range(64):
    txd = tile_dictionary(i)
    sectors = (len(txd) + SECTOR - 1) // SECTOR
    entries.append(struct.pack("<II24s", len(body) // SECTOR, sectors, b"radar%02d.txd" % i))
    body += txd + bytes(sectors * SECTOR - len(txd))
with open(os.path.join(folder, "models", "gta3.img"), "wb") as f:
    f.write(body)
with open(os.path.join(folder, "models", "gta3.dir"), "wb") as f:
    f.write(b"".join(entries))
# The texture cache GTA3 writes itself on its first start, here empty.
for name in ("txd.img", "txd.dir"):
    open(os.path.join(folder, "models", name), "wb").close()
