/*
 * Puts a test-controlled decompressor behind the crunch interface, so that tests can drive
 * unpacking with bytes they made themselves. A test builds a container with WriteFakeCrunch and
 * keeps a FakeCrunch alive while the tested code calls Begin, GetInfo, Unpack and End through the
 * backend table. Those callbacks are static and reach the living object through s_Current, so one
 * instance at a time may exist. Afterwards the test reads the recorded calls and the count of open
 * contexts.
 */
#pragma once

// A stand-in crunch decompressor for tests. Its "crunched" data is a small
// container of our own: a header naming the format code, the level count, the
// face count and whether ending fails, a table of level byte counts, then for
// each level the raw DXT bytes of every face. It records every unpack call.

#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/Crunch/Crunch.h"

namespace texturetests
{
struct FakeCrunchHeader
{
    uint32_t magic;
    uint32_t format;
    uint32_t levels;
    uint32_t faces;
    // Nonzero makes End report failure, though it still frees the context.
    uint32_t endFails;
};

const uint32_t kFakeCrunchMagic = 0x4B414646; // "FFAK"

struct FakeUnpackCall
{
    // One pointer per face, in face order; the pixels behind them still belong to the caller.
    std::vector<uint8_t*> destinations;
    uint32_t destinationSize;
    uint32_t rowPitch;
    uint32_t level;
};

/// Writes a container: levelBytes[l] bytes per face and level, filled from fill(level, face, index).
template<class Fill>
std::vector<uint8_t> WriteFakeCrunch(uint32_t format, const std::vector<uint32_t>& levelBytes, uint32_t faces,
                                     bool endFails, Fill fill)
{
    FakeCrunchHeader header = {kFakeCrunchMagic, format, (uint32_t)levelBytes.size(), faces, endFails ? 1u : 0u};
    // Two levels give 20 + 2 * 4 = 28 bytes before the first pixel byte.
    std::vector<uint8_t> out(sizeof(header) + levelBytes.size() * 4);
    memcpy(out.data(), &header, sizeof(header));
    memcpy(out.data() + sizeof(header), levelBytes.data(), levelBytes.size() * 4);
    // Faces lie inside levels; Unpack computes its offsets from this order.
    for (uint32_t level = 0; level < levelBytes.size(); ++level)
        for (uint32_t face = 0; face < faces; ++face)
            for (uint32_t i = 0; i < levelBytes[level]; ++i)
                out.push_back(fill(level, face, i));
    return out;
}

/// The decompressor behind SetCrunchBackend while it lives.
class FakeCrunch
{
public:
    FakeCrunch()
    {
        // Set before the backend is installed, because the callbacks dereference it; the
        // destructor undoes both in reverse.
        s_Current = this;
        SetCrunchBackend(&kBackend);
    }
    ~FakeCrunch()
    {
        SetCrunchBackend(nullptr);
        s_Current = nullptr;
    }

    // Holds refused calls too, in call order.
    std::vector<FakeUnpackCall> calls;
    // Back at zero once each Begin has had its End.
    int openContexts = 0;

private:
    struct Context
    {
        const uint8_t* data;
        uint32_t size;
        FakeCrunchHeader header;
    };

    static CrunchUnpackContext Begin(const void* data, uint32_t size)
    {
        // The zeroed header makes data shorter than a header fail the magic test in GetInfo. The
        // data is not copied, so it must outlive the context.
        Context* context = new Context{(const uint8_t*)data, size, {}};
        if (size >= sizeof(FakeCrunchHeader))
            memcpy(&context->header, data, sizeof(FakeCrunchHeader));
        ++s_Current->openContexts;
        return context;
    }

    static bool GetInfo(CrunchUnpackContext handle, CrunchTextureInfo* info)
    {
        const Context* context = (const Context*)handle;
        // The caller has to fill in m_StructSize before asking.
        if (context->header.magic != kFakeCrunchMagic || info->m_StructSize != 40)
            return false;
        info->m_Format = context->header.format;
        info->m_Levels = context->header.levels;
        info->m_Faces = context->header.faces;
        return true;
    }

    static bool Unpack(CrunchUnpackContext handle, void** destinations, uint32_t destinationSize, uint32_t rowPitch,
                       uint32_t level)
    {
        const Context* context = (const Context*)handle;
        const FakeCrunchHeader& header = context->header;
        FakeUnpackCall call = {{}, destinationSize, rowPitch, level};
        for (uint32_t face = 0; face < header.faces; ++face)
            call.destinations.push_back((uint8_t*)destinations[face]);
        // Recorded before the checks below, so a test also sees calls that return false.
        s_Current->calls.push_back(call);
        if (level >= header.levels)
            return false;
        const uint8_t* table = context->data + sizeof(FakeCrunchHeader);
        // With levels of 32 and 8 bytes and two faces, level 1 starts at 20 + 8 + 2 * 32 = 92. The
        // loop ends with bytes holding the requested level's size per face.
        size_t offset = sizeof(FakeCrunchHeader) + header.levels * 4;
        uint32_t bytes = 0;
        for (uint32_t l = 0; l <= level; ++l)
        {
            memcpy(&bytes, table + 4 * l, 4);
            if (l < level)
                offset += (size_t)bytes * header.faces;
        }
        if (bytes > destinationSize)
            return false;
        for (uint32_t face = 0; face < header.faces; ++face)
            memcpy(destinations[face], context->data + offset + (size_t)face * bytes, bytes);
        return true;
    }

    static bool End(CrunchUnpackContext handle)
    {
        Context* context = (Context*)handle;
        // Read before the delete, which frees the header.
        const bool fails = context->header.endFails != 0;
        delete context;
        --s_Current->openContexts;
        return !fails;
    }

    static constexpr CrunchBackend kBackend = {&Begin, &GetInfo, &Unpack, &End};
    static inline FakeCrunch* s_Current = nullptr;
};
}
