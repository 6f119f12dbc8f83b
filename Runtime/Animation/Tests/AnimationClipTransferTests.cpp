/*
 * Checks that an AnimationClip keeps its content when written to bytes and read back by the
 * streamed, byte-swapped and type-tree readers, and that old versions, packed rotations and
 * remapped references are handled. The fixture builds a source clip, WriteStreamed turns it into
 * bytes, and a fresh clip reads them; equality is often judged by writing the second clip again
 * and comparing bytes. The type-tree path also needs a tree generated from the source, since the
 * tree describes the layout of the bytes. That path changes what it reads: it appends bindings
 * derived from the muscle clip's value array and upgrades old versions, while the streamed readers
 * take bindings as stored.
 */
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
// For a compressed clip this flag decides whether the packed rotation list, count included, is in
// the stream at all, so writer and reader must be given the same value or they disagree on every
// later offset.
const TransferInstructionFlags kSkipPacked = (TransferInstructionFlags)0x02000000;

// Three unit rotations (0.6² + 0.8² = 1) at uneven times. Tests rely on the key count of 3, both
// directly and in byte offsets, and on the middle key having a non-zero y.
AnimationCurveTpl<Quaternionf> QuatCurve()
{
    AnimationCurveTpl<Quaternionf> curve;
    curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    curve.AddKey(KeyframeTpl<Quaternionf>(0.5f, Quaternionf(0, 0.6f, 0, 0.8f)));
    curve.AddKey(KeyframeTpl<Quaternionf>(1.25f, Quaternionf(0.6f, 0, 0, 0.8f)));
    return curve;
}

// The scale lands in x of the first key and y of the second, so calls with 7, 8 and 9 give Euler,
// position and scale lists different data. A reader that mixed up two lists would then write
// different bytes.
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
        // Names are compared whole, so a search for "m_RotationCurves" cannot stop at
        // "m_CompressedRotationCurves".
        if (std::strcmp(child.Name(), name) == 0)
            return child;
    }
    return TypeTreeIterator();
}

