// Fuzz entry of the stored TerrainCollider (class 154). The first byte picks
// the reader (bit 0: streamed native, else the type-tree reader) and, for the
// type-tree reader, the tree (bit 1: the older one that names the tree flag
// "m_CreateTreeColliders"); the rest is the collider's stored form.
// Properties: nothing crashes or hangs; what was read writes and reads back to
// the same bytes; waking the collider without a game object builds no shape.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/TerrainPhysics/TerrainCollider.h"

namespace
{
TerrainCollider* MakeCollider()
{
    return static_cast<TerrainCollider*>(
        Object::Produce(ClassTraits_TerrainCollider::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

const TypeTree& Tree(bool older)
{
    static TypeTree trees[2];
    static bool made = false;
    if (!made)
    {
        TerrainCollider* collider = MakeCollider();
        GenerateTypeTree(*collider, &trees[0]);
        GenerateTypeTree(*collider, &trees[1]);
        FuzzEntrySupport::DestroyObject(collider);
        for (size_t i = 0; i < trees[1].GetNodeCount(); ++i)
        {
            TypeTreeIterator node(&trees[1], i);
            if (strcmp(node.Name(), "m_EnableTreeColliders") == 0)
                trees[1].AssignNameString(node, "m_CreateTreeColliders");
        }
        made = true;
    }
    return trees[older ? 1 : 0];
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

    TerrainCollider* collider = MakeCollider();
    FuzzEntrySupport::ReadObject(*collider, (data[0] & 1) != 0, Tree((data[0] & 2) != 0), bytes);
    dynamic_array<uint8_t> first = FuzzEntrySupport::WriteStreamed(*collider);
    TerrainCollider* again = MakeCollider();
    FuzzEntrySupport::ReadObject(*again, true, Tree(false), first);
    dynamic_array<uint8_t> second = FuzzEntrySupport::WriteStreamed(*again);
    if (first.size() != second.size() || (!first.empty() && memcmp(first.data(), second.data(), first.size()) != 0))
    {
        fprintf(stderr, "TerrainCollider read: write(read(write(x))) differs from write(x) (%zu and %zu bytes)\n",
                first.size(), second.size());
        abort();
    }
    again->AwakeFromLoad(kDefaultAwakeFromLoad);
    if (again->m_Shape != nullptr)
    {
        fprintf(stderr, "a TerrainCollider without a game object built a shape\n");
        abort();
    }
    FuzzEntrySupport::DestroyObject(again);
    FuzzEntrySupport::DestroyObject(collider);
    return 0;
}

// Seeds: the sample game's collider (an asset, trees on) and one with trees
// off, for each reader; the older tree's name; and copies cut short.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    for (int trees = 0; trees < 2; ++trees)
    {
        TerrainCollider* collider = MakeCollider();
        collider->m_TerrainData.SetInstanceID(12345);
        collider->m_EnableTreeColliders = trees != 0;
        dynamic_array<uint8_t> stored = FuzzEntrySupport::WriteStreamed(*collider);
        FuzzEntrySupport::DestroyObject(collider);
        for (int form = 0; form < 3; ++form)
        {
            // 0: type tree, 1: streamed, 2: the older type tree.
            dynamic_array<uint8_t> seed(kMemDefault);
            seed.push_back((uint8_t)(form == 1 ? 1 : (form == 2 ? 2 : 0)));
            seed.insert(seed.end(), stored.begin(), stored.end());
            const char* forms[3] = {"-tree", "-streamed", "-older-name"};
            const std::string name = std::string(trees ? "trees" : "no-trees") + forms[form];
            FuzzEntrySupport::WriteSeed(folder, name, seed);
            if (trees && seed.size() > 4)
            {
                seed.resize_uninitialized(seed.size() - 3);
                FuzzEntrySupport::WriteSeed(folder, name + "-truncated", seed);
            }
        }
    }
}
