/*
 * Turns a TestTome into one block of bytes: seven 32-bit header fields, then the object, gate and
 * occluder records, in the order in which Umbra.cpp computes their offsets. Values are copied in
 * the machine's own byte order, as the readers expect. No field is checked, so a test can write an
 * inverted box or a bad cluster and see it refused on loading.
 */
#include "Platform/Umbra/Tests/TomeWriter.h"

#include <cstring>

#include "Platform/Umbra/Umbra.h"

namespace Umbra
{
namespace
{
void Put(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    Put(out, &value, 4);
}
}

std::vector<uint8_t> WriteTestTome(const TestTome& tome)
{
    std::vector<uint8_t> out;
    // Loading compares this with the real byte count: three objects and one gate give 28 + 3 * 32
    // + 28 = 152.
    const uint32_t size = (uint32_t)(kTomeHeaderSize + tome.objects.size() * kTomeObjectSize +
                                     tome.gates.size() * kTomeGateSize + tome.occluders.size() * kTomeOccluderSize);
    PutU32(out, kTomeMagic);
    PutU32(out, kTomeVersion);
    PutU32(out, size);
    PutU32(out, (uint32_t)tome.objects.size());
    PutU32(out, (uint32_t)tome.gates.size());
    PutU32(out, (uint32_t)tome.clusterCount);
    PutU32(out, (uint32_t)tome.occluders.size());
    for (const TestTome::Object& object : tome.objects)
    {
        PutU32(out, (uint32_t)object.userID);
        Put(out, object.min, 12);
        Put(out, object.max, 12);
        PutU32(out, (uint32_t)object.cluster);
    }
    for (const TestTome::Gate& gate : tome.gates)
    {
        PutU32(out, (uint32_t)gate.userID);
        Put(out, gate.min, 12);
        Put(out, gate.max, 12);
    }
    for (const TestTome::Occluder& occluder : tome.occluders)
    {
        Put(out, occluder.min, 12);
        Put(out, occluder.max, 12);
    }
    return out;
}
}