/// Reads clip through its type-tree slot (the "Base" root) from bytes laid out by tree.
void ReadClipSafe(const TypeTree& tree, dynamic_array<uint8_t>& bytes, AnimationClip& clip,
                  TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    // The session combines the layout in the tree with the raw bytes, so the tree may carry an
    // older version number or an extra field that the clip's current writer does not produce.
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
        // Everything below comes from the clip's own allocator, so the constant lives as long as
        // that allocator's blocks. CleanupKinetraData drops them, after which the returned
        // reference must not be used.
        kinetra::memory::ChainedAllocator& allocator = clip.GetClipAllocator();
        auto* constant = allocator.Construct<kinetra::animation::ClipMuscleConstant>();
        auto* compiled = allocator.Construct<kinetra::animation::Clip>();
        constant->m_Clip = compiled;
        // With zero constants the constant part stays as constructed and no array is requested.
        // Otherwise the values are 0, 0.5, 1 and so on, so a shifted or reordered read shows up in
        // the bytes.
        if (constants != 0)
        {
            float* values = allocator.AllocateArray<float>(constants);
            for (uint32_t i = 0; i < constants; ++i)
                values[i] = 0.5f * (float)i;
            compiled->m_ConstantClip.data = values;
            compiled->m_ConstantClip.dataSize = constants;
        }
        // The binding object is attached even when there are no type ids, so an empty value array
        // is represented by a count of zero and not by a null m_Binding.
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
        // The times differ from the defaults (a default constant stops at 1.0), so a read that
        // failed to fill them in would be noticed.
        constant->m_StartTime = 0.25f;
        constant->m_StopTime = 1.75f;
        clip.GetMuscleClip() = constant;
        // The size is a stored number, not a measurement of what was allocated above. Tests
        // overwrite it freely to see how a reader reserves memory from it.
        clip.SetMuscleClipSize(4096);
        return *constant;
    }

    /// A clip with every curve kind, events, bindings and a muscle constant.
    AnimationClip& FullClip(int referencedID)
    {
        // Settings get distinctive values here so that a field skipped or read out of order
        // changes the clip when it is written again.
        AnimationClip& clip = NewClip();
        clip.SetName("Run");
        clip.SetLegacy(true);
        clip.SetSampleRate(24);
        clip.SetWrapMode(2);
        clip.SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
        clip.AddQuaternionCurve(QuatCurve(), "Hips");
        clip.AddEulerCurve(VecCurve(7), "Hips/Spine");
        // The empty path covers a curve whose path string has no characters, next to the named
        // paths of the other lists.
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
        // The same referenced id is used in the object curve, the event and the binding's curve
        // mapping. Callers pass the id of an object that exists, because IDToPointer looks it up.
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
        // Type ids 5 and 6 are no transform channels, so the type-tree reader turns each of the
        // two entries into an extra binding; the three constants are checked by count after
        // reading.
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
    // The reader's return value is the number of bytes it consumed. Matching it against the full
    // size shows that it stopped exactly at the end, neither short nor past it.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, native));
    // Writing the copy again and comparing the bytes covers all serialized fields at once; the
    // single checks that follow pin down values that matter most and give clearer failures.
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

    // The swapped stream is read by the swapped reader, then written in normal order. Getting the
    // original bytes back shows that each multi-byte value was swapped consistently in both
    // directions.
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
    // The bindings added by the read are cut off again, leaving the stored one, since they would
    // otherwise be written out and the byte comparison below would fail.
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
    // The count is copied out with memcpy because it sits at a raw byte offset. Offset 8 follows
    // from the empty name: 4 bytes of length and no characters, plus 4 for the flags.
    std::memcpy(&rotationCount, bytes.data() + 8, 4);
    EXPECT_EQ(0u, rotationCount);
    uint32_t packedCount;
    // An empty plain list takes just its 4-byte count, so the packed list's count comes directly
    // after it at offset 12.
    std::memcpy(&packedCount, bytes.data() + 12, 4);
    EXPECT_EQ(1u, packedCount);
    EXPECT_EQ(3, clip.GetRotationCurves()[0].curve.GetKeyCount()) << "the clip keeps its plain curves";

    AnimationClip& back = NewClip();
    ReadStreamed(bytes, back);
    // Packing may alter key values, so the expected curve is not QuatCurve itself but the same
    // curve packed and unpacked here. Both sides run the same conversion, which is why exact
    // equality can be demanded.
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
    // The stale curve shows that reading an empty list replaces the clip's existing rotation
    // curves instead of leaving them or adding to them.
    none.AddQuaternionCurve(QuatCurve(), "Stale");
    ReadStreamed(skipped, none, kSkipPacked);
    EXPECT_TRUE(none.GetRotationCurves().empty());

    // An uncompressed clip writes its curves, then a zero count.
    AnimationClip& plain = NewClip();
    plain.SetName("");
    plain.AddQuaternionCurve(QuatCurve(), "Hips");
    dynamic_array<uint8_t> plainBytes = WriteStreamed(plain);
    // Name and flags take 8 bytes and the list count 4. The curve takes 4 for its key count, 3
    // keys of 52 and 12 more, so 172; the path "Hips" takes 4 for its length and 4 characters. The
    // packed count is therefore at 8 + 4 + 172 + 8 = 192.
    const size_t afterCurves = 8 + 4 + (4 + 3 * 52 + 12) + 8;
    std::memcpy(&packedCount, plainBytes.data() + afterCurves, 4);
    EXPECT_EQ(0u, packedCount);
    TypeTree plainTree;
    // The same flag that removed the packed list from the compressed clip's tree leaves it in
    // place here, so the removal depends on both the flag and the clip being compressed.
    GenerateTypeTree(plain, &plainTree, kSkipPacked);
    EXPECT_FALSE(Child(plainTree.Root(), "m_CompressedRotationCurves").IsNull());
}

/// The stored form of clip with the clip node's version set to version and,
/// when animationType is not null, an int "m_AnimationType" after the fields.
std::pair<TypeTree, dynamic_array<uint8_t> > StoredAsVersion(AnimationClip& clip, int version, const int* animationType)
{
    std::pair<TypeTree, dynamic_array<uint8_t> > stored;
    GenerateTypeTree(clip, &stored.first);
    // Node 0 is the clip's root. Only its version number is changed; the bytes still come from the
    // current writer, so a test of an old version exercises the upgrade rules and not an old field
    // layout.
    stored.first.GetNode(0).m_Version = (uint16_t)version;
    stored.second = WriteStreamed(clip);
    if (animationType != nullptr)
    {
        // The new node becomes the root's last child, so its 4 value bytes must be appended at the
        // very end of the stream. Tree and bytes have to be extended together, or the reader would
        // look for the value in the wrong place.
        TypeTreeIterator node = stored.first.AddChild(stored.first.Root());
        stored.first.AssignTypeString(node, "int");
        stored.first.AssignNameString(node, "m_AnimationType");
        stored.first.GetNode(node.GetIndex()).m_ByteSize = 4;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(animationType);
        stored.second.insert(stored.second.end(), bytes, bytes + 4);
    }
    return stored;
}

