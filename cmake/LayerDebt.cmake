# Pairs of libraries that still break the layering (see cmake/Layers.cmake):
# "<library> <higher library>", "<library>Tests <higher library>" for tests.
# Written by scripts/check-layers.py --write-debt; it only shrinks.
set(ORVEL_LAYER_DEBT
  "Lighting Rendering"
  "Mono Player"
  "Objects Mono"
  "ObjectsTests Mono"
  "PlatformCGL Geometry"
  "PlatformCGL GfxDevice"
  "PlatformCGL Objects"
  "PlatformCGL Player"
  "PlatformCGL Settings"
  "PlatformCGLTests GfxDevice"
  "PlatformCGLTests Player"
  "Serialize IMGUI"
)
