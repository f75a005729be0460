#!/usr/bin/env python3
"""Writes a made-up top-down picture of a game world (PPM, 512x512) that fits a water map: green
and brown land, a sand shore, the map's water (read from its 128x128 grid) as water, a few roads,
and one lake that the map lacks (around cell 36; 56 of the 128x128 grid), for trying the map
view's background and painting. Usage: make-demo-background.py MAP.dat OUT.ppm
(with the demo map of make-demo-map.py; convert the picture to PNG with ImageMagick:
convert OUT.ppm -blur 0x1 OUT.png)"""
import math
import random
import sys

SIZE = 512
SCALE = SIZE / 128.0
random.seed(7)

# The map's water as the game reads it: cells of the 128x128 grid with a code below 48.
with open(sys.argv[1], "rb") as f:
    high = f.read()[5060:5060 + 16384]
assert len(high) == 16384, "not a water file"


def in_map_water(x, y):
    return high[128 * x + 127 - y] < 48


def missing_lake(x, y):
    # An irregular lake: a circle with a wobbly edge.
    dx, dy = x - 36, y - 56
    r = 7 + 1.2 * math.sin(3 * math.atan2(dy, dx)) + 0.8 * math.cos(5 * math.atan2(dy, dx))
    return dx * dx + dy * dy <= r * r


def water(x, y):
    return missing_lake(x, y) or in_map_water(min(max(int(x), 0), 127), min(max(int(y), 0), 127))


# Smooth value noise for the land's colour.
GRID = 17
noise = [[random.random() for _ in range(GRID)] for _ in range(GRID)]


def smooth(u, v):
    u, v = u * (GRID - 1), v * (GRID - 1)
    i, j = min(int(u), GRID - 2), min(int(v), GRID - 2)
    fu, fv = u - i, v - j
    fu, fv = fu * fu * (3 - 2 * fu), fv * fv * (3 - 2 * fv)
    top = noise[j][i] * (1 - fu) + noise[j][i + 1] * fu
    bottom = noise[j + 1][i] * (1 - fu) + noise[j + 1][i + 1] * fu
    return top * (1 - fv) + bottom * fv


def near_water(x, y, d):
    return any(water(x + a, y + b) for a, b in ((d, 0), (-d, 0), (0, d), (0, -d)))


roads = [lambda x, y: abs(y - 52) < 0.45, lambda x, y: abs(x - 64) < 0.45,
         lambda x, y: abs(x + y - 150) < 0.6, lambda x, y: abs(y - 88) < 0.45 and x > 20]

pixels = bytearray()
for py in range(SIZE):
    for px in range(SIZE):
        x, y = (px + 0.5) / SCALE, (py + 0.5) / SCALE
        n = smooth(x / 128, y / 128)
        fine = random.random() * 0.08
        if water(x, y):
            depth = 0.5 + 0.3 * n
            colour = (int(60 * depth), int(110 * depth + 30), int(150 * depth + 60))
        elif near_water(x, y, 1.2):
            colour = (205 + int(20 * fine), 190 + int(20 * fine), 140)
        elif any(road(x, y) for road in roads):
            colour = (120, 118, 112)
        elif n > 0.62:
            colour = (int(130 + 60 * fine), int(115 + 40 * n), int(80 + 30 * fine))
        else:
            colour = (int(70 + 60 * n + 80 * fine), int(120 + 50 * n + 60 * fine), int(60 + 30 * n))
        pixels += bytes(colour)

with open(sys.argv[2], "wb") as f:
    f.write(b"P6 %d %d 255\n" % (SIZE, SIZE) + bytes(pixels))
