#version 120
uniform mat4 _Object2World;
void main() { gl_Position = gl_Vertex; }
