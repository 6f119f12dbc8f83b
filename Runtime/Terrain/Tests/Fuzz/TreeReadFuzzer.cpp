// Fuzz entry of the stored tree component (class 193). The first byte picks
// the form (its value mod 3): streamed native, streamed byte-swapped, or
// through the type tree the class generates. What was read must write a
// stable form; then the component, on a game object with a mesh renderer,
// computes its wind with whatever wind asset reference was read (one that
// resolves to nothing counts as none) and is destroyed.
// Properties: no crash, no read outside the bytes, a stable result.

#include <cstdint>
#include <cstdlib>

#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/Tests/Fuzz/StoredFormFuzzSupport.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Trees/SpeedTreeWindAsset.h"

namespace
{
using namespace FuzzEntrySupport;

const int kTreeFormCount = 3;

Tree* NewTreeFuzzComponent()
{
    return static_cast<Tree*>(Object::Produce(ClassTraits_Tree::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

bool Initialize()
{
    static bool done = false;
    if (!done)
    {
        FuzzEntrySupport::InitializeFuzzEntry();
        EnsureObjectModel();
        done = true;
    }
    return true;
}

/// The component on a game object with a renderer: a will-render and its destruction.
void ExerciseTree(Tree& read)
{
    Orvel::GameObject& go = CreateGameObject("Fuzz Tree", "MeshRenderer", nullptr);
    Tree* tree = static_cast<Tree*>(AddComponentUnchecked(go, ClassTraits_Tree::kClassID, nullptr, nullptr));
    if (tree == nullptr)
        abort();
    tree->SetSpeedTreeWindAsset(read.GetSpeedTreeWindAsset());
    tree->OnWillRenderObject();
    if (SpeedTreeWindAsset* asset = tree->GetSpeedTreeWindAsset())
        tree->ComputeSpeedTreeWindProperties(*asset);
    DestroyObjectHighLevel(&go);
}

void WriteTreeSeeds(const char* folder, const char* name, Tree& tree)
{
    const dynamic_array<uint8_t> native = WriteStreamed<false>(tree);
    const std::string base(name);
    WriteFormSeed(folder, base.c_str(), kStoredStreamed, native);
    WriteFormSeed(folder, (base + "-swapped").c_str(), kStoredStreamedSwapped, WriteStreamed<true>(tree));
    WriteFormSeed(folder, (base + "-tree").c_str(), kStoredTypeTree, native);
    dynamic_array<uint8_t> cut(native);
    cut.resize_uninitialized(native.size() / 2);
    WriteFormSeed(folder, (base + "-truncated").c_str(), kStoredStreamed, cut);
}
} // namespace

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    Initialize();
    Tree* tree = NewTreeFuzzComponent();
    WriteTreeSeeds(folder, "default", *tree);
    // The sample game's sapling: a reference to a wind asset that is not loaded here.
    PPtr<SpeedTreeWindAsset> wind;
    wind.SetInstanceID(12);
    tree->SetSpeedTreeWindAsset(wind);
    WriteTreeSeeds(folder, "sapling", *tree);
    DestroySingleObject(tree);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = Initialize();
    (void)initialized;
    if (size < 1)
        return 0;
    const int form = data[0] % kTreeFormCount;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    Tree* tree = NewTreeFuzzComponent();
    ReadStoredForm((StoredForm)form, bytes, *tree, GeneratedTypeTree(&NewTreeFuzzComponent));
    CheckStableWrittenForm(*tree, &NewTreeFuzzComponent);
    ExerciseTree(*tree);
    DestroySingleObject(tree);
    return 0;
}
