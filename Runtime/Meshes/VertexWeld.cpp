#include "Runtime/Meshes/VertexWeld.h"

#include <cstring>

namespace
{
uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}
}

bool WeldVertexArray(dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    const size_t n = vertices.size();
    size_t buckets = 1;
    while (buckets < n)
        buckets <<= 1;
    const uint32_t kEmpty = 0xFFFFFFFFu;
    dynamic_array<uint32_t> heads(kMemTempAlloc), next(kMemTempAlloc);
    heads.resize_uninitialized(buckets);
    for (size_t i = 0; i < buckets; ++i)
        heads[i] = kEmpty;
    next.resize_uninitialized(n);
    remap.resize_uninitialized(n);

    uint32_t kept = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f v = vertices[i];
        uint32_t h = FloatBits(v.x) + 11u * FloatBits(v.y) - 17u * FloatBits(v.z);
        h &= 0x7FFFFFFFu;
        const uint32_t bucket = (h ^ (h >> 12) ^ (h >> 22)) & (uint32_t)(buckets - 1);
        uint32_t match = kEmpty;
        for (uint32_t j = heads[bucket]; j != kEmpty; j = next[j])
        {
            const Vector3f& k = vertices[j];
            if (k.x == v.x && k.y == v.y && k.z == v.z)
            {
                match = j;
                break;
            }
        }
        if (match != kEmpty)
        {
            remap[i] = (uint16_t)match;
            continue;
        }
        remap[i] = (uint16_t)kept;
        vertices[kept] = v;
        next[kept] = heads[bucket];
        heads[bucket] = kept;
        ++kept;
    }
    if (kept == n)
        return false;
    vertices.resize_uninitialized(kept);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = remap[indices[i]];
    return true;
}