TEST_F(AnimationClipTransferTest, OldLayoutsRenameRootCurvesAndTakeTheAnimationType)
{
    struct Case
    {
        const char* name;
        int version;
        std::vector<std::pair<int, std::string> > curves;
        std::vector<std::string> expected;
    };
    // Renaming needs an old version, class 95 and an exact channel name: in version 3 "MotionT.y"
    // becomes "RootT.y", while "MotionT" without a component and the class 114 curve stay. The
    // "Chest Left-Right" curve marks a clip as human, which keeps its "MotionT.y". Version 6
    // renames nothing, and "MotionQ.w2" shows that a matching prefix is not enough.
    const Case cases[] = {
        {"version 3, not human", 3, {{95, "MotionT.y"}, {95, "MotionT"}, {114, "MotionT.y"}, {95, "MotionQ.w"}},
         {"RootT.y", "MotionT", "MotionT.y", "RootQ.w"}},
        {"version 4, human", 4, {{95, "Chest Left-Right"}, {95, "MotionT.y"}}, {"Chest Left-Right", "MotionT.y"}},
        {"version 6", 6, {{95, "MotionT.y"}}, {"MotionT.y"}},
        {"longer name", 4, {{95, "MotionQ.w2"}}, {"MotionQ.w2"}},
    };
    for (const Case& test : cases)
    {
        AnimationClip& clip = NewClip();
        clip.SetLegacy(true);
        for (const auto& curve : test.curves)
            clip.AddFloatCurve(AnimationCurveTpl<float>(), "", curve.first, curve.second.c_str());
        auto stored = StoredAsVersion(clip, test.version, nullptr);
        AnimationClip& back = NewClip();
        ReadClipSafe(stored.first, stored.second, back);
        ASSERT_EQ(test.expected.size(), back.GetFloatCurves().size()) << test.name;
        for (size_t i = 0; i < test.expected.size(); ++i)
            EXPECT_EQ(test.expected[i], back.GetFloatCurves()[i].attribute.c_str()) << test.name << " " << i;
    }

    struct LegacyCase
    {
        int version;
        bool storedLegacy;
        // Null means that no m_AnimationType field is stored, which is a different case from a
        // stored value.
        const int* animationType;
        bool legacy;
    };
    static const int kOne = 1, kTwo = 2, kThree = 3;
    // In version 5 the animation type overrides the stored flag: 1 gives legacy, 2 and 3 do not,
    // and a missing type counts as legacy even when the flag says false. In version 6 the stored
    // flag stands, so {6, false, 1} stays false despite the type.
    const LegacyCase legacyCases[] = {
        {5, false, &kOne, true}, {5, true, &kThree, false}, {5, true, &kTwo, false},
        {5, false, nullptr, true}, {6, false, &kOne, false}, {6, true, nullptr, true},
    };
    for (const LegacyCase& test : legacyCases)
    {
        AnimationClip& clip = NewClip();
        clip.SetLegacy(test.storedLegacy);
        auto stored = StoredAsVersion(clip, test.version, test.animationType);
        AnimationClip& back = NewClip();
        ReadClipSafe(stored.first, stored.second, back);
        EXPECT_EQ(test.legacy, back.IsLegacy())
            << "version " << test.version << " type " << (test.animationType ? *test.animationType : -1);
    }
}

