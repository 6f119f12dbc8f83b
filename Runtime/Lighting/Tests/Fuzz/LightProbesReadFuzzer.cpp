// Fuzz entry of the LightProbes reader. The first input byte picks the
// streamed or the type-tree reader; the rest is the stored data.
// Properties: no crash or hang; after the read every cell's corners and
// neighbours, every probe-set range and every map value lie inside their
// arrays, and walks and look-ups over the loaded data stay inside them.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// One object and one tree serve the whole process, so whatever an input loads stays in the object
// until it is replaced.
struct Fixture
{
    LightProbes* probes;
    TypeTree tree;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    static bool initialized = false;
    // Later calls return here, so the set-up below runs once however many inputs arrive.
    if (initialized)
        return fixture;
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    new PersistentManagerDouble();
    fixture.probes = static_cast<LightProbes*>(Object::Produce(258, 0, kMemBaseObject, kCreateObjectDefault));
    // The tree is generated from the default object, so it describes the current layout; the
    // type-tree reader needs it to interpret the stored bytes.
    GenerateTypeTree(*fixture.probes, &fixture.tree);
    initialized = true;
    return fixture;
}

// Aborting ends the process, which the fuzzer records as a crash together with the input that
// caused it. Unlike assert, this does not depend on NDEBUG.
void Check(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "LightProbes read property broken: %s\n", what);
    abort();
}

Hash128 HashOf(uint64_t low)
{
    Hash128 h;
    h.hashData.u64[0] = low;
    return h;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fixture& fixture = GetFixture();
    // An empty input has no selector byte, so data[0] must not be read.
    if (size == 0)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // An input of one byte gives an empty range here, and the reader then runs on no data at all.
    bytes.assign(data + 1, data + size);
    LightProbes& probes = *fixture.probes;
    // Replaces what the previous input loaded, so that a read that stops early is not judged on
    // old cells or probe sets.
    probes.SetLightProbeData(LightProbes::LightProbeData());
    FuzzEntrySupport::ReadObject(probes, (data[0] & 1) == 0, fixture.tree, bytes);

    const LightProbes::LightProbeData& d = probes.GetData();
    const int cells = probes.GetNumTetrahedra();
    for (const Tetrahedron& cell : d.m_Tetrahedralization.m_Tetrahedra)
    {
        for (int k = 0; k < 4; ++k)
        {
            Check(cell.neighbors[k] >= 0 && cell.neighbors[k] < cells, "neighbour inside the cells");
            // The first three corners must be real probes. The fourth may be negative, which marks
            // a cell with three corners, such as the seed cell with corners 0, 1, 2, -2.
            if (k < 3 || cell.indices[3] >= 0)
                Check(cell.indices[k] >= 0 && cell.indices[k] < d.GetNumProbes(), "corner inside the probes");
        }
    }
    for (const ProbeSetIndex& set : d.m_ProbeSets)
        Check(set.m_Offset >= 0 && set.m_Size >= 0 && (int64_t)set.m_Offset + set.m_Size <= d.GetNumProbes(),
              "probe set inside the probes");
    for (const auto& entry : d.m_NonTetrahedralizedProbeSetIndexMap)
        Check(entry.second >= 0 && entry.second < (int)d.m_ProbeSets.size(), "map value inside the sets");

    SphericalHarmonicsL2 sh;
    // This variable is not reset between the three look-ups, so whatever one of them leaves in it
    // is what the next one gets.
    int cell = 0;
    Vector4f weights;
    float t;
    // With the seed's first cell, these are a corner, a point inside (0.3 + 0.2 + 0.1 is below 1)
    // and a point far outside.
    const Vector3f points[3] = {Vector3f(0, 0, 0), Vector3f(0.3f, 0.2f, 0.1f), Vector3f(100, -50, 7)};
    for (const Vector3f& p : points)
        probes.GetInterpolatedLightProbe(p, 1.0f, cell, weights, t, sh);
    probes.ApplyFromSceneLoad();
    for (const auto& entry : d.m_NonTetrahedralizedProbeSetIndexMap)
        probes.GetNonTetrahedralizedProbeSetIndexOffsetAndSize(entry.first);
    probes.GetCombinedProbe(1, 1.0f, sh);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    Fixture& fixture = GetFixture();
    LightProbes& probes = *fixture.probes;
    LightProbes::LightProbeData data;
    // The first four positions span a tetrahedron. The fifth, at index 4, belongs to the probe set
    // below, whose offset 4 plus size 1 just reaches the probe count of 5.
    const Vector3f positions[5] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1),
                                   Vector3f(1, 1, 1)};
    data.m_Positions.assign(positions, positions + 5);
    Tetrahedron cells[2];
    std::memset(cells, 0, sizeof(cells));
    // Each array holds four corners and then four neighbours. The copies below start at indices,
    // so they rely on neighbors following it directly in Tetrahedron.
    const int a[8] = {0, 1, 2, 3, 1, 0, 0, 1};
    const int b[8] = {0, 1, 2, -2, 1, 1, 1, 0};
    std::memcpy(cells[0].indices, a, sizeof(a));
    std::memcpy(cells[1].indices, b, sizeof(b));
    cells[0].matrix.Get(0, 0) = cells[0].matrix.Get(1, 1) = cells[0].matrix.Get(2, 2) = 1.0f;
    cells[1].matrix.Get(1, 3) = 1.0f;
    cells[1].matrix.Get(2, 2) = 1.0f;
    data.m_Tetrahedralization.SetTetrahedra(cells, cells + 2);
    const Vector3f rays[5] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, 1),
                              Vector3f(1, 1, 1)};
    data.m_Tetrahedralization.SetHullRays(rays, rays + 5);
    ProbeSetIndex set;
    set.m_Hash = HashOf(3);
    set.m_Offset = 4;
    set.m_Size = 1;
    data.m_ProbeSets.push_back(set);
    // The key equals the set's hash and the value 0 is that set's position in m_ProbeSets.
    data.m_NonTetrahedralizedProbeSetIndexMap.push_unsorted(std::make_pair(HashOf(3), 0));
    probes.SetLightProbeData(data);
    SphericalHarmonicsL2 baked[5];
    for (int i = 0; i < 5; ++i)
    {
        for (float& f : baked[i].sh)
            f = (float)i;
    }
    probes.SetBakedCoefficients(baked, 5);

    auto write = [folder](const char* name, bool streamed, const dynamic_array<uint8_t>& stored) {
        dynamic_array<uint8_t> seed(kMemTempAlloc);
        // Must agree with the parity test in LLVMFuzzerTestOneInput: even is streamed, odd is the
        // type tree.
        seed.push_back(streamed ? 0 : 1);
        seed.insert(seed.end(), stored.begin(), stored.end());
        FuzzEntrySupport::WriteSeed(folder, name, seed);
    };
    const dynamic_array<uint8_t> stored = FuzzEntrySupport::WriteStreamed(probes);
    write("probes-streamed", true, stored);
    // The same bytes suit both readers because the tree describes the layout that was just
    // written.
    write("probes-tree", false, stored);
    dynamic_array<uint8_t> cut(stored);
    // Keeps the first half, so the data ends before the reader has all it expects.
    cut.resize_uninitialized(cut.size() / 2);
    write("probes-truncated", true, cut);
    probes.SetLightProbeData(LightProbes::LightProbeData());
    write("probes-empty", false, FuzzEntrySupport::WriteStreamed(probes));
}
