// Fuzz entry of the stored billboard asset. The first byte picks the reader
// (bit 0 clear: streamed; set: the type-tree reader against the older layout
// with per-image rotation flags); the rest is the stored form. What was read
// is then written as one billboard and as a batch of three through the
// billboard vertex writer into buffers of exactly the counts a draw reserves.
// Properties: no crash, hang or read past an array; an asset that would be
// drawn writes only indices below the vertex count of what it wrote.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/Tests/RootTypeTree.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Trees/BillboardAsset.h"
#include "Runtime/TreeShading/BillboardBatchManager.h"

namespace
{
/// The older layout: rotation flags after the image rectangles.
struct FuzzOldBillboard
{
    std::string name;
    float width = 1.0f, bottom = 0.0f, height = 2.0f;
    dynamic_array<Vector4f> imageTexCoords;
    dynamic_array<uint8_t> rotated;
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    PPtr<Orvel::Material> material;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(width, "width");
        transfer.Transfer(bottom, "bottom");
        transfer.Transfer(height, "height");
        transfer.Transfer(imageTexCoords, "imageTexCoords");
        transfer.Transfer(rotated, "rotated");
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
        transfer.Align();
        transfer.Transfer(material, "material");
    }
};

BillboardAsset* MakeFuzzBillboard()
{
    return static_cast<BillboardAsset*>(Object::Produce(226, 0, kMemBaseObject, kCreateObjectDefault));
}

const TypeTree& OldTree()
{
    static TypeTree tree = [] {
        FuzzOldBillboard old;
        return GenerateRootTypeTree(old, "BillboardAsset");
    }();
    return tree;
}

void DrawFuzzBillboard(const SharedBillboardData& data, size_t count)
{
    if (!data.IsDrawable())
        return;
    const size_t vertexCount = data.vertices.size();
    if (vertexCount * count > 65536)
        return;
    std::vector<uint8_t> vertices(vertexCount * count * BillboardBatchManager::kVertexStride);
    std::vector<uint16_t> indices(data.indices.size() * count);
    std::vector<BillboardBatchManager::BillboardInstance> instances(count);
    for (size_t i = 0; i < count; ++i)
        instances[i] = {&data, Vector3f((float)i, 0.0f, 0.0f), 1.0f, 1.0f, 0.0f, 0.0f};
    BillboardBatchManager::TransformBillboards(vertices.data(), indices.data(), data, instances.data(), 0, count);
    for (uint16_t index : indices)
        if (index >= vertexCount * count)
            std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = [] {
        FuzzEntrySupport::InitializeObjectModelFuzzEntry();
        return true;
    }();
    (void)initialized;
    if (size < 1 || size > (1u << 16))
        return 0;
    dynamic_array<uint8_t> bytes(kMemDefault);
    bytes.assign(data + 1, data + size);
    BillboardAsset* asset = MakeFuzzBillboard();
    if ((data[0] & 1) == 0)
    {
        TypeTree unused;
        FuzzEntrySupport::ReadObject(*asset, true, unused, bytes);
    }
    else
        FuzzEntrySupport::ReadObject(*asset, false, OldTree(), bytes);
    DrawFuzzBillboard(*asset->GetSharedData(), 1);
    DrawFuzzBillboard(*asset->GetSharedData(), 3);
    (void)asset->GetBounds();
    FuzzEntrySupport::DestroyObject(asset);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    auto withMode = [](uint8_t mode, const dynamic_array<uint8_t>& stored) {
        dynamic_array<uint8_t> bytes(kMemDefault);
        bytes.push_back(mode);
        bytes.insert(bytes.end(), stored.begin(), stored.end());
        return bytes;
    };
    // The quad of the sample scene, streamed.
    BillboardAsset* asset = MakeFuzzBillboard();
    asset->SetName("Board");
    asset->SetWidth(1.0f);
    asset->SetHeight(2.0f);
    dynamic_array<Vector4f> images;
    images.push_back(Vector4f(0, 0, 1, 1));
    asset->SetImages(images);
    dynamic_array<Vector2f> vertices;
    for (const Vector2f& v : {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)})
        vertices.push_back(v);
    asset->SetVertices(vertices);
    dynamic_array<uint16_t> indices;
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        indices.push_back(i);
    asset->SetIndices(indices);
    FuzzEntrySupport::WriteSeed(folder, "quad", withMode(0, FuzzEntrySupport::WriteStreamed(*asset)));
    // Indices past the vertices and seventeen images.
    indices.push_back(9);
    asset->SetIndices(indices);
    images.resize_initialized(17, Vector4f(0.5f, 0.5f, -0.5f, -0.5f));
    asset->SetImages(images);
    FuzzEntrySupport::WriteSeed(folder, "past-the-end", withMode(0, FuzzEntrySupport::WriteStreamed(*asset)));
    FuzzEntrySupport::DestroyObject(asset);
    // The older layout with rotation flags (0, 1) over two images.
    FuzzOldBillboard old;
    old.name = "Old";
    old.imageTexCoords.push_back(Vector4f(0, 0, 0.5f, 0.5f));
    old.imageTexCoords.push_back(Vector4f(0.5f, 0, 0.5f, 0.5f));
    old.rotated.push_back(0);
    old.rotated.push_back(1);
    old.vertices = vertices;
    old.indices.push_back(0);
    old.indices.push_back(1);
    old.indices.push_back(2);
    FuzzEntrySupport::WriteSeed(folder, "version-1-rotated", withMode(1, WriteStreamed(old)));
}
