// Fuzz entry of the avatar builder. The input makes a hierarchy of up to 64
// transforms (parents, names from the human bone names and a few others,
// local positions) and a human description (human bones with limits,
// skeleton bones, a root motion name), then builds a generic or humanoid
// avatar with either flag. Properties: nothing crashes or hangs, and a build
// either returns a message or leaves an avatar whose constant passes the
// constant check.

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"

namespace
{
const int kBuilderFuzzMaxTransforms = 64;

/// Names 0-23 are the body bones' transforms, then a few others; the rest is "".
std::string BuilderFuzzName(uint8_t index)
{
    static const char* const kOthers[] = {"Armature", "Twist", "Prop", "Tail", "Root"};
    if (index < HumanTrait::Body::GetBoneCount())
        return std::string("B_") + HumanTrait::Body::GetBoneName(index).c_str();
    index = (uint8_t)(index - HumanTrait::Body::GetBoneCount());
    return index < 5 ? kOthers[index] : "";
}

float BuilderFuzzCoordinate(FuzzEntrySupport::InputCursor& input)
{
    return (float)(int8_t)input.Byte() / 32.0f;
}

bool InitializeAvatarBuilderFuzzEntry()
{
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    Orvel::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    Orvel::GameObject::InitializeMessageHandlers();
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeAvatarBuilderFuzzEntry();
    (void)initialized;
    FuzzEntrySupport::InputCursor input(data, size);

    const uint8_t flags = input.Byte();
    AvatarBuilder::Options options;
    options.avatarType = (flags & 1) != 0 ? kHumanoid : kGeneric;
    options.readTransform = (flags & 2) != 0;
    options.useSkeletonFilter = (flags & 4) != 0;

    const int count = 1 + input.Byte() % kBuilderFuzzMaxTransforms;
    std::vector<Orvel::GameObject*> objects;
    std::vector<Transform*> transforms;
    for (int i = 0; i < count; ++i)
    {
        const int parent = i == 0 ? -1 : input.Byte() % i;
        const std::string name = i == 0 ? std::string("Root") : BuilderFuzzName(input.Byte());
        Orvel::GameObject& go = CreateGameObject(name, "Transform", nullptr);
        Transform& transform = go.GetComponentTransform();
        if (parent >= 0)
            transform.SetParent(transforms[(size_t)parent], Transform::kKeepLocalPose);
        const float x = BuilderFuzzCoordinate(input), y = BuilderFuzzCoordinate(input), z = BuilderFuzzCoordinate(input);
        transform.SetLocalPosition(Vector3f(x, y, z));
        objects.push_back(&go);
        transforms.push_back(&transform);
    }

    HumanDescription description;
    const std::vector<OrvelStr> traitNames = HumanTrait::GetBoneName();
    const int humanCount = input.Byte() % 40;
    for (int i = 0; i < humanCount; ++i)
    {
        const uint8_t trait = input.Byte();
        HumanBone bone(trait < traitNames.size() ? traitNames[trait] : OrvelStr("Nope"));
        bone.m_BoneName = BuilderFuzzName(input.Byte()).c_str();
        const uint8_t limit = input.Byte();
        bone.m_Limit.m_Modified = (limit & 1) != 0;
        const float low = -(float)input.Byte(), high = (float)input.Byte();
        bone.m_Limit.m_Min = Vector3f(low, low, low);
        bone.m_Limit.m_Max = Vector3f(high, high, high);
        description.m_HumanBones.push_back(bone);
    }
    const int skeletonCount = input.Byte() % 24;
    for (int i = 0; i < skeletonCount; ++i)
    {
        SkeletonBone bone;
        bone.m_Name = BuilderFuzzName(input.Byte()).c_str();
        const float x = BuilderFuzzCoordinate(input), y = BuilderFuzzCoordinate(input), z = BuilderFuzzCoordinate(input);
        bone.m_Position = Vector3f(x, y, z);
        description.m_SkeletonBones.push_back(bone);
    }
    description.m_RootMotionBoneName = BuilderFuzzName(input.Byte()).c_str();
    description.m_HasTDoF = (flags & 8) != 0;

    Avatar* avatar =
        static_cast<Avatar*>(Object::Produce(ClassTraits_Avatar::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    avatar->Reset();
    const OrvelStr message = AvatarBuilder::BuildAvatar(*avatar, *objects[0], false, description, options);
    if (message.empty() && !kinetra::animation::ValidateAvatarConstant(avatar->GetAsset()))
        abort();
    if (!message.empty() && avatar->IsValid())
        abort();

    DestroyObjectHighLevel(avatar, true);
    DestroyObjectHighLevel(objects[0], true);
    return 0;
}

namespace
{
/// The encoding of a full humanoid rig: Root, Armature and every required
/// body bone below its required ancestor, each bone named in the description.
std::vector<uint8_t> HumanRigSeed(uint8_t flags, bool listSkeleton)
{
    std::vector<uint8_t> bytes = {flags, 0, 0, 0, 0}; // the root at the origin
    std::vector<int> index((size_t)HumanTrait::Body::GetBoneCount(), -1);
    std::vector<int> required;
    int transforms = 2;
    bytes.insert(bytes.end(), {0, (uint8_t)(HumanTrait::Body::GetBoneCount() + 0), 0, 0, 0}); // Armature
    for (int bone = 0; bone < HumanTrait::Body::GetBoneCount(); ++bone)
    {
        if (!HumanTrait::RequiredBone(bone))
            continue;
        int parent = HumanTrait::GetParent(bone);
        while (parent != -1 && !HumanTrait::RequiredBone(parent))
            parent = HumanTrait::GetParent(parent);
        const int parentIndex = parent == -1 ? 1 : index[(size_t)parent];
        const std::string name(HumanTrait::Body::GetBoneName(bone).c_str());
        const int8_t side = name.find("Left") == 0 ? -6 : name.find("Right") == 0 ? 6 : 0;
        int8_t y = bone == 0 ? 32 : 6;
        if (name.find("Leg") != std::string::npos || name.find("Foot") != std::string::npos)
            y = -13;
        bytes.insert(bytes.end(), {(uint8_t)parentIndex, (uint8_t)bone, (uint8_t)side, (uint8_t)y, 0});
        index[(size_t)bone] = transforms++;
        required.push_back(bone);
    }
    bytes[1] = (uint8_t)(transforms - 1);
    bytes.push_back((uint8_t)required.size());
    for (int bone : required)
        bytes.insert(bytes.end(), {(uint8_t)bone, (uint8_t)bone, (uint8_t)(bone == 7 ? 1 : 0), 30, 45});
    if (listSkeleton)
    {
        // The root ("Root", name 28) and the armature (name 24) first, then the bones.
        const size_t listed = required.size() + 2 < 24 ? required.size() : 21;
        bytes.push_back((uint8_t)(listed + 2));
        bytes.insert(bytes.end(), {28, 0, 0, 0, 24, 0, 0, 0});
        for (size_t i = 0; i < listed; ++i)
            bytes.insert(bytes.end(), {(uint8_t)required[i], 0, 0, 0});
    }
    else
    {
        bytes.push_back(0);
    }
    bytes.push_back(255);
    return bytes;
}
}

// Seeds: a lone root, a generic chain with a root motion transform, a full
// humanoid rig with and without the flags.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeFuzzEntry();
    auto seed = [&](const char* name, const std::vector<uint8_t>& bytes) {
        FuzzEntrySupport::WriteSeed(folder, name, bytes.data(), bytes.size());
    };
    seed("root-only", {0, 0, 0, 0, 0, 0, 0, 255});
    seed("generic-root-motion", {0, 3, 0, 0, 0, 0, 24, 0, 32, 0, 1, 27, 16, 0, 0, 2, 25, 0, 0, 16, 0, 0, 27});
    seed("humanoid", HumanRigSeed(1 | 2, false));
    seed("humanoid-filtered", HumanRigSeed(1 | 4, true));
    seed("humanoid-tdof", HumanRigSeed(1 | 2 | 8, false));
}
