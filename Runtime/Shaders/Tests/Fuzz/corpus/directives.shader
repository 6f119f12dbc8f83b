#line 40
Shader "T" {
/* outer /* inner */ still */
#warning   careful
#error stop
// line comment
}
