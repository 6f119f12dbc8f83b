Shader "Reference/Lit" {
Properties {
    [hideininspector] [Foo] [srgb] _Color ("Main Color", Color) = (1, 0.5, 0.25, 0.75)
    _Offsets ("Offsets", Vector) = (1, 2, 3)
    _Packed ("Packed", Float) = (4, 5, 6)
    _Shininess ("Shininess", Range (0.01, 1)) = 0.078125
    _Cutoff ("Cutoff", Int) = 3
    _MainTex ("Base (RGB)", 2D) = "white" {}
    _Cube ("Reflection", Cube) = "" { Cube TexGen CubeReflect LightmapMode }
}
Category {
    LOD 300
    Tags { "Queue"="Transparent" RenderType=Opaque }
    SubShader {
        ZWrite Off
        Blend SrcAlpha OneMinusSrcAlpha
        Pass {
            Name "base"
            Tags { "LightMode"="Vertex" "Queue"="Geometry" }
            ZTest On
            ColorMask RA
            Stencil { Ref 2 }
            Stencil { Comp Equal }
            Program "vp" {
                SubProgram "opengl " {
                    Keywords { "SHADOWS_OFF" "_MY_KEYWORD" }
                    GpuProgramIndex 12
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    Vector 4 [_Color]
                    Matrix 0 [orvel_MatrixV] 3
                    SetTexture [_MainTex] 2D
                }
            }
            SetTexture [_MainTex] { combine texture * primary double, texture alpha }
        }
        UsePass "Other/Shader/SHADOWCASTER"
        GrabPass { "_Grab" Name "first" }
    }
}
SubShader {
    LOD 150.9
    Pass { }
}
Fallback "Diffuse"
Dependency "BaseMap" = "Reference/Base"
CustomEditor "ReferenceEditor"
}
