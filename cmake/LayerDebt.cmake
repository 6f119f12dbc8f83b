# Pairs of libraries that still break the layering (see cmake/Layers.cmake):
# "<library> <higher library>", "<library>Tests <higher library>" for tests,
# "<program> <higher library>" for another test program or fuzz target.
# Written by scripts/check-layers.py --write-debt; it only shrinks.
set(ORVEL_LAYER_DEBT
)
