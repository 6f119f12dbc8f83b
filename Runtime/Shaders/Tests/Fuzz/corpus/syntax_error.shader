Shader "Named" {
SubShader {
Pass {
}
Pass {
ZWrite Sideways
}
}
}