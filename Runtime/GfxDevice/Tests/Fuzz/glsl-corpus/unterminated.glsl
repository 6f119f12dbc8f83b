#ifdef VERTEX
never closed
#ifdef FRAGMENT
#endif