#include "Runtime/Core/Hash/FNVHash.h"

uint32_t FNVHash(const char* text)
{
    uint32_t h = 0x811C9DC5u;
    for (const char* p = text; *p != '\0'; ++p)
    {
        // Bytes above 0x7F widen with their sign, as the callers' data was hashed.
        const int32_t byte = static_cast<int8_t>(*p);
        h = (h ^ static_cast<uint32_t>(byte)) * 16777619u;
    }
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}
