# A two-level table for the layer check's own test.
set(ORVEL_LAYERS
  "bottom  low   Low   Runtime/Low"
  "top     high  High  Runtime/High"
)
set(ORVEL_LAYER_GROUP_NAMES
  "bottom  the low floor"
  "top     the high floor"
)
set(ORVEL_LAYER_SAME_LEVEL
)
