// Fuzz entry of a received transform state: the first byte picks full mode
// (bit 0 clear) or delta mode (bit 0 set, with a recorded state when bit 1 is
// set); the rest is the state bits of one message.
// Properties: nothing reads outside the message; a full-mode message that
// cannot be read leaves the transform as it was; in delta mode the new record
// always holds the ten values.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/LegacyNetworking/NetworkViewSerializers.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"

namespace
{
Transform& FuzzTransform()
{
    static Transform* transform = nullptr;
    if (transform == nullptr)
    {
        FuzzEntrySupport::InitializeFuzzEntry();
        EnsureGameObjectModel();
        Orvel::GameObject* go = static_cast<Orvel::GameObject*>(
            Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName("Fuzzed");
        AddComponentUnchecked(*go, ClassTraits_Transform::kClassID, nullptr, nullptr);
        go->AwakeFromLoad(kDefaultAwakeFromLoad);
        go->Activate();
        transform = static_cast<Transform*>(go->GetComponentPtrAtIndex(0));
    }
    return *transform;
}

void PlaceFuzzTransform(Transform& transform)
{
    transform.SetLocalTRS(Vector3f(1.0f, 2.0f, 3.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f));
}

/// The record of the placed transform, as a sender's initial state leaves it.
std::vector<uint8_t> FuzzRecord(Transform& transform)
{
    PlaceFuzzTransform(transform);
    BitStream scratch;
    std::vector<uint8_t> record;
    BitstreamPacker packer(scratch, &record, nullptr, 0, false);
    PackTransform(transform, packer);
    return record;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Transform& transform = FuzzTransform();
    if (size < 1)
        return 0;
    const bool delta = (data[0] & 1) != 0;
    std::vector<uint8_t> record = delta && (data[0] & 2) != 0 ? FuzzRecord(transform) : std::vector<uint8_t>();
    PlaceFuzzTransform(transform);
    BitStream stream(data + 1, (unsigned)(size - 1), true);
    if (delta)
    {
        std::vector<uint8_t> next(record.size(), 0);
        BitstreamPacker packer(stream, &next, record.empty() ? nullptr : record.data(), (int)record.size(), true);
        UnpackTransform(transform, packer);
        if (next.size() != 40)
            std::abort();
    }
    else
    {
        BitstreamPacker packer(stream, true);
        UnpackTransform(transform, packer);
        if (!packer.HasReadOK() && !(transform.GetLocalPosition() == Vector3f(1.0f, 2.0f, 3.0f)))
            std::abort();
    }
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    Transform& transform = FuzzTransform();
    int index = 0;
    auto seed = [&](unsigned char selector, const BitStream& s) {
        std::vector<unsigned char> bytes(1, selector);
        bytes.insert(bytes.end(), s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
        FuzzEntrySupport::WriteSeed(folder, "state-" + std::to_string(index++), bytes.data(), bytes.size());
    };
    transform.SetLocalTRS(Vector3f(4.0f, -5.0f, 6.5f), Quaternionf(0.0f, 0.7071f, 0.0f, 0.7071f), Vector3f(2.0f, 2.0f, 2.0f));
    BitStream full;
    BitstreamPacker fullPacker(full, false);
    PackTransform(transform, fullPacker);
    seed(0, full);
    BitStream initial;
    std::vector<uint8_t> record;
    BitstreamPacker initialPacker(initial, &record, nullptr, 0, false);
    PackTransform(transform, initialPacker);
    seed(1, initial);
    std::vector<uint8_t> base = FuzzRecord(transform);
    transform.SetLocalTRS(Vector3f(1.5f, 2.0f, 3.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f));
    BitStream moved;
    std::vector<uint8_t> next;
    BitstreamPacker deltaPacker(moved, &next, base.data(), (int)base.size(), false);
    PackTransform(transform, deltaPacker);
    seed(3, moved);
}
