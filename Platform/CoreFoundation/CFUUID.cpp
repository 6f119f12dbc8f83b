/*
 * Builds random UUIDs by filling 16 bytes from the kernel, or from the standard library where that
 * fails, and then overwriting the version and variant bits.
 */
#include "Platform/CoreFoundation/CFUUID.h"

#include "Platform/CoreFoundation/CFObject.h"

#include <cstring>
#include <random>
#include <sys/random.h>

struct __CFUUID : CFObject
{
    CFUUIDBytes bytes;
};

namespace
{
void FillRandom(uint8_t* out, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        // getrandom may deliver fewer bytes than asked for, so each round continues at the first
        // unfilled byte; an error ends the loop and leaves the rest to the fallback.
        const ssize_t n = getrandom(out + done, size - done, 0);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (done < size)
    {
        // No kernel randomness: the library's source still gives distinct UUIDs.
        static std::random_device device;
        for (; done < size; ++done)
            out[done] = static_cast<uint8_t>(device());
    }
}
}

CFUUIDRef CFUUIDCreate(CFAllocatorRef /*allocator*/)
{
    uint8_t bytes[16];
    FillRandom(bytes, sizeof(bytes));
    // The low four bits stay random: A7 becomes 47.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant

    __CFUUID* uuid = new __CFUUID;
    uuid->retainCount = 1;
    std::memcpy(&uuid->bytes, bytes, sizeof(bytes));
    return uuid;
}

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid)
{
    return uuid->bytes;
}
