#ifdef VERTEXLIT
x
#endif
#ifdef VERTEX	y
#endif#ifdef DOMAIN z #endif