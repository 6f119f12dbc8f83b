// Fuzz entry of the argument tests of the terrain asset's alphamap, detail-layer
// and tree-instance calls for scripts (Runtime/Terrain/TerrainScriptArguments.h)
// and what the calls do once the tests let them through, on a small asset:
// alphamaps of 16 texels a side, a 32 x 32 detail grid of two layers, three
// tree instances. Byte 0 picks the call (mod 5): GetAlphamaps,
// SetAlphamaps, GetDetailLayer, SetDetailLayer, SetTreeInstance; byte 1 the
// number of splat layers (mod 9); bytes 2-17 a rectangle (x, y, width,
// height, little-endian signed 32-bit), 18-21 the length of the array a script
// hands over, 22-25 the detail layer or tree index; the rest are the bytes of
// that array (repeated, zeros without bytes) or of the tree record.
// Properties: nothing crashes, every read and write stays inside its array
// (the sanitizers see the vectors' ends), a refused call changes nothing.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainScriptArguments.h"
#include "Runtime/Terrain/TreeDatabase.h"

namespace
{
constexpr int kFuzzAlphamapResolution = 16;
constexpr int64_t kFuzzMaxElements = 1 << 20;

int32_t FuzzInt(const uint8_t* p)
{
    return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24));
}

TerrainData& FuzzAsset()
{
    static TerrainData* data = nullptr;
    if (data == nullptr)
    {
        FuzzEntrySupport::InitializeFuzzEntry();
        EnsureObjectModel();
        SetGfxDevice(new RecordingGfxDevice());
        data = static_cast<TerrainData*>(
            Object::Produce(TerrainData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        data->GetHeightmap().SetResolution(33);
        data->GetHeightmap().SetSize(Vector3f(64, 10, 64));
        data->GetSplatDatabase().SetAlphamapResolution(kFuzzAlphamapResolution);
        data->GetDetailDatabase().SetDetailResolution(32, 8);
        data->GetDetailDatabase().SetDetailPrototypes(std::vector<DetailPrototype>(2));
        data->GetTreeDatabase().SetTreePrototypes(std::vector<TreePrototype>(2));
    }
    return *data;
}

/// The script's array: length elements of T from the input's bytes.
template<class T>
std::vector<T> FuzzArray(const uint8_t* bytes, size_t size, int32_t length)
{
    std::vector<T> out((size_t)length);
    if (size == 0)
        return out;
    std::vector<uint8_t> raw(out.size() * sizeof(T));
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = bytes[i % size];
    if (!raw.empty())
        std::memcpy(static_cast<void*>(out.data()), raw.data(), raw.size());
    return out;
}

std::vector<uint8_t> DetailCells(const DetailDatabase& details)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < details.GetPatchCount(); ++y)
        for (int x = 0; x < details.GetPatchCount(); ++x)
        {
            const DetailPatch& patch = details.GetPatch(x, y);
            out.insert(out.end(), patch.numberOfObjects.begin(), patch.numberOfObjects.end());
        }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 26)
        return 0;
    TerrainData& asset = FuzzAsset();
    const int call = data[0] % 5;
    const int x = FuzzInt(data + 2), y = FuzzInt(data + 6), w = FuzzInt(data + 10), h = FuzzInt(data + 14);
    const int32_t length = FuzzInt(data + 18);
    const int index = FuzzInt(data + 22);
    const uint8_t* rest = data + 26;
    const size_t restSize = size - 26;
    using namespace TerrainScriptArguments;

    SplatDatabase& splats = asset.GetSplatDatabase();
    const size_t layers = data[1] % 9;
    if (splats.GetSplatPrototypes().size() != layers)
        splats.SetSplatPrototypes(std::vector<SplatPrototype>(layers));
    DetailDatabase& details = asset.GetDetailDatabase();
    TreeDatabase& trees = asset.GetTreeDatabase();
    if (trees.GetInstances().size() != 3)
    {
        TreeInstance tree;
        tree.position = Vector3f(0.5f, 0.0f, 0.5f);
        trees.GetInstances().assign(3, tree);
    }

    if (call == 0)
    {
        if (GetAlphamapsSigns(x, y, w, h) != nullptr ||
            AlphamapRectangle(splats.GetAlphamapResolution(), x, y, w, h, kGetAlphamapsInvalid) != nullptr)
            return 0;
        std::vector<float> out((size_t)w * (size_t)h * layers);
        if (!out.empty())
            splats.GetAlphamaps((unsigned)x, (unsigned)y, (unsigned)w, (unsigned)h, out.data());
    }
    else if (call == 1)
    {
        if (length < 0 || length > kFuzzMaxElements)
            return 0;
        const std::vector<float> in = FuzzArray<float>(rest, restSize, length);
        if (ArrayMatchesRectangle(length, w, h, (int)layers) == nullptr &&
            AlphamapRectangle(splats.GetAlphamapResolution(), x, y, w, h, kSetAlphamapsInvalid) == nullptr)
            splats.SetAlphamaps(x, y, w, h, in.data());
    }
    else if (call == 2)
    {
        // The zeroed result is made once both tests let the rectangle through.
        if (ResultRectangle(w, h) != nullptr || DetailLayerRectangle(details, w, h) != nullptr)
            return 0;
        std::vector<int> out((size_t)w * (size_t)h, 0);
        if (w > 0 && h > 0)
            details.GetLayer(x, y, w, h, index, out.data());
    }
    else if (call == 3)
    {
        if (length < 0 || length > kFuzzMaxElements)
            return 0;
        const std::vector<int> in = FuzzArray<int>(rest, restSize, length);
        const std::vector<uint8_t> before = DetailCells(details);
        if (ArrayMatchesRectangle(length, w, h, 1) == nullptr)
        {
            if (w > 0 && h > 0)
                details.SetLayer(x, y, w, h, index, in.data());
        }
        else if (DetailCells(details) != before)
            abort();
    }
    else
    {
        const std::vector<TreeInstance> given = FuzzArray<TreeInstance>(rest, restSize, 1);
        const std::vector<TreeInstance> before = trees.GetInstances();
        if (TreeInstanceIndex(index, trees.GetInstances().size()) == nullptr &&
            TreeInstanceChange(trees.GetInstances()[(size_t)index], given[0]) == nullptr)
            trees.SetTree(index, given[0]);
        else if (std::memcmp(before.data(), trees.GetInstances().data(), before.size() * sizeof(TreeInstance)) != 0)
            abort();
    }
    return 0;
}

