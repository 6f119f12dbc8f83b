// Every allocation of the kit goes through the hooks installed by
// FMOD_Memory_Initialize (malloc by default), tagged with its memory type.

#include "Platform/FMOD/KitInternal.h"

#include <cstdlib>
#include <cstring>

namespace
{
struct Hooks
{
    FMOD_MEMORY_ALLOCCALLBACK alloc = nullptr;
    FMOD_MEMORY_REALLOCCALLBACK realloc = nullptr;
    FMOD_MEMORY_FREECALLBACK free = nullptr;
    FMOD_MEMORY_TYPE typeFlags = FMOD_MEMORY_ALL;
};
Hooks g_Hooks;
std::atomic<long long> g_Current{0};
std::atomic<long long> g_Max{0};
std::atomic<long long> g_LiveBlocks{0};

// Each block starts with a header holding its size, so that frees can be counted.
const size_t kHeader = 16;
}

namespace kit
{
void* Alloc(size_t size, FMOD_MEMORY_TYPE type)
{
    size_t total = size + kHeader;
    if (total > 0xffffffffu)
        return nullptr;
    void* block = g_Hooks.alloc ? g_Hooks.alloc((unsigned)total, type) : std::malloc(total);
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof(size));
    long long now = g_Current.fetch_add((long long)size) + (long long)size;
    long long max = g_Max.load();
    while (now > max && !g_Max.compare_exchange_weak(max, now))
    {
    }
    g_LiveBlocks.fetch_add(1);
    return static_cast<char*>(block) + kHeader;
}

void Free(void* ptr, FMOD_MEMORY_TYPE type)
{
    if (!ptr)
        return;
    void* block = static_cast<char*>(ptr) - kHeader;
    size_t size;
    std::memcpy(&size, block, sizeof(size));
    g_Current.fetch_sub((long long)size);
    g_LiveBlocks.fetch_sub(1);
    if (g_Hooks.free)
        g_Hooks.free(block, type);
    else
        std::free(block);
}

uint32_t NextGeneration()
{
    static std::atomic<uint32_t> next{1};
    uint32_t value = next.fetch_add(1);
    if (value == 0)
        value = next.fetch_add(1);
    return value;
}
}

FMOD_RESULT FMOD_Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc,
                                   FMOD_MEMORY_REALLOCCALLBACK userrealloc, FMOD_MEMORY_FREECALLBACK userfree,
                                   FMOD_MEMORY_TYPE memtypeflags)
{
    // Hooks change only while the kit holds no memory; a fixed pool is not offered.
    if (g_LiveBlocks.load() != 0)
        return FMOD_ERR_INITIALIZED;
    if (poolmem || poollen != 0)
        return FMOD_ERR_UNSUPPORTED;
    if ((useralloc == nullptr) != (userfree == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    g_Hooks.alloc = useralloc;
    g_Hooks.realloc = userrealloc;
    g_Hooks.free = userfree;
    g_Hooks.typeFlags = memtypeflags;
    return FMOD_OK;
}

namespace FMOD
{
FMOD_RESULT Memory_GetStats(int* currentalloced, int* maxalloced, bool)
{
    if (currentalloced)
        *currentalloced = (int)g_Current.load();
    if (maxalloced)
        *maxalloced = (int)g_Max.load();
    return FMOD_OK;
}

FMOD_RESULT Debug_SetLevel(unsigned int level)
{
    // Any level above 0 lets the sound devices' own error lines into the log.
    kit::SetDeviceErrorLines(level != 0);
    return FMOD_OK;
}
}
