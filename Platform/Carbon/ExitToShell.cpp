/*
 * Flushes stdio by hand because _exit would drop buffered output.
 */
#include "Platform/Carbon/ExitToShell.h"

#include <cstdio>
#include <unistd.h>

void ExitToShell()
{
    std::fflush(nullptr);
    _exit(0);
}
