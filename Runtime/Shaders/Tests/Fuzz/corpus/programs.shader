Shader "Test/Pass" {
SubShader {
Pass {
Program "vp" { SubProgram "opengl " { "code" GpuProgramIndex 3 Keywords { "A" "B" } Bind "vertex" Vertex }
SubProgram "d3d11 glcore " { Vector 0 [_Skipped] "more" }
SubProgram { GpuProgramIndex 5 } }
Program "vp" { SubProgram {
Vector 4 [_Color]
Vector 4 [_Color3] 3
Float 2 [_F]
ScalarInt 1 [_I]
VectorBool 3 [_B] 2
VectorHalf 5 [_H] 3
ScalarShort 6 [_S]
MatrixHalf 8 [_MH]
BindCB "Globals" 1
ConstBuffer "Globals" 64
Vector 0 [_InBuffer]
Matrix 16 [_M] 3
SetBuffer 2 [_Data]
SetTexture [_A] 2D
SetTexture [_B] 3D
SetTexture 7 [_D] 2D 1
SetTexture 9 [_E] 2D
} }
Program "VP" { }
}
}
}