TEST_F(AnimationClipTransferTest, TheValueArrayWalkAppendsOneBindingPerChannel)
{
    using kinetra::CRCKey;
    AnimationClip& clip = NewClip();
    // No constants are needed, because the walk looks at the value array alone. The list mixes
    // complete scale, position and quaternion runs with two unknown ids and ends on a position X
    // that has no Y or Z after it.
    AttachMuscleClip(clip,
                     {CRCKey(kinetra::eScaleX), CRCKey(kinetra::eScaleY), CRCKey(kinetra::eScaleZ), 12345,
                      CRCKey(kinetra::ePositionX), CRCKey(kinetra::ePositionY), CRCKey(kinetra::ePositionZ),
                      CRCKey(kinetra::eQuaternionX), CRCKey(kinetra::eQuaternionY), CRCKey(kinetra::eQuaternionZ),
                      CRCKey(kinetra::eQuaternionW), 777, CRCKey(kinetra::ePositionX)},
                     0);
    // This binding is expected to stay first and unchanged, ahead of the appended ones. Its
    // attribute is left at the default, hence the 0 in the first expected row.
    GenericBinding stored;
    stored.path = 9;
    stored.classID = 23;
    clip.GetBindingConstant().genericBindings.push_back(stored);
    TypeTree tree;
    GenerateTypeTree(clip, &tree);
    dynamic_array<uint8_t> bytes = WriteStreamed(clip);

    AnimationClip& back = NewClip();
    ReadClipSafe(tree, bytes, back);
    const auto& bindings = back.GetBindingConstant().genericBindings;
    // A transform run yields one class 4 binding: the path is the id of its first entry, and the
    // attribute is 1 for position, 2 for quaternion and 3 for scale. Ids 100 to 102 thus give
    // {100, 3, 4}, and the four quaternion entries from 107 give {107, 2, 4}. An unknown type
    // gives class 95 with path 0 and its id as attribute, as with 103 and 111.
    struct Expected
    {
        uint32_t path, attribute;
        int classID;
    };
    // The last position run is cut short by the array's end: one binding, no read past it.
    const Expected expected[] = {{9, 0, 23}, {100, 3, 4}, {0, 103, 95}, {104, 1, 4}, {107, 2, 4}, {0, 111, 95}, {112, 1, 4}};
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), bindings.size());
    for (size_t i = 0; i < bindings.size(); ++i)
    {
        EXPECT_EQ(expected[i].path, bindings[i].path) << i;
        EXPECT_EQ(expected[i].attribute, bindings[i].attribute) << i;
        EXPECT_EQ(expected[i].classID, bindings[i].classID) << i;
    }

    // The streamed readers take the stored bindings as they are.
    AnimationClip& streamed = NewClip();
    ReadStreamed(bytes, streamed);
    EXPECT_EQ(1u, streamed.GetBindingConstant().genericBindings.size());
}

TEST_F(AnimationClipTransferTest, StreamSizesOfBindingsAndTheMuscleClip)
{
    OrvelEngine::Animation::AnimationClipBindingConstant constant;
    constant.genericBindings.push_back(GenericBinding());
    constant.genericBindings.push_back(GenericBinding());
    // A 4-byte count, two bindings of 24 bytes each, and the 4-byte count of the empty curve
    // mapping.
    EXPECT_EQ(4u + 48u + 4u, WriteStreamed(constant).size());

    AnimationClip& empty = NewClip();
    AttachMuscleClip(empty, {}, 0);
    AnimationClip& filled = NewClip();
    AttachMuscleClip(filled, {1, 2}, 3);
    // Both clips have the same layout apart from the arrays: three floats add 12 bytes and two
    // value entries add the other 32, 16 apiece.
    EXPECT_EQ(WriteStreamed(empty).size() + 44u, WriteStreamed(filled).size());
    // An empty constant: 1012 pose, 144 transforms, 16 speed, 36 clip, 24 floats,
    // 624 index array, 4 + 4 relative arrays, 10 flags and 2 bytes of alignment.
    dynamic_array<uint8_t> constantBytes = WriteStreamed(*empty.GetMuscleClip());
    EXPECT_EQ(1876u, constantBytes.size());

    // Writing a clip without a constant leaves a default one attached.
    AnimationClip& bare = NewClip();
    // Writing is not free of side effects: it attaches a constant to the clip that had none. The
    // stored size stays 0 and no runtime asset is reported, so a non-null GetMuscleClip does not
    // by itself mean that there is something to play.
    WriteStreamed(bare);
    ASSERT_NE(nullptr, bare.GetMuscleClip());
    EXPECT_EQ(0u, bare.GetMuscleClipSize());
    EXPECT_EQ(nullptr, bare.GetRuntimeAsset());
    EXPECT_FLOAT_EQ(1.0f, bare.GetMuscleClip()->m_StopTime);
    EXPECT_TRUE(bare.GetMuscleClip()->m_KeepOriginalPositionY);
    EXPECT_EQ(-1, bare.GetMuscleClip()->m_IndexArray[154]);

    // A stored size reserves one block of exactly that capacity in a fresh clip.
    AnimationClip& sized = NewClip();
    AttachMuscleClip(sized, {1}, 2);
    sized.SetMuscleClipSize(6000);
    dynamic_array<uint8_t> bytes = WriteStreamed(sized);
    AnimationClip& back = NewClip();
    ReadStreamed(bytes, back);
    ASSERT_NE(nullptr, back.GetClipAllocator().GetFirstBlock());
    EXPECT_EQ(6000u, back.GetClipAllocator().GetFirstBlock()->capacity);
    // A second block would mean that the stored size was too small for what the reader allocates,
    // or that the reader did not use the reserved block.
    EXPECT_EQ(nullptr, back.GetClipAllocator().GetFirstBlock()->next) << "the constant fits its reserved block";
    EXPECT_EQ(6000u, back.GetMuscleClipSize());
    ASSERT_NE(nullptr, back.GetRuntimeAsset());
    // Cleanup releases the allocator's blocks, and the runtime asset lived in them, so both must
    // be gone afterwards.
    back.CleanupKinetraData();
    EXPECT_EQ(nullptr, back.GetClipAllocator().GetFirstBlock());
    EXPECT_EQ(nullptr, back.GetRuntimeAsset());

    // A size the rest of the stream cannot back reserves nothing beyond the
    // default block; the constant is read all the same.
    sized.SetMuscleClipSize(60u << 20);
    dynamic_array<uint8_t> inflated = WriteStreamed(sized);
    AnimationClip& modest = NewClip();
    ReadStreamed(inflated, modest);
    ASSERT_NE(nullptr, modest.GetClipAllocator().GetFirstBlock());
    // The 4096 here is the allocator's default block, not the size set by AttachMuscleClip, which
    // was overwritten above.
    EXPECT_EQ(4096u, modest.GetClipAllocator().GetFirstBlock()->capacity);
    ASSERT_NE(nullptr, modest.GetRuntimeAsset());
    EXPECT_EQ(2u, modest.GetRuntimeAsset()->m_Clip->m_ConstantClip.dataSize);
}

