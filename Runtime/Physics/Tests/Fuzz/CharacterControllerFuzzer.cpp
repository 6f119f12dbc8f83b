// Fuzz entry of the stored CharacterController (class 143). The first byte
// picks the reader (bit 0: streamed native, else the type-tree reader); the
// rest is the controller's stored form. Properties: nothing crashes or hangs;
// what was read writes and reads back to the same bytes; waking the
// controller without a game object builds no controller.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"

namespace
{
CharacterController* MakeController()
{
    return static_cast<CharacterController*>(
        Object::Produce(ClassTraits_CharacterController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

const TypeTree& Tree()
{
    static TypeTree tree;
    static bool made = false;
    if (!made)
    {
        CharacterController* controller = MakeController();
        GenerateTypeTree(*controller, &tree);
        FuzzEntrySupport::DestroyObject(controller);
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

    CharacterController* controller = MakeController();
    FuzzEntrySupport::ReadObject(*controller, (data[0] & 1) != 0, Tree(), bytes);
    dynamic_array<uint8_t> first = FuzzEntrySupport::WriteStreamed(*controller);
    CharacterController* again = MakeController();
    FuzzEntrySupport::ReadObject(*again, true, Tree(), first);
    dynamic_array<uint8_t> second = FuzzEntrySupport::WriteStreamed(*again);
    if (first.size() != second.size() || (!first.empty() && memcmp(first.data(), second.data(), first.size()) != 0))
    {
        fprintf(stderr, "CharacterController read: write(read(write(x))) differs from write(x) (%zu and %zu bytes)\n",
                first.size(), second.size());
        abort();
    }
    again->AwakeFromLoad(kDefaultAwakeFromLoad);
    if (again->GetController() != nullptr || again->m_Shape != nullptr)
    {
        fprintf(stderr, "a CharacterController without a game object built a controller\n");
        abort();
    }
    FuzzEntrySupport::DestroyObject(again);
    FuzzEntrySupport::DestroyObject(controller);
    return 0;
}

// Seeds: the defaults and a controller with every value changed, for each reader.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    for (int changed = 0; changed < 2; ++changed)
    {
        CharacterController* controller = MakeController();
        controller->Reset();
        if (changed)
        {
            // No game object: the fields are set directly.
            controller->m_Height = 3.0f;
            controller->m_Radius = 0.7f;
            controller->m_SlopeLimit = 60.0f;
            controller->m_StepOffset = 0.5f;
            controller->m_SkinWidth = 0.02f;
            controller->m_MinMoveDistance = 0.0f;
            controller->m_Center = Vector3f(0.0f, 1.5f, -0.25f);
        }
        dynamic_array<uint8_t> stored = FuzzEntrySupport::WriteStreamed(*controller);
        FuzzEntrySupport::DestroyObject(controller);
        for (int streamed = 0; streamed < 2; ++streamed)
        {
            dynamic_array<uint8_t> seed(kMemDefault);
            seed.push_back((uint8_t)streamed);
            seed.insert(seed.end(), stored.begin(), stored.end());
            FuzzEntrySupport::WriteSeed(folder, std::string(changed ? "changed" : "defaults") + (streamed ? "-streamed" : "-tree"), seed);
        }
    }
}
