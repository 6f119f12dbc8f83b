#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipTransfer.h"
#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
using OrvelEngine::Animation::GenericBinding;
const TransferInstructionFlags kSkipPacked = (TransferInstructionFlags)0x02000000;

AnimationCurveTpl<Quaternionf> QuatCurve()
{
    AnimationCurveTpl<Quaternionf> curve;
    curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    curve.AddKey(KeyframeTpl<Quaternionf>(0.5f, Quaternionf(0, 0.6f, 0, 0.8f)));
    curve.AddKey(KeyframeTpl<Quaternionf>(1.25f, Quaternionf(0.6f, 0, 0, 0.8f)));
    return curve;
}

AnimationCurveTpl<Vector3f> VecCurve(float scale)
{
    AnimationCurveTpl<Vector3f> curve;
    curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(scale, 2, 3)));
    curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(4, scale, 6)));
    return curve;
}

/// Finds the direct child of node named name; null iterator when none.
TypeTreeIterator Child(const TypeTreeIterator& node, const char* name)
{
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
    {
        if (std::strcmp(child.Name(), name) == 0)
            return child;
    }
    return TypeTreeIterator();
}

/// Reads clip through its type-tree slot (the "Base" root) from bytes laid out by tree.
void ReadClipSafe(const TypeTree& tree, dynamic_array<uint8_t>& bytes, AnimationClip& clip,
                  TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    SafeReadSession session(tree, bytes, flags);
    clip.VirtualRedirectTransfer(session.transfer);
}

class AnimationClipTransferTest : public GameObjectTest
{
protected:
    AnimationClip& NewClip()
    {
        return *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    }

    /// A muscle constant with a compiled clip whose value array holds typeIDs
    /// (ids 100, 101, ...) and whose constant part holds constants floats.
    static kinetra::animation::ClipMuscleConstant& AttachMuscleClip(AnimationClip& clip, std::vector<uint32_t> typeIDs,
                                                                    uint32_t constants)
    {
        kinetra::memory::ChainedAllocator& allocator = clip.GetClipAllocator();
        auto* constant = allocator.Construct<kinetra::animation::ClipMuscleConstant>();
        auto* compiled = allocator.Construct<kinetra::animation::Clip>();
        constant->m_Clip = compiled;
        if (constants != 0)
        {
            float* values = allocator.AllocateArray<float>(constants);
            for (uint32_t i = 0; i < constants; ++i)
                values[i] = 0.5f * (float)i;
            compiled->m_ConstantClip.data = values;
            compiled->m_ConstantClip.dataSize = constants;
        }
        auto* binding = allocator.Construct<kinetra::ValueArrayConstant>();
        compiled->m_Binding = binding;
        if (!typeIDs.empty())
        {
            kinetra::ValueConstant* entries = allocator.AllocateArray<kinetra::ValueConstant>((uint32_t)typeIDs.size());
            for (size_t i = 0; i < typeIDs.size(); ++i)
            {
                entries[i].m_ID = 100 + (uint32_t)i;
                entries[i].m_TypeID = typeIDs[i];
            }
            binding->m_ValueArray = entries;
            binding->m_Count = (uint32_t)typeIDs.size();
        }
        constant->m_StartTime = 0.25f;
        constant->m_StopTime = 1.75f;
        clip.GetMuscleClip() = constant;
        clip.SetMuscleClipSize(4096);
        return *constant;
    }

    /// A clip with every curve kind, events, bindings and a muscle constant.
    AnimationClip& FullClip(int referencedID)
    {
        AnimationClip& clip = NewClip();
        clip.SetName("Run");
        clip.SetLegacy(true);
        clip.SetSampleRate(24);
        clip.SetWrapMode(2);
        clip.SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
        clip.AddQuaternionCurve(QuatCurve(), "Hips");
        clip.AddEulerCurve(VecCurve(7), "Hips/Spine");
        clip.AddPositionCurve(VecCurve(8), "");
        clip.AddScaleCurve(VecCurve(9), "Hips");
        AnimationCurveTpl<float> floats;
        floats.AddKey(KeyframeTpl<float>(0.25f, 1.0f));
        floats.AddKey(KeyframeTpl<float>(2.0f, 3.0f));
        clip.AddFloatCurve(floats, "Hips", 23, "material._Glow");
        AnimationClip::PPtrCurve& sprites = clip.GetPPtrCurves().push_back_construct();
        sprites.path = "Body";
        sprites.attribute = "m_Sprite";
        sprites.classID = 212;
        sprites.curve.push_back(PPtrKeyframe(0.0f, PPtr<Object>(Object::IDToPointer(referencedID))));
        AnimationEvent event;
        event.time = 0.75f;
        event.functionName = "Step";
        event.data = "left";
        event.floatParameter = 1.5f;
        event.intParameter = -3;
        event.messageOptions = 1;
        event.objectReferenceParameter.SetInstanceID(referencedID);
        clip.AddRuntimeEvent(event);
        GenericBinding binding;
        binding.path = 77;
        binding.attribute = 2;
        binding.classID = 4;
        clip.GetBindingConstant().genericBindings.push_back(binding);
        clip.GetBindingConstant().pptrCurveMapping.push_back(PPtr<Object>(Object::IDToPointer(referencedID)));
        AttachMuscleClip(clip, {5, 6}, 3);
        return clip;
    }
};