/// Records every reference the remapping visitor hands over, with its flags.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) override
    {
        seen.push_back({oldInstanceID, (uint32_t)metaFlags});
        // Returning the id it was given makes the remap leave the clip's references as they are,
        // so the visit is purely an observation.
        return oldInstanceID;
    }
    std::vector<std::pair<int, uint32_t> > seen;
};

TEST_F(AnimationClipTransferTest, TheRemapVisitorSeesTheReferencesInFieldOrder)
{
    AnimationClip& clip = NewClip();
    AnimationClip::FloatCurve& floats = clip.GetFloatCurves().push_back_construct();
    floats.script.SetInstanceID(11);
    AnimationClip::PPtrCurve& objects = clip.GetPPtrCurves().push_back_construct();
    objects.curve.push_back(PPtrKeyframe(0, PPtr<Object>()));
    // The id is set directly on the stored pointer, so no object with that id has to exist, unlike
    // in FullClip.
    objects.curve.back().value.SetInstanceID(21);
    objects.curve.push_back(PPtrKeyframe(1, PPtr<Object>()));
    objects.curve.back().value.SetInstanceID(22);
    objects.script.SetInstanceID(23);
    GenericBinding binding;
    binding.script.SetInstanceID(31);
    clip.GetBindingConstant().genericBindings.push_back(binding);
    PPtr<Object> mapped;
    mapped.SetInstanceID(41);
    clip.GetBindingConstant().pptrCurveMapping.push_back(mapped);
    AnimationEvent event;
    event.objectReferenceParameter.SetInstanceID(51);
    clip.AddRuntimeEvent(event);

    RecordingFunctor functor;
    RemapPPtrTransfer remap(kNoTransferInstructionFlags, true);
    remap.SetGenerateIDFunctor(&functor);
    clip.VirtualRedirectTransfer(remap);
    std::vector<int> ids;
    for (const auto& seen : functor.seen)
        ids.push_back(seen.first);
    // The ids are numbered by owner, so the list reads as the visiting order: float curve script,
    // the object curve's keys and then its script, binding script, curve mapping, and events last.
    EXPECT_EQ((std::vector<int>{11, 21, 22, 23, 31, 41, 51}), ids);
    // Positions 4 and 5, the binding's script and the curve mapping, are left out, so nothing is
    // asserted about their flags.
    for (size_t i : {0u, 1u, 2u, 3u, 6u})
        EXPECT_EQ(1u, functor.seen[i].second & 1u) << "float curves, object curves and events carry meta flag 1";
    // Writing a clip without a constant attaches a default one; the remap visit must not do so.
    EXPECT_EQ(nullptr, clip.GetMuscleClip()) << "the muscle clip is not entered";
}
} // namespace
