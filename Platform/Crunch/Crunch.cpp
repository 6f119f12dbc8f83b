// The production crunch back end: no decompressor library exists on this
// system, so a context only remembers that unpacking started and the header
// can never be read.

#include "Platform/Crunch/Crunch.h"

#include <atomic>
#include <new>

namespace
{
// Marks a context as one that UnsupportedBegin made; IsValid compares against it because callers
// hold contexts as untyped pointers.
const uint32_t kContextMagic = 0x43524E43; // "CRNC"

struct UnsupportedContext
{
    uint32_t magic;
};

CrunchUnpackContext UnsupportedBegin(const void* data, uint32_t size)
{
    // Null or empty data is refused; of other data nothing is read or kept.
    if (data == nullptr || size == 0)
        return nullptr;
    // The nothrow form turns a failed allocation into the same null answer as refused input.
    return new (std::nothrow) UnsupportedContext{kContextMagic};
}

bool IsValid(CrunchUnpackContext context)
{
    return context != nullptr && static_cast<UnsupportedContext*>(context)->magic == kContextMagic;
}

bool UnsupportedGetTextureInfo(CrunchUnpackContext, CrunchTextureInfo*)
{
    return false;
}

bool UnsupportedUnpackLevel(CrunchUnpackContext, void**, uint32_t, uint32_t, uint32_t)
{
    return false;
}

bool UnsupportedEnd(CrunchUnpackContext context)
{
    if (!IsValid(context))
        return false;
    UnsupportedContext* state = static_cast<UnsupportedContext*>(context);
    state->magic = 0;
    delete state;
    return true;
}

const CrunchBackend kUnsupportedBackend = {&UnsupportedBegin, &UnsupportedGetTextureInfo, &UnsupportedUnpackLevel,
                                           &UnsupportedEnd};
// Atomic, so a back end can be set while another thread loads the pointer.
std::atomic<const CrunchBackend*> gBackend{&kUnsupportedBackend};
}

void SetCrunchBackend(const CrunchBackend* backend)
{
    // Null maps to the built-in table, so the pointer is never null and the calls below use it
    // unchecked. A context does not record its back end: it must be ended under the one that began
    // it, so switch only while none is open.
    gBackend.store(backend != nullptr ? backend : &kUnsupportedBackend);
}

CrunchUnpackContext CrunchUnpackBegin(const void* data, uint32_t size)
{
    return gBackend.load()->begin(data, size);
}

bool CrunchGetTextureInfo(CrunchUnpackContext context, CrunchTextureInfo* info)
{
    // Refused here, before any back end sees the record, unless the caller has set m_StructSize to
    // 40.
    if (context == nullptr || info == nullptr || info->m_StructSize != sizeof(CrunchTextureInfo))
        return false;
    return gBackend.load()->getTextureInfo(context, info);
}

bool CrunchUnpackLevel(CrunchUnpackContext context, void** destinations, uint32_t destinationSize, uint32_t rowPitch,
                       uint32_t level)
{
    // Level 15 is the last one passed on.
    if (context == nullptr || destinations == nullptr || level >= 16)
        return false;
    return gBackend.load()->unpackLevel(context, destinations, destinationSize, rowPitch, level);
}

bool CrunchUnpackEnd(CrunchUnpackContext context)
{
    if (context == nullptr)
        return false;
    return gBackend.load()->end(context);
}
