Shader "Test/Pass" {
SubShader {
Pass {
ZTest [_ZTest] ZWrite Off Cull Front Offset -1, [_Units] AlphaToMask On
Blend One One, Zero [_DstA] BlendOp Sub, RevSub ColorMask RGB
Stencil { Ref 2 ReadMask 7 WriteMask [_W] } Stencil { Comp Equal PassFront Replace FailBack IncrWrap ZFail [_ZF] CompBack Never }
Lighting On SeparateSpecular Off Color (1, 2, 3) ColorMaterial AmbientAndDiffuse AlphaTest Greater 0.5
AlphaTest On [_Cut] AlphaTest Off Material { Diffuse (1, 1, 1, 1) Shininess [_S] }
Fog { Mode Exp2 Color [_Fog] Density 0.1 Range 1, 2 }
BindChannels { Bind "normal", Color Bind "Vertex", Vertex }
}
}
}
