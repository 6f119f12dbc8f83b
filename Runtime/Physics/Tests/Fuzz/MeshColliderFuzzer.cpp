// Fuzz entry of the stored MeshCollider (class 64). The first byte picks the
// reader (bit 0: streamed native, else the type-tree reader); the rest is the
// collider's stored form. Properties: nothing crashes or hangs; what was read
// writes and reads back to the same bytes; waking the collider without a game
// object builds no shape.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"

namespace
{
MeshCollider* MakeCollider()
{
    return static_cast<MeshCollider*>(Object::Produce(ClassTraits_MeshCollider::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

const TypeTree& Tree()
{
    static TypeTree tree;
    static bool made = false;
    if (!made)
    {
        MeshCollider* collider = MakeCollider();
        GenerateTypeTree(*collider, &tree);
        FuzzEntrySupport::DestroyObject(collider);
        made = true;
    }
    return tree;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = []() {
        FuzzEntrySupport::InitializeObjectModelFuzzEntry();
        return true;
    }();
    (void)initialized;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemDefault);
    bytes.assign(data + 1, data + size);

    MeshCollider* collider = MakeCollider();
    FuzzEntrySupport::ReadObject(*collider, (data[0] & 1) != 0, Tree(), bytes);
    dynamic_array<uint8_t> first = FuzzEntrySupport::WriteStreamed(*collider);
    MeshCollider* again = MakeCollider();
    FuzzEntrySupport::ReadObject(*again, true, Tree(), first);
    dynamic_array<uint8_t> second = FuzzEntrySupport::WriteStreamed(*again);
    if (first.size() != second.size() || (!first.empty() && memcmp(first.data(), second.data(), first.size()) != 0))
    {
        fprintf(stderr, "MeshCollider read: write(read(write(x))) differs from write(x) (%zu and %zu bytes)\n", first.size(),
                second.size());
        abort();
    }
    again->AwakeFromLoad(kDefaultAwakeFromLoad);
    if (again->m_Shape != nullptr)
    {
        fprintf(stderr, "a MeshCollider without a game object built a shape\n");
        abort();
    }
    FuzzEntrySupport::DestroyObject(again);
    FuzzEntrySupport::DestroyObject(collider);
    return 0;
}

// Seeds: a convex and a concave collider naming a mesh, for each reader.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    for (int convex = 0; convex < 2; ++convex)
    {
        MeshCollider* collider = MakeCollider();
        PPtr<Mesh> mesh;
        mesh.SetInstanceID(12345);
        // No game object: the setters store and build nothing.
        collider->SetConvex(convex != 0);
        collider->SetSharedMesh(mesh);
        collider->m_IsTrigger = convex != 0;
        dynamic_array<uint8_t> stored = FuzzEntrySupport::WriteStreamed(*collider);
        FuzzEntrySupport::DestroyObject(collider);
        for (int streamed = 0; streamed < 2; ++streamed)
        {
            dynamic_array<uint8_t> seed(kMemDefault);
            seed.push_back((uint8_t)streamed);
            seed.insert(seed.end(), stored.begin(), stored.end());
            FuzzEntrySupport::WriteSeed(folder, std::string(convex ? "convex-trigger" : "concave") + (streamed ? "-streamed" : "-tree"), seed);
        }
    }
}
