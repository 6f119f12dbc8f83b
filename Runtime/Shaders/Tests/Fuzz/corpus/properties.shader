Shader "T" { Properties {
_A ("a", 2D) = "gray" { Cube Matrix [_Mat] }
_B ("b", Rect) = "" { Matrix [orvel_LightmapMatrix] TexGen SphereMap LightmapMode }
[HDR] [NoScaleOffset] _C ("c", Any) = "bump" {}
_D ("d", 3D) = "" {}
_E ("e", Range(-1, 1.5)) = .25
} }