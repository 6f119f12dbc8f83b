#version 330
uniform vec4 _Shared;
#ifdef VERTEX
in vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef FRAGMENT
#if defined(X)
#ifdef Y
#endif
#endif
out vec4 c;
void main() { c = _Shared; }
#endif
#ifdef HULL

#endif
