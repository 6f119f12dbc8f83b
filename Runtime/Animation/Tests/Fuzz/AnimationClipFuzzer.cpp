// Fuzz entry of the clip readers. The first byte picks the reader (streamed
// native, streamed swapped, type-tree in either byte order) and, for the
// type-tree reader, whether the stored tree is that of a compressed clip; the
// rest is a clip's stored form. Properties: nothing crashes, hangs or grows
// without bound; the clip answers its queries; the set bindings of the read
// clip name only curves it has; an uncompressed clip that was read writes and
// reads back to the same bytes.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/Clip.h"
#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

namespace
{
// Bits of the mode byte, combined freely; higher bits are ignored. kCompressedTree counts only
// together with kTypeTree: 7 reads swapped bytes through the compressed clip's tree, while 5 is a
// plain swapped streamed read.
enum
{
    kSwapped = 1,
    kTypeTree = 2,
    kCompressedTree = 4
};

// The cast is unchecked, so the number given to Produce must be that of AnimationClip. The caller
// owns the clip and gives it back through DestroyObject.
AnimationClip* MakeClip()
{
    return static_cast<AnimationClip*>(Object::Produce(74, 0, kMemBaseObject, kCreateObjectDefault));
}

// Returns the clip's stored form, in swapped byte order if kSwap is set.
template<bool kSwap>
dynamic_array<uint8_t> Write(AnimationClip& clip)
{
    dynamic_array<uint8_t> bytes(kMemDefault);
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    clip.Transfer(transfer);
    // The writer is cached, so the array is complete only after this call.
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Reads the whole array into the clip, with the array's size as the reader's end. The bytes carry
// no layout of their own here, so the fields are taken in the order the clip transfers them.
template<bool kSwap>
void ReadStreamed(AnimationClip& clip, dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> transfer;
    transfer.SetMemoryLabel(kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    clip.VirtualRedirectTransfer(transfer);
    transfer.GetCachedReader().End();
}

// Builds each of the two trees on first use and keeps it for the life of the process, since the
// fuzzer calls the entry once per input. The bool is the index: false is 0, true is 1. The
// returned reference stays valid between inputs.
const TypeTree& ClipTree(bool compressed)
{
    static TypeTree trees[2];
    static bool made[2] = {false, false};
    if (!made[compressed])
    {
        AnimationClip* clip = MakeClip();
        // Must precede GenerateTypeTree, because the flag decides which layout the clip describes.
        clip->SetCompressed(compressed);
        GenerateTypeTree(*clip, &trees[compressed]);
        FuzzEntrySupport::DestroyObject(clip);
        made[compressed] = true;
    }
    return trees[compressed];
}

// Reads through a stored type tree, matching the bytes against it instead of relying on the clip's
// present layout. Only the data is taken as swapped; the tree is the one generated in this
// process.
void ReadSafe(AnimationClip& clip, dynamic_array<uint8_t>& bytes, bool compressedTree, bool swap)
{
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    CachedReader& reader = transfer.Init(ClipTree(compressedTree).Root(), 0, (int)bytes.size(),
                                         swap ? kSwapByteOrder : kNoTransferInstructionFlags, kMemBaseObject);
    reader.InitRead(source, 0, bytes.size());
    clip.VirtualRedirectTransfer(transfer);
    // Each node or array the read begins must also be ended, however damaged the data is. An entry
    // left on either stack means that a begin had no matching end.
    if (!transfer.GetPositionStack().empty() || !transfer.GetArrayStack().empty())
    {
        fprintf(stderr, "safe read of a clip left nodes begun\n");
        abort();
    }
    reader.End();
}

/// The clip's set bindings: every table entry names curves inside the clip.
void CheckSetBindings(AnimationClip& clip)
{
    // Used for both creating and destroying the bindings, so it has to outlive them.
    kinetra::memory::KinetraAllocator alloc(kMemAnimation);
    dynamic_array<AnimationClip*> clips(kMemDynamicArray);
    clips.push_back(&clip);
    OrvelEngine::Animation::AnimationSetBindings* bindings = OrvelEngine::Animation::CreateAnimationSetBindings(clips, alloc);
    const kinetra::animation::AnimationSet& set = *bindings->animationSet;
    const kinetra::animation::ClipMuscleConstant* muscle = clip.GetRuntimeAsset();
    // Without a compiled clip there are no curves to bound the tables with, and only creating and
    // destroying the bindings is exercised.
    if (muscle != nullptr && !muscle->m_Clip.IsNull())
    {
        const uint32_t curves = kinetra::animation::GetClipCurveCount(muscle->m_Clip.Get());
        const kinetra::ValueArrayConstant& values = *set.m_ValuesConstant;
        const kinetra::animation::ClipBindings& tables = set.m_ClipConstant[0].m_Bindings;
        // Number of values by type, in the order float, int, position, quaternion and everything
        // else. The last bucket serves as the length of the scale table.
        uint32_t counts[5] = {0, 0, 0, 0, 0};
        for (uint32_t i = 0; i < values.m_Count; ++i)
        {
            const uint32_t type = values.m_ValueArray[i].m_Type;
            counts[type == kinetra::kValueFloat ? 0 : type == kinetra::kValueInt ? 1 : type == kinetra::kValuePosition ? 2
                   : type == kinetra::kValueQuaternion ? 3 : 4]++;
        }
        // An entry is either -1, meaning no curve, or the first of width curves that must all
        // exist. In a clip of 10 curves a quaternion may start at 6, as 6 + 4 = 10, but 7 aborts.
        // A null table is skipped.
        auto check = [&](const int16_t* table, uint32_t count, uint32_t width) {
            for (uint32_t i = 0; table != nullptr && i < count; ++i)
            {
                if (table[i] < -1 || (table[i] >= 0 && (uint32_t)table[i] + width > curves))
                {
                    fprintf(stderr, "set bindings name curve %d of a clip of %u curves\n", table[i], curves);
                    abort();
                }
            }
        };
        check(tables.m_FloatIndex, counts[0], 1);
        check(tables.m_IntIndex, counts[1], 1);
        check(tables.m_PositionIndex, counts[2], 3);
        check(tables.m_QuaternionIndex, counts[3], 4);
        // Euler entries run parallel to the quaternion ones, hence the same count, but each covers
        // three curves instead of four.
        check(tables.m_EulerIndex, counts[3], 3);
        check(tables.m_ScaleIndex, counts[4], 3);
    }
    OrvelEngine::Animation::DestroyAnimationSetBindings(bindings, alloc);
}

// The results are dropped; what matters is that each call returns for whatever content the reader
// let through.
void Query(AnimationClip& clip)
{
    CheckSetBindings(clip);
    clip.GetRange();
    clip.GetLength();
    AnimationClipStats stats;
    clip.GetStats(stats);
    clip.IsHumanMotion();
    clip.GetApparentSpeed();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A function-local static runs its initializer once, so the set-up happens on the first input
    // only.
    static const bool initialized = []() {
        FuzzEntrySupport::InitializeObjectModelFuzzEntry();
        // The clip class's start-up builds the name table that muscle queries use.
        if (!kinetra::crc32_table::initialized)
            kinetra::crc32_table::init_table();
        return true;
    }();
    (void)initialized;
    // Without a first byte there is no mode. An input of one byte goes on and reads a clip from an
    // empty array.
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes(kMemDefault);
    bytes.assign(data + 1, data + size);

    AnimationClip* clip = MakeClip();
    // The tree bit is tested first, since the swap bit has a meaning for both kinds of reader.
    if ((mode & kTypeTree) != 0)
        ReadSafe(*clip, bytes, (mode & kCompressedTree) != 0, (mode & kSwapped) != 0);
    else if ((mode & kSwapped) != 0)
        ReadStreamed<true>(*clip, bytes);
    else
        ReadStreamed<false>(*clip, bytes);
    Query(*clip);

    // Packing is lossy, so only an uncompressed clip must come back byte for byte.
    dynamic_array<uint8_t> first = Write<false>(*clip);
    // The comparison starts from the clip's own first write and not from the input, which may be
    // swapped, cut short or of another layout and so need not match what the clip writes.
    AnimationClip* again = MakeClip();
    ReadStreamed<false>(*again, first);
    Query(*again);
    dynamic_array<uint8_t> second = Write<false>(*again);
    // The sizes are compared first so that memcmp stays within both arrays, and the empty test
    // keeps it from being handed a null pointer.
    if (!clip->GetCompressed() &&
        (first.size() != second.size() || (!first.empty() && memcmp(first.data(), second.data(), first.size()) != 0)))
    {
        fprintf(stderr, "clip read: write(read(write(x))) differs from write(x) (%zu and %zu bytes)\n", first.size(),
                second.size());
        abort();
    }
    FuzzEntrySupport::DestroyObject(again);
    FuzzEntrySupport::DestroyObject(clip);
    return 0;
}

namespace
{
// Builds a clip with one curve of each kind, an event, a binding and a small compiled clip, so
// that the seeds reach the reading code of all these parts. The caller destroys it.
AnimationClip* SeedClip(bool compressed)
{
    AnimationClip* clip = MakeClip();
    clip->SetName("Seed");
    clip->SetLegacy(true);
    clip->SetCompressed(compressed);
    AnimationCurveTpl<Quaternionf> rotation;
    rotation.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    // A unit quaternion: 0.36 + 0.64 = 1.
    rotation.AddKey(KeyframeTpl<Quaternionf>(0.5f, Quaternionf(0, 0.6f, 0, 0.8f)));
    clip->AddQuaternionCurve(rotation, "Hips");
    AnimationCurveTpl<Vector3f> position;
    position.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 2, 3)));
    position.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(3, 2, 1)));
    clip->AddPositionCurve(position, "");
    // The position keys serve as Euler and scale keys too; the seed needs filled curves, not a
    // sensible motion.
    clip->AddEulerCurve(position, "Hips/Spine");
    clip->AddScaleCurve(position, "Hips");
    AnimationCurveTpl<float> value;
    value.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    value.AddKey(KeyframeTpl<float>(2.0f, 0.0f));
    clip->AddFloatCurve(value, "", 95, "MotionT.x");
    // The new element is filled in place through this reference, which holds only as long as the
    // vector does not grow.
    AnimationClip::PPtrCurve& sprites = clip->GetPPtrCurves().push_back_construct();
    sprites.attribute = "m_Sprite";
    sprites.classID = 212;
    // A null reference, so the seed depends on no other object.
    sprites.curve.push_back(PPtrKeyframe(0.25f, PPtr<Object>()));
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "Step";
    event.data = "left";
    clip->AddRuntimeEvent(event);
    OrvelEngine::Animation::GenericBinding binding;
    binding.classID = 4;
    binding.attribute = 2;
    clip->GetBindingConstant().genericBindings.push_back(binding);

    // The compiled parts come from the clip's own allocator because the clip still points to them
    // after this function returns.
    kinetra::memory::ChainedAllocator& allocator = clip->GetClipAllocator();
    auto* constant = allocator.Construct<kinetra::animation::ClipMuscleConstant>();
    auto* compiled = allocator.Construct<kinetra::animation::Clip>();
    constant->m_Clip = compiled;
    auto* values = allocator.Construct<kinetra::ValueArrayConstant>();
    compiled->m_Binding = values;
    kinetra::ValueConstant* entries = allocator.AllocateArray<kinetra::ValueConstant>(4);
    entries[0].m_TypeID = kinetra::CRCKey(kinetra::eQuaternionX);
    entries[0].m_ID = 7;
    entries[3].m_ID = 9;
    values->m_ValueArray = entries;
    // Must match the four entries allocated above, as readers of the array go by this count.
    values->m_Count = 4;
    float* constants = allocator.AllocateArray<float>(2);
    compiled->m_ConstantClip.data = constants;
    compiled->m_ConstantClip.dataSize = 2;
    clip->GetMuscleClip() = constant;
    clip->SetMuscleClipSize(4096);
    return clip;
}
} // namespace

// Seeds: a filled clip, plain and compressed, for every reader.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    // The seed writer can run without the fuzz entry having been called, so it repeats the same
    // set-up, with the same guard against building the table twice.
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    if (!kinetra::crc32_table::initialized)
        kinetra::crc32_table::init_table();
    for (int compressed = 0; compressed < 2; ++compressed)
    {
        AnimationClip* clip = SeedClip(compressed != 0);
        // Both byte orders are written while the clip still exists; the modes below only choose
        // between them.
        const dynamic_array<uint8_t> native = Write<false>(*clip);
        const dynamic_array<uint8_t> swapped = Write<true>(*clip);
        FuzzEntrySupport::DestroyObject(clip);
        for (uint8_t mode : {(uint8_t)0, (uint8_t)kSwapped, (uint8_t)kTypeTree, (uint8_t)(kTypeTree | kSwapped)})
        {
            // Changes the loop's copy of the mode. Plain clips get modes 0, 1, 2 and 3, compressed
            // ones 0, 1, 6 and 7, which makes eight seeds.
            if (compressed)
                mode |= (mode & kTypeTree) != 0 ? (uint8_t)kCompressedTree : (uint8_t)0;
            dynamic_array<uint8_t> seed(kMemDefault);
            // The mode goes first, since the entry takes data[0] as the mode and the rest as the
            // clip.
            seed.push_back(mode);
            const dynamic_array<uint8_t>& bytes = (mode & kSwapped) != 0 ? swapped : native;
            seed.insert(seed.end(), bytes.begin(), bytes.end());
            // The final mode is part of the name, as in "compressed-mode6", so no seed overwrites
            // another.
            FuzzEntrySupport::WriteSeed(folder,
                                        std::string(compressed ? "compressed" : "plain") + "-mode" + std::to_string(mode),
                                        seed);
        }
    }
}
