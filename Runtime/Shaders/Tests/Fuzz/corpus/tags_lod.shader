Shader "T" {
Category { LOD 300 Name "outer" SubShader { Tags { "A"="B" } Pass { Tags { "A"="C" "New"="X" } } Pass { GpuProgramID 7.9 } } }
SubShader { Tags { A=B A=C } Pass { } }
}