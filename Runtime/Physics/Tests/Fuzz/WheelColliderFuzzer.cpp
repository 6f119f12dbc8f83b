// Fuzz entry of the stored WheelCollider (class 146). The first byte picks the
// reader (bit 0: streamed native, else the type-tree reader); the rest is the
// wheel's stored form. Properties: nothing crashes or hangs; what was read
// writes and reads back to the same bytes (NaN fields included); waking the
// wheel without a game object joins no vehicle.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"

namespace
{
WheelCollider* MakeWheel()
{
    return static_cast<WheelCollider*>(
        Object::Produce(ClassTraits_WheelCollider::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

const TypeTree& WheelTree()
{
    static TypeTree tree;
    static bool made = false;
    if (!made)
    {
        WheelCollider* wheel = MakeWheel();
        GenerateTypeTree(*wheel, &tree);
        FuzzEntrySupport::DestroyObject(wheel);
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

    WheelCollider* wheel = MakeWheel();
    FuzzEntrySupport::ReadObject(*wheel, (data[0] & 1) != 0, WheelTree(), bytes);
    dynamic_array<uint8_t> first = FuzzEntrySupport::WriteStreamed(*wheel);
    WheelCollider* again = MakeWheel();
    FuzzEntrySupport::ReadObject(*again, true, WheelTree(), first);
    dynamic_array<uint8_t> second = FuzzEntrySupport::WriteStreamed(*again);
    if (first.size() != second.size() || (!first.empty() && memcmp(first.data(), second.data(), first.size()) != 0))
    {
        fprintf(stderr, "WheelCollider read: write(read(write(x))) differs from write(x) (%zu and %zu bytes)\n",
                first.size(), second.size());
        abort();
    }
    again->AwakeFromLoad(kDefaultAwakeFromLoad);
    again->CheckConsistency();
    if (again->GetWheelIndex() != -1 || again->GetRigidbody() != nullptr)
    {
        fprintf(stderr, "a WheelCollider without a game object joined a vehicle\n");
        abort();
    }
    FuzzEntrySupport::DestroyObject(again);
    FuzzEntrySupport::DestroyObject(wheel);
    return 0;
}

// Seeds for each reader: the defaults, a target position of 1.5, and NaN fields.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    const char* const names[] = {"defaults", "target-1.5", "nan-fields"};
    for (int kind = 0; kind < 3; ++kind)
    {
        WheelCollider* wheel = MakeWheel();
        wheel->Reset();
        // No game object: the fields are set directly.
        if (kind == 1)
            wheel->m_SuspensionSpring.targetPosition = 1.5f;
        if (kind == 2)
        {
            const float nan = std::numeric_limits<float>::quiet_NaN();
            wheel->m_Mass = nan;
            wheel->m_WheelDampingRate = nan;
            wheel->m_Radius = nan;
            wheel->m_SuspensionSpring.spring = nan;
            wheel->m_ForwardFriction.m_ExtremumSlip = nan;
        }
        dynamic_array<uint8_t> stored = FuzzEntrySupport::WriteStreamed(*wheel);
        FuzzEntrySupport::DestroyObject(wheel);
        for (int streamed = 0; streamed < 2; ++streamed)
        {
            dynamic_array<uint8_t> seed(kMemDefault);
            seed.push_back((uint8_t)streamed);
            seed.insert(seed.end(), stored.begin(), stored.end());
            FuzzEntrySupport::WriteSeed(folder, std::string(names[kind]) + (streamed ? "-streamed" : "-tree"), seed);
        }
    }
}
