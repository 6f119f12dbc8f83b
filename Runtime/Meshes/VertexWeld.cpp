/*
 * Finds vertices that duplicate one another and computes a smaller numbering, in two independent
 * ways. The tolerance weld sorts vertices by a projection of their position, forms a group around
 * each one not yet placed and numbers the groups by their smallest recorded index; its other
 * overload only describes the present channels and hands them on. The exact weld hashes position
 * bits, compacts the arrays in place and then rewrites the index list through remap.
 */
#include "Runtime/Meshes/VertexWeld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Meshes/MeshTopology.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace
{
uint32_t WeldFloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// Copies the bytes instead of casting the pointer, so a channel may start at any address and have
// any stride.
float WeldReadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof(f));
    return f;
}

bool WeldChannelMatches(const WeldVerticesChannel& channel, size_t a, size_t b)
{
    const uint8_t* pa = channel.data + a * channel.stride;
    const uint8_t* pb = channel.data + b * channel.stride;
    switch (channel.format)
    {
    case kChannelFormatFloat:
    {
        float sum = 0.0f;
        for (size_t i = 0; i < channel.dimension; ++i)
        {
            const float d = WeldReadFloat(pa + 4 * i) - WeldReadFloat(pb + 4 * i);
            sum += d * d;
        }
        // Compares squares to avoid a root. The limit is inclusive: with tolerance 5, a difference
        // of (3, 4, 0) gives 25 <= 25 and matches.
        return sum <= channel.tolerance * channel.tolerance;
    }
    case kChannelFormatColor:
    case kChannelFormatByte:
        return std::memcmp(pa, pb, channel.dimension) == 0;
    default:
        ErrorString("Unsupported channel type in WeldVertices");
        // Reporting a match lets the remaining channels decide; false here would keep every pair
        // of vertices apart.
        return true;
    }
}

bool WeldInfluencesMatch(const BoneInfluence& a, const BoneInfluence& b)
{
    for (int i = 0; i < 4; ++i)
    {
        if (std::fabs(a.weight[i] - b.weight[i]) > 1e-6f || a.boneIndex[i] != b.boneIndex[i])
            return false;
    }
    return true;
}
}

void WeldVertices(const WeldVerticesInput& input, WeldVerticesOutput& output)
{
    if (input.channels.size() == 0 || input.channels[0].format != kChannelFormatFloat ||
        input.channels[0].dimension != 3)
    {
        ErrorString("WeldVertices expects float3 positions as first channel");
        return;
    }
    const WeldVerticesChannel& positions = input.channels[0];
    const float tolerance = positions.tolerance;
    const size_t n = input.vertexCount;

    dynamic_array<std::pair<float, uint32_t> > keys(kMemTempAlloc);
    keys.resize_uninitialized(n);
    for (size_t i = 0; i < n; ++i)
    {
        const uint8_t* p = positions.data + i * positions.stride;
        // The three weights form a vector of length about 1, so two positions a distance d apart
        // have keys that differ by at most about d. Near positions therefore end up near each
        // other in the sorted order.
        float key = WeldReadFloat(p) * 0.5546361f;
        key += WeldReadFloat(p + 4) * 0.5866002f;
        key += WeldReadFloat(p + 8) * 0.5901517f;
        keys[i] = std::make_pair(key, (uint32_t)i);
    }
    // Equal keys fall back to the vertex index, so the order, and with it the grouping, is the
    // same on each run.
    std::sort(keys.begin(), keys.end());

    dynamic_array<uint8_t> taken(n, 0, kMemTempAlloc);
    dynamic_array<uint32_t> groupOf(kMemTempAlloc);
    groupOf.resize_uninitialized(n);
    dynamic_array<std::pair<uint32_t, uint32_t> > groups(kMemTempAlloc); // (smallest index, group)
    uint32_t group = 0;
    for (size_t s = 0; s < n; ++s)
    {
        // taken is indexed by place in the sorted order, while groupOf is indexed by vertex
        // number.
        if (taken[s])
            continue;
        const uint32_t v = keys[s].second;
        groupOf[v] = group;
        taken[s] = 1;
        uint32_t smallest = v;
        // Candidates are compared with the seed v, not with other members, so a group does not
        // grow along a chain. With tolerance 1 and positions 0, 0.8 and 1.6 on a line, sorted in
        // that order, 0 takes 0.8, which then seeds nothing, and 1.6 starts its own group.
        for (size_t u = s + 1; u < n && keys[u].first - keys[s].first <= tolerance; ++u)
        {
            const uint32_t w = keys[u].second;
            bool matches = true;
            for (size_t c = 0; c < input.channels.size(); ++c)
            {
                if (!WeldChannelMatches(input.channels[c], v, w))
                {
                    matches = false;
                    break;
                }
            }
            if (!matches)
                continue;
            groupOf[w] = group;
            taken[u] = 1;
            smallest = std::min(smallest, w);
        }
        groups.push_back(std::make_pair(smallest, group));
        ++group;
    }
    std::sort(groups.begin(), groups.end());

    dynamic_array<uint32_t> position(kMemTempAlloc);
    position.resize_uninitialized(groups.size());
    output.keptVertices.resize_uninitialized(groups.size());
    for (size_t k = 0; k < groups.size(); ++k)
    {
        output.keptVertices[k] = groups[k].first;
        // Inverts the sorted order: groupOf holds numbers in order of creation, and position turns
        // them into output places.
        position[groups[k].second] = (uint32_t)k;
    }
    output.remap.resize_uninitialized(n);
    for (size_t i = 0; i < n; ++i)
        output.remap[i] = position[groupOf[i]];
}

