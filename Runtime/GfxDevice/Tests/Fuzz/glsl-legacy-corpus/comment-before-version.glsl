// note
#version 120
#ifdef VERTEX
void main(){}
#endif
