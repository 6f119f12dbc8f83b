Shader "Test/Pass" {
SubShader {
Pass {
SetTexture [_A] { combine texture * primary double, texture alpha constantColor (1, [_G], 0.5) Matrix [orvel_LightmapMatrix] }
SetTexture [_B] { combine one - texture + primary }
SetTexture [_C] { combine texture lerp (texture alpha) previous quad }
SetTexture [_D] { combine texture * primary + previous }
SetTexture [_E] { combine texture * primary +- previous }
SetTexture [_F] { combine texture * primary - previous }
SetTexture [_G] { combine texture +- previous, texture dot3 previous }
SetTexture [_H] { combine texture dot3rgba previous Matrix [_Other] constantColor [_Tint] }
SetTexture [_I]
}
}
}
