# A two-level table for the layer check's own test.
set(ORVEL_LAYERS
  "low   Low   Runtime/Low"
  "high  High  Runtime/High"
)
set(ORVEL_LAYER_GROUPS
)
