// Writes the seed corpus of the Transform reader fuzz entry into the folder
// given, from the streamed layout: three Transforms with references by local
// ID (1-3 the Transforms A, B and C, 4-6 their game objects, 0 nothing); B and
// C are rect transforms, their five rect values following the transform's.

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Serialize/Tests/ByteStreamBuilder.h"
#include "Runtime/Serialize/Tests/Fuzz/SeedCorpusWriter.h"

namespace
{
struct SeedTransform
{
    int gameObject;
    float rotation[4];
    float position[3];
    float scale[3];
    std::vector<int> children;
    int father;
    /// Anchor min, anchor max, anchored position, size delta, pivot (rect transforms).
    std::vector<float> rect = {0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 100, 100, 0.5f, 0.5f};
};

void Write(ByteStreamBuilder& bytes, const SeedTransform& t)
{
    bytes.Int(0).Int64(t.gameObject);
    for (float v : t.rotation)
        bytes.Float(v);
    for (float v : t.position)
        bytes.Float(v);
    for (float v : t.scale)
        bytes.Float(v);
    bytes.Int((int32_t)t.children.size());
    for (int child : t.children)
        bytes.Int(0).Int64(child);
    bytes.Int(0).Int64(t.father);
}

void WriteRect(ByteStreamBuilder& bytes, const SeedTransform& t)
{
    Write(bytes, t);
    for (float v : t.rect)
        bytes.Float(v);
}

std::vector<uint8_t> Seed(const SeedTransform& a, const SeedTransform& b, const SeedTransform& c)
{
    ByteStreamBuilder bytes;
    Write(bytes, a);
    WriteRect(bytes, b);
    WriteRect(bytes, c);
    return bytes.GetBytes();
}

std::vector<std::vector<uint8_t> > Seeds()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<std::vector<uint8_t> > seeds;
    // A sound chain A > B > C.
    seeds.push_back(Seed({4, {0, 0, 0, 1}, {1, 2, 3}, {1, 1, 1}, {2}, 0},
                         {5, {0, 0.6f, 0, 0.8f}, {0, 1, 0}, {2, 2, 2}, {3}, 1},
                         {6, {0, 0, 0, 1}, {0, 0, 1}, {-1, 1, 1}, {}, 2}));
    // A loop of fathers: A under C, B under A, C under B.
    seeds.push_back(Seed({4, {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {2}, 3},
                         {5, {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {3}, 1},
                         {6, {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {1}, 2}));
    // Broken lists: duplicates, nothing, a game object where a Transform belongs, a stranger's child.
    seeds.push_back(Seed({4, {nan, 0, 0, 1}, {inf, 1, 2}, {1, -inf, 1}, {2, 0, 2, 5, 3}, 0},
                         {5, {0, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {}, 1},
                         {6, {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {1}, 2}));
    // Itself as its own father and child.
    seeds.push_back(Seed({4, {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {1}, 1},
                         {5, {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {}, 0},
                         {6, {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {}, 0}));
    // Stretched rects in a chain, then rect values that are not finite or far out.
    seeds.push_back(Seed({4, {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {2}, 0},
                         {5, {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {3}, 1, {0, 0, 1, 1, 0, 0, 800, 600, 0, 0}},
                         {6, {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {}, 2, {0, 0, 1, 1, 10, 20, -5, 0, 1, 1}}));
    seeds.push_back(Seed({4, {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {2}, 0},
                         {5, {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {3}, 1, {nan, 0, inf, 1, 0, -inf, 1e38f, 1e38f, 0, 0}},
                         {6, {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {}, 2, {-1e38f, 0, 1e38f, 1, nan, 0, 1e38f, -1e38f, 1e30f, 1}}));
    // Finite rect values at the edge of the float range, in a chain and in both signs.
    const float big = 3e38f;
    const float max = std::numeric_limits<float>::max();
    const std::vector<float> allBig(10, big);
    const std::vector<float> mixedBig = {-big, big, big, -big, big, -big, -big, big, big, big};
    const std::vector<float> largest = {0, -max, max, 1, -max, max, max, max, -max, 1};
    const std::vector<float> hugeSize = {0, 0, 1, 1, 0, 0, max, -max, 0.5f, 0.5f};
    seeds.push_back(Seed({4, {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {2}, 0},
                         {5, {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {3}, 1, allBig},
                         {6, {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {}, 2, mixedBig}));
    seeds.push_back(Seed({4, {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {2}, 0},
                         {5, {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {3}, 1, largest},
                         {6, {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {}, 2, hugeSize}));
    // Truncated, and a child count far beyond the data.
    std::vector<uint8_t> truncated = seeds[0];
    truncated.resize(truncated.size() / 2);
    seeds.push_back(truncated);
    ByteStreamBuilder huge;
    huge.Int(0).Int64(4);
    for (int i = 0; i < 10; ++i)
        huge.Float(1.0f);
    huge.Int(0x7fffffff);
    seeds.push_back(huge.GetBytes());
    seeds.push_back(std::vector<uint8_t>());
    return seeds;
}
}

int main(int argc, char** argv)
{
    return SeedCorpusWriter::Main(argc, argv, &Seeds);
}
