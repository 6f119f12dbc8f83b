/*
 * Keeps one process-wide version number that the setter replaces.
 */
#include "Platform/OSX/SystemVersion.h"

namespace
{
int s_SystemVersionBCD = 0x10B0;
}

int GetSystemVersionBCD()
{
    return s_SystemVersionBCD;
}

void SetSystemVersionBCD(int version)
{
    s_SystemVersionBCD = version;
}