TEST_F(AnimationClipTransferTest, AWrittenClipReadsBackEqualThroughEveryReader)
{
    Orvel::GameObject& referenced = NewGameObject("Sprite");
    AnimationClip& source = FullClip(referenced.GetInstanceID());
    dynamic_array<uint8_t> bytes = WriteStreamed(source);

    AnimationClip& native = NewClip();
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, native));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), ([&]() {
                  dynamic_array<uint8_t> again = WriteStreamed(native);
                  return std::vector<uint8_t>(again.begin(), again.end());
              })());
    EXPECT_STREQ("Run", native.GetName());
    EXPECT_FLOAT_EQ(24.0f, native.GetSampleRate());
    ASSERT_EQ(1u, native.GetEvents().size());
    EXPECT_EQ("left", native.GetEvents()[0].data);
    EXPECT_EQ(referenced.GetInstanceID(), native.GetEvents()[0].objectReferenceParameter.GetInstanceID());
    ASSERT_NE(nullptr, native.GetRuntimeAsset());
    EXPECT_FLOAT_EQ(1.75f, native.GetRuntimeAsset()->m_StopTime);
    EXPECT_EQ(3u, native.GetRuntimeAsset()->m_Clip->m_ConstantClip.dataSize);

    dynamic_array<uint8_t> swapped = WriteStreamed<true>(source);
    AnimationClip& swappedClip = NewClip();
    EXPECT_EQ(swapped.size(), ReadStreamed<true>(swapped, swappedClip));
    dynamic_array<uint8_t> swappedAgain = WriteStreamed(swappedClip);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()),
              std::vector<uint8_t>(swappedAgain.begin(), swappedAgain.end()));

    TypeTree tree;
    GenerateTypeTree(source, &tree);
    AnimationClip& safe = NewClip();
    ReadClipSafe(tree, bytes, safe);
    // The value array's entries are no transform channels: the safe read
    // appends one class-95 binding for each after the stored one.
    auto& bindings = safe.GetBindingConstant().genericBindings;
    ASSERT_EQ(3u, bindings.size());
    EXPECT_EQ(77u, bindings[0].path);
    EXPECT_EQ(95, bindings[1].classID);
    EXPECT_EQ(100u, bindings[1].attribute);
    EXPECT_EQ(0u, bindings[1].path);
    EXPECT_EQ(101u, bindings[2].attribute);
    bindings.resize_initialized(1);
    dynamic_array<uint8_t> safeAgain = WriteStreamed(safe);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), std::vector<uint8_t>(safeAgain.begin(), safeAgain.end()));
}

TEST_F(AnimationClipTransferTest, CompressedClipsStorePackedRotationsAndKeepTheirOwn)
{
    AnimationClip& clip = NewClip();
    clip.SetName("");
    clip.SetCompressed(true);
    clip.AddQuaternionCurve(QuatCurve(), "Hips");
    dynamic_array<uint8_t> bytes = WriteStreamed(clip);
    // Name (4), three flags and alignment (4), then the plain list's count.
    uint32_t rotationCount;
    std::memcpy(&rotationCount, bytes.data() + 8, 4);
    EXPECT_EQ(0u, rotationCount);
    uint32_t packedCount;
    std::memcpy(&packedCount, bytes.data() + 12, 4);
    EXPECT_EQ(1u, packedCount);
    EXPECT_EQ(3, clip.GetRotationCurves()[0].curve.GetKeyCount()) << "the clip keeps its plain curves";

    AnimationClip& back = NewClip();
    ReadStreamed(bytes, back);
    dynamic_array<CompressedAnimationCurve, 8> packed;
    clip.CompressCurves(packed);
    AnimationClip::QuaternionCurve expected;
    packed[0].DecompressQuatCurve(expected);
    ASSERT_EQ(1u, back.GetRotationCurves().size());
    const AnimationCurveTpl<Quaternionf>& curve = back.GetRotationCurves()[0].curve;
    ASSERT_EQ(expected.curve.GetKeyCount(), curve.GetKeyCount());
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        EXPECT_EQ(expected.curve.GetKey(i).time, curve.GetKey(i).time);
        EXPECT_EQ(expected.curve.GetKey(i).value.y, curve.GetKey(i).value.y);
    }
    EXPECT_EQ("Hips", back.GetRotationCurves()[0].path);

    // Under the collector's flag the packed list is gone from stream and type tree.
    dynamic_array<uint8_t> skipped = WriteStreamed(clip, kSkipPacked);
    ASSERT_LT(skipped.size(), bytes.size());
    uint32_t nextCount;
    std::memcpy(&nextCount, skipped.data() + 12, 4);
    EXPECT_EQ(0u, nextCount) << "the Euler list follows the plain rotation list";
    TypeTree tree;
    GenerateTypeTree(clip, &tree, kSkipPacked);
    EXPECT_TRUE(Child(tree.Root(), "m_CompressedRotationCurves").IsNull());
    EXPECT_FALSE(Child(tree.Root(), "m_RotationCurves").IsNull());
    AnimationClip& none = NewClip();
    none.AddQuaternionCurve(QuatCurve(), "Stale");
    ReadStreamed(skipped, none, kSkipPacked);
    EXPECT_TRUE(none.GetRotationCurves().empty());

    // An uncompressed clip writes its curves, then a zero count.
    AnimationClip& plain = NewClip();
    plain.SetName("");
    plain.AddQuaternionCurve(QuatCurve(), "Hips");
    dynamic_array<uint8_t> plainBytes = WriteStreamed(plain);
    const size_t afterCurves = 8 + 4 + (4 + 3 * 52 + 12) + 8;
    std::memcpy(&packedCount, plainBytes.data() + afterCurves, 4);
    EXPECT_EQ(0u, packedCount);
    TypeTree plainTree;
    GenerateTypeTree(plain, &plainTree, kSkipPacked);
    EXPECT_FALSE(Child(plainTree.Root(), "m_CompressedRotationCurves").IsNull());
}
} // namespace
