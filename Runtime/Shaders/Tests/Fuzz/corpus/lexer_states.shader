Shader "T" { SubShader { Pass { ColorMask R0G ZTest lequal ColorMaterial skipped 
 words Emission SetTexture [_X] { combine Previous Alpha * previous  alpha } } } }