/*
 * Hands out memory through one replaceable allocator while counting live blocks by description,
 * converts UTF-8 to wide strings and GUIDs to hex, and keeps a call log and a queue of requested
 * failures for tests. Allocation and release both look up the allocator at the time of the call,
 * so a block must be released while the allocator that supplied it, or a compatible one, is
 * installed. The counts sit behind one mutex, the log and the failures behind another, and no
 * function holds both.
 */
#include "Platform/Enlighten/GeoBase.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Geo
{
namespace
{
AnsiAllocator g_BuiltInAllocator;
std::atomic<IGeoMemoryAllocator*> g_InstalledAllocator{ nullptr };

// Per-description live counts: a fixed table, so that counting allocates nothing.
struct GeoDescriptionCount
{
    char description[48];
    int64_t live;
};
const int kGeoDescriptionSlots = 128;
GeoDescriptionCount g_DescriptionCounts[kGeoDescriptionSlots];
int g_DescriptionCountUsed = 0;
int64_t g_TotalLive = 0;
std::mutex g_CountMutex;

// Adds 1 or -1 to the total and to the slot with the same text; null counts as the empty
// description. The total changes first, so it stays right when the table is full. Slots are not
// given back at zero, so the search covers each description seen so far.
void CountGeoAllocation(const char* description, int64_t delta)
{
    const char* name = description != nullptr ? description : "";
    std::lock_guard<std::mutex> lock(g_CountMutex);
    g_TotalLive += delta;
    for (int i = 0; i < g_DescriptionCountUsed; ++i)
    {
        if (strcmp(g_DescriptionCounts[i].description, name) == 0)
        {
            g_DescriptionCounts[i].live += delta;
            return;
        }
    }
    // Descriptions beyond the table are counted in the total only.
    if (g_DescriptionCountUsed == kGeoDescriptionSlots)
        return;
    GeoDescriptionCount& slot = g_DescriptionCounts[g_DescriptionCountUsed++];
    strncpy(slot.description, name, sizeof(slot.description) - 1);
    slot.description[sizeof(slot.description) - 1] = '\0';
    slot.live = delta;
}
} // namespace

void* AnsiAllocator::Allocate(size_t size, size_t alignment, const char*)
{
    // Zero sizes ask for one byte, so that null can mean failure alone.
    if (alignment < 8)
        return malloc(size == 0 ? 1 : size);
    // A power of two shares no bit with its predecessor: 16 & 15 is 0 and passes, 24 & 23 is 16
    // and is refused.
    if ((alignment & (alignment - 1)) != 0)
        return nullptr;
    void* pointer = nullptr;
    if (posix_memalign(&pointer, alignment, size == 0 ? 1 : size) != 0)
        return nullptr;
    return pointer;
}

void AnsiAllocator::Free(void* pointer, const char*)
{
    free(pointer);
}

void SetMemoryAllocator(IGeoMemoryAllocator* allocator)
{
    g_InstalledAllocator.store(allocator);
}

IGeoMemoryAllocator* GetMemoryAllocator()
{
    IGeoMemoryAllocator* installed = g_InstalledAllocator.load();
    return installed != nullptr ? installed : &g_BuiltInAllocator;
}

void* AlignedMalloc(size_t size, size_t alignment, const char* description)
{
    void* pointer = GetMemoryAllocator()->Allocate(size, alignment, description);
    if (pointer != nullptr)
        CountGeoAllocation(description, 1);
    return pointer;
}

void AlignedFree(void* pointer, const char* description)
{
    if (pointer == nullptr)
        return;
    // The description must be the one the block was allocated under; another would leave one count
    // too high and push the other too low.
    CountGeoAllocation(description, -1);
    GetMemoryAllocator()->Free(pointer, description);
}

template <>
GeoString<wchar_t> GeoString<wchar_t>::FromUtf8(const char* text)
{
    GeoString<wchar_t> result;
    if (text == nullptr)
        return result;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0)
    {
        const unsigned lead = *p;
        int extra = 0;
        uint32_t code = 0;
        // The smallest value this sequence length may encode. C0 AF decodes to 0x2F, below the
        // two-byte minimum 0x80, and so becomes U+FFFD.
        uint32_t minimum = 0;
        if (lead < 0x80)
        {
            code = lead;
        }
        else if ((lead & 0xE0) == 0xC0)
        {
            extra = 1;
            code = lead & 0x1F;
            minimum = 0x80;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            extra = 2;
            code = lead & 0x0F;
            minimum = 0x800;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            extra = 3;
            code = lead & 0x07;
            minimum = 0x10000;
        }
        else
        {
            result.m_Text.push_back(static_cast<wchar_t>(0xFFFD));
            ++p;
            continue;
        }
        ++p;
        bool valid = true;
        for (int i = 0; i < extra; ++i)
        {
            // The terminating zero fails this test too, so a cut sequence stops at the end of the
            // text. The failing byte is not consumed and is decoded next as a lead byte.
            if ((*p & 0xC0) != 0x80)
            {
                valid = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            code = (code << 6) | (*p & 0x3F);
            ++p;
        }
        if (!valid || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        result.m_Text.push_back(static_cast<wchar_t>(code));
    }
    return result;
}

GeoString<char> GeoGuid::ToHexString() const
{
    static const char kDigits[] = "0123456789abcdef";
    unsigned char bytes[16];
    memcpy(bytes, this, 16);
    char text[33];
    for (int i = 0; i < 16; ++i)
    {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    text[32] = '\0';
    return GeoString<char>(text);
}
} // namespace Geo

namespace Enlighten
{
namespace StandIn
{
namespace
{
std::mutex g_StandInMutex;
CallRecord g_CallRing[CallLog::kCapacity];
// Calls since the last Clear, not limited to the ring's size; modulo the capacity it gives the
// next slot to write.
size_t g_CallTotal = 0;
const int kFailureSlots = 16;
char g_PendingFailures[kFailureSlots][48];
int g_PendingFailureCount = 0;

void CopyOperationName(char (&target)[48], const char* operation)
{
    strncpy(target, operation != nullptr ? operation : "", sizeof(target) - 1);
    target[sizeof(target) - 1] = '\0';
}
} // namespace

namespace CallLog
{
void Record(const char* operation, std::initializer_list<int64_t> arguments)
{
    std::lock_guard<std::mutex> lock(g_StandInMutex);
    CallRecord& record = g_CallRing[g_CallTotal % kCapacity];
    CopyOperationName(record.operation, operation);
    record.argumentCount = 0;
    for (int64_t argument : arguments)
    {
        // A record has room for six arguments; further ones are dropped.
        if (record.argumentCount == 6)
            break;
        record.arguments[record.argumentCount++] = argument;
    }
    ++g_CallTotal;
}

void Clear()
{
    std::lock_guard<std::mutex> lock(g_StandInMutex);
    // Old records stay in the ring but are out of reach, because the readers derive the number
    // kept from this total.
    g_CallTotal = 0;
}

size_t Count()
{
    std::lock_guard<std::mutex> lock(g_StandInMutex);
    return g_CallTotal;
}

bool Get(size_t index, CallRecord& out)
{
    std::lock_guard<std::mutex> lock(g_StandInMutex);
    const size_t kept = g_CallTotal < (size_t)kCapacity ? g_CallTotal : (size_t)kCapacity;
    if (index >= kept)
        return false;
    // After 300 calls 256 are kept: index 0 maps to slot 44, the oldest, and index 255 to slot 43,
    // the newest.
    out = g_CallRing[(g_CallTotal - kept + index) % kCapacity];
    return true;
}

bool FindLast(const char* operation, CallRecord& out)
{
    std::lock_guard<std::mutex> lock(g_StandInMutex);
    const size_t kept = g_CallTotal < (size_t)kCapacity ? g_CallTotal : (size_t)kCapacity;
    for (size_t i = 0; i < kept; ++i)
    {
        const CallRecord& record = g_CallRing[(g_CallTotal - 1 - i) % kCapacity];
        if (strcmp(record.operation, operation) == 0)
        {
            out = record;
            return true;
        }
    }
    return false;
}
} // namespace CallLog

void FailNext(const char* operation)
{
    std::lock_guard<std::mutex> lock(g_StandInMutex);
    // Requests beyond the sixteenth are dropped. The same operation may be queued several times,
    // and each entry fails one call.
    if (g_PendingFailureCount < kFailureSlots)
        CopyOperationName(g_PendingFailures[g_PendingFailureCount++], operation);
}

bool ShouldFail(const char* operation)
{
    std::lock_guard<std::mutex> lock(g_StandInMutex);
    for (int i = 0; i < g_PendingFailureCount; ++i)
    {
        if (strcmp(g_PendingFailures[i], operation) == 0)
        {
            // Closes the gap so the remaining requests keep their order; with three pending and a
            // match at 0, two rows move down.
            memmove(g_PendingFailures[i], g_PendingFailures[i + 1], sizeof(g_PendingFailures[0]) * (size_t)(g_PendingFailureCount - i - 1));
            --g_PendingFailureCount;
            return true;
        }
    }
    return false;
}

void ClearFailures()
{
    std::lock_guard<std::mutex> lock(g_StandInMutex);
    g_PendingFailureCount = 0;
}

int64_t LiveAllocations(const char* description)
{
    // Takes the allocation mutex, not the log's, because these counts change under that one. A
    // description without a slot answers 0.
    std::lock_guard<std::mutex> lock(Geo::g_CountMutex);
    for (int i = 0; i < Geo::g_DescriptionCountUsed; ++i)
        if (strcmp(Geo::g_DescriptionCounts[i].description, description) == 0)
            return Geo::g_DescriptionCounts[i].live;
    return 0;
}

int64_t TotalLiveAllocations()
{
    std::lock_guard<std::mutex> lock(Geo::g_CountMutex);
    return Geo::g_TotalLive;
}
} // namespace StandIn
} // namespace Enlighten