void WeldVertices(const VertexDataInfo& vertexData, const dynamic_array<uint32_t>& perVertex, float tolerance,
                  WeldVerticesOutput& output)
{
    WeldVerticesInput input;
    input.vertexCount = vertexData.GetVertexCount();
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (!vertexData.HasChannel((ShaderChannel)channel))
            continue;
        const ChannelInfo& info = vertexData.GetChannel(channel);
        WeldVerticesChannel description;
        description.format = info.format;
        description.dimension = info.dimension;
        description.data = vertexData.GetChannelPointer(channel);
        description.stride = vertexData.GetChannelStride(channel);
        description.tolerance = tolerance;
        input.channels.push_back(description);
    }
    // An array of any other length, such as an empty one, is ignored. The values go in as a last
    // channel of four bytes compared exactly, so the positions stay first.
    if (perVertex.size() == input.vertexCount)
    {
        WeldVerticesChannel description;
        description.format = kChannelFormatByte;
        description.dimension = 4;
        description.data = reinterpret_cast<const uint8_t*>(perVertex.data());
        description.stride = 4;
        description.tolerance = 0.0f;
        input.channels.push_back(description);
    }
    WeldVertices(input, output);
}

bool WeldVertexArray(dynamic_array<Vector3f>& vertices, dynamic_array<BoneInfluence>& influences,
                     dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    const size_t n = vertices.size();
    const bool skinned = influences.size() != 0;
    // A power of two lets a mask pick the bucket: 5 vertices give 8 buckets and the mask 7. No
    // vertices still give one bucket.
    size_t buckets = 1;
    while (buckets < n)
        buckets <<= 1;
    const uint32_t kEmpty = 0xFFFFFFFFu;
    dynamic_array<uint32_t> heads(buckets, kEmpty, kMemTempAlloc);
    dynamic_array<uint32_t> next(kMemTempAlloc);
    next.resize_uninitialized(n);
    remap.resize_uninitialized(n);

    uint32_t kept = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f v = vertices[i];
        uint32_t h = WeldFloatBits(v.x) + 11u * WeldFloatBits(v.y) - 17u * WeldFloatBits(v.z);
        // 0.0 and -0.0 compare equal but differ in the sign bit. As the multipliers are odd, that
        // bit changes only the top bit of the sum, and clearing it puts both zeros in the same
        // bucket.
        h &= 0x7FFFFFFFu;
        const uint32_t bucket = (h ^ (h >> 12) ^ (h >> 22)) & (uint32_t)(buckets - 1);
        uint32_t match = kEmpty;
        // Chains hold new indices of kept vertices, newest first, so match can go straight into
        // remap.
        for (uint32_t j = heads[bucket]; j != kEmpty; j = next[j])
        {
            const Vector3f& k = vertices[j];
            if (k.x == v.x && k.y == v.y && k.z == v.z && (!skinned || WeldInfluencesMatch(influences[j], influences[i])))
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
        // kept never exceeds i, so this overwrites only entries that were already read.
        vertices[kept] = v;
        if (skinned)
            influences[kept] = influences[i];
        next[kept] = heads[bucket];
        heads[bucket] = kept;
        ++kept;
    }
    if (kept == n)
        return false;
    vertices.resize_uninitialized(kept);
    if (skinned)
        influences.resize_uninitialized(kept);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = remap[indices[i]];
    return true;
}

bool WeldVertexArray(dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    dynamic_array<BoneInfluence> noInfluences(kMemTempAlloc);
    return WeldVertexArray(vertices, noInfluences, indices, remap);
}
