set(ORVEL_LAYER_DEBT
  "Gone High"
)