namespace
{
std::vector<uint8_t> CallSeed(int call, int layers, int x, int y, int w, int h, int length, int index,
                              const std::vector<uint8_t>& rest)
{
    std::vector<uint8_t> out = {(uint8_t)call, (uint8_t)layers};
    for (int32_t v : {x, y, w, h, length, index})
        for (int k = 0; k < 4; ++k)
            out.push_back((uint8_t)((uint32_t)v >> (8 * k)));
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

std::vector<uint8_t> FloatBytes(float value)
{
    std::vector<uint8_t> out(4);
    std::memcpy(out.data(), &value, 4);
    return out;
}

std::vector<uint8_t> TreeBytes(float x, float z, int prototype)
{
    TreeInstance tree;
    tree.position = Vector3f(x, 0.0f, z);
    tree.widthScale = tree.heightScale = 1.0f;
    tree.index = prototype;
    std::vector<uint8_t> out(sizeof(tree));
    std::memcpy(out.data(), &tree, sizeof(tree));
    return out;
}
} // namespace

// Seeds: each call inside, past the edges, with negative sizes and wrong
// lengths; a NaN weight; a tree moved, recoloured and given another prototype.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    const struct { const char* name; std::vector<uint8_t> bytes; } seeds[] = {
        {"get-alphamaps", CallSeed(0, 2, 0, 0, 16, 16, 0, 0, {})},
        {"get-alphamaps-past-edge", CallSeed(0, 5, 15, 0, 2, 1, 0, 0, {})},
        {"set-alphamaps", CallSeed(1, 2, 2, 3, 4, 2, 16, 0, FloatBytes(0.5f))},
        {"set-alphamaps-nan", CallSeed(1, 1, 0, 0, 1, 1, 1, 0, FloatBytes(__builtin_nanf("")))},
        {"set-alphamaps-wrong-length", CallSeed(1, 4, 0, 0, 2, 2, 15, 0, FloatBytes(1.0f))},
        {"get-detail-layer", CallSeed(2, 0, 6, 5, 4, 3, 0, 1, {})},
        {"get-detail-layer-extreme", CallSeed(2, 0, 2147483000, 0, 2000, 1, 0, 0, {})},
        {"set-detail-layer", CallSeed(3, 0, 6, 5, 4, 3, 12, 1, {7, 0, 0, 0, 200, 1, 0, 0})},
        {"set-detail-layer-negative", CallSeed(3, 0, 6, 5, -4, -3, 12, 1, {7, 0, 0, 0})},
        {"set-tree-recoloured", CallSeed(4, 0, 0, 0, 0, 0, 0, 1, TreeBytes(0.5f, 0.5f, 0))},
        {"set-tree-moved", CallSeed(4, 0, 0, 0, 0, 0, 0, 2, TreeBytes(0.501f, 0.5f, 0))},
        {"set-tree-prototype", CallSeed(4, 0, 0, 0, 0, 0, 0, 0, TreeBytes(0.5f, 0.5f, 1))},
        {"set-tree-index", CallSeed(4, 0, 0, 0, 0, 0, 0, 3, TreeBytes(0.5f, 0.5f, 0))},
    };
    for (const auto& s : seeds)
        FuzzEntrySupport::WriteSeed(folder, s.name, s.bytes.data(), s.bytes.size());
}
