/*
 * Issues the kernel's membarrier call after a one-time check and registration, whose result is
 * kept in a static for later calls.
 */
#include "Platform/Linux/ProcessMemoryBarrier.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
long Membarrier(int command)
{
    return syscall(SYS_membarrier, command, 0, 0);
}

bool Register()
{
    // The query returns a bit mask of supported commands, or a negative value when the kernel has
    // no such call. Registration must precede the expedited command, which otherwise fails.
    const long commands = Membarrier(MEMBARRIER_CMD_QUERY);
    if (commands < 0 || (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0)
        return false;
    return Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}
}

bool ProcessMemoryBarrierAvailable()
{
    static const bool s_Available = Register();
    return s_Available;
}

bool ProcessMemoryBarrier()
{
    return ProcessMemoryBarrierAvailable() && Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0;
}
