// Fuzz entry of the stored Cloth (class 183): its settings, the coefficient
// array and the capsule and sphere-pair reference arrays of any length. The
// first byte picks the reader (bit 0: streamed native, else the type-tree
// reader); the rest is the cloth's stored form. Properties: nothing crashes or
// hangs; what was read writes and reads back to the same bytes; waking the
// cloth without a game object builds no cloth, and clamps its settings.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"

namespace
{
Orvel::Cloth* MakeCloth()
{
    return static_cast<Orvel::Cloth*>(Object::Produce(ClassTraits_Cloth::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

const TypeTree& Tree()
{
    static TypeTree tree;
    static bool made = false;
    if (!made)
    {
        Orvel::Cloth* cloth = MakeCloth();
        GenerateTypeTree(*cloth, &tree);
        FuzzEntrySupport::DestroyObject(cloth);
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

    Orvel::Cloth* cloth = MakeCloth();
    FuzzEntrySupport::ReadObject(*cloth, (data[0] & 1) != 0, Tree(), bytes);
    dynamic_array<uint8_t> first = FuzzEntrySupport::WriteStreamed(*cloth);
    Orvel::Cloth* again = MakeCloth();
    FuzzEntrySupport::ReadObject(*again, true, Tree(), first);
    dynamic_array<uint8_t> second = FuzzEntrySupport::WriteStreamed(*again);
    if (first.size() != second.size() || (!first.empty() && memcmp(first.data(), second.data(), first.size()) != 0))
    {
        fprintf(stderr, "Cloth read: write(read(write(x))) differs from write(x) (%zu and %zu bytes)\n", first.size(), second.size());
        abort();
    }
    again->AwakeFromLoad(kDefaultAwakeFromLoad);
    if (again->GetPxCloth() != nullptr)
    {
        fprintf(stderr, "a Cloth without a game object built a cloth\n");
        abort();
    }
    // The setters' bounds hold after waking (NaN passes them unchanged).
    const float stiffness = again->GetStretchingStiffness(), damping = again->GetDamping();
    if (stiffness > 1.0f || stiffness < 0.0f || damping > 1.0f || damping < 0.0f || again->GetSolverFrequency() == 0)
    {
        fprintf(stderr, "a woken Cloth kept a setting out of its range\n");
        abort();
    }
    FuzzEntrySupport::DestroyObject(again);
    FuzzEntrySupport::DestroyObject(cloth);
    return 0;
}

// Seeds, for each reader: the defaults; 1 000 coefficients; collider lists
// whose references name nothing.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    for (int kind = 0; kind < 3; ++kind)
    {
        Orvel::Cloth* cloth = MakeCloth();
        cloth->Reset();
        if (kind == 1)
        {
            cloth->m_Coefficients.resize_initialized(1000, ClothConstrainCoefficients());
            for (size_t i = 0; i < cloth->m_Coefficients.size(); ++i)
                cloth->m_Coefficients[i].maxDistance = float(i % 7) * 0.1f;
        }
        if (kind == 2)
        {
            PPtr<CapsuleCollider> capsule;
            capsule.SetInstanceID(123456);
            cloth->m_CapsuleColliders.push_back(capsule);
            PPtr<SphereCollider> a, b;
            a.SetInstanceID(-777);
            b.SetInstanceID(98765);
            cloth->m_SphereColliders.push_back(Orvel::Cloth::SphereColliderPair(a, b));
            cloth->m_SphereColliders.push_back(Orvel::Cloth::SphereColliderPair(b, PPtr<SphereCollider>()));
        }
        dynamic_array<uint8_t> stored = FuzzEntrySupport::WriteStreamed(*cloth);
        FuzzEntrySupport::DestroyObject(cloth);
        static const char* const names[3] = { "defaults", "coefficients-1000", "dangling-references" };
        for (int streamed = 0; streamed < 2; ++streamed)
        {
            dynamic_array<uint8_t> seed(kMemDefault);
            seed.push_back((uint8_t)streamed);
            seed.insert(seed.end(), stored.begin(), stored.end());
            FuzzEntrySupport::WriteSeed(folder, std::string(names[kind]) + (streamed ? "-streamed" : "-tree"), seed);
        }
    }
}
