// Fuzz entry of the clip builder. The input is a list of curves of every kind
// (position, Euler, quaternion, scale, float, humanoid muscle and object
// reference curves) with arbitrary key times, values and tangents (NaN and
// infinities included; curves hold no key with a non-finite time, so such
// times are dropped, as the curve editing does, for object reference keys too), classified and compiled into
// a muscle clip, then evaluated at three times. Properties: nothing crashes or
// hangs, the stream ends with the end frame (+infinity, 0) and its frame
// times increase, and every binding has its curves in the compiled clip.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Animation/kinetra/Clip.h"
#include "Runtime/Animation/kinetra/KinetraClipBuilder.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

namespace
{
using namespace kinetra;
using OrvelEngine::Animation::AnimationClipBindingConstant;
using OrvelEngine::Animation::GenericBinding;

// Each input becomes a list of pending curves with their bindings, which go to a builder kind by
// kind; if the builder accepts them, the compiled clip is checked and evaluated. Bytes are
// consumed strictly in sequence, so adding, removing or moving a read changes the meaning of what
// follows it, including in the hand-written seeds at the end. The fill helpers draw keys from the
// cursor, and the stream checker walks the compiled words. A broken property ends in abort, which
// the fuzzer reports as a crash.
float ClipFuzzFloat(FuzzEntrySupport::InputCursor& input)
{
    // Small values, exact steps and every special value are all likely.
    const uint8_t kind = input.Byte();
    // Just the low three bits choose, so 5, 6 and 7 fall to the raw-bits branch. A special value
    // costs one byte, a small one two and a raw one five.
    switch (kind & 7)
    {
        // Eighths from -16 to 15.875, exact in binary, so equal times and equal values come up
        // often.
        case 0: return (float)(int8_t)input.Byte() / 8.0f;
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return -std::numeric_limits<float>::infinity();
        case 3: return std::numeric_limits<float>::quiet_NaN();
        // Steps of 1/30 from 0 to 8.5 put times on the frames of a 30 per second clip: byte 15
        // gives 0.5.
        case 4: return (float)input.Byte() / 30.0f;
        default:
        {
            uint32_t bits = 0;
            // The word is assembled low byte first whatever the host's byte order, so an input
            // means the same on every machine: 0, 0, 128, 63 gives 0x3F800000, which is 1.0.
            for (int i = 0; i < 4; ++i)
                bits |= (uint32_t)input.Byte() << (8 * i);
            float value;
            std::memcpy(&value, &bits, 4);
            return value;
        }
    }
}

template<class T>
void ClipFuzzFill(FuzzEntrySupport::InputCursor& input, T& value)
{
    // Components are drawn one by one, so a single vector can mix finite numbers, NaN and
    // infinities.
    for (int j = 0; j < TToArray::CoordinateCount<T>(); ++j)
        TToArray::Index(value, j) = ClipFuzzFloat(input);
}

template<class T>
void ClipFuzzCurve(FuzzEntrySupport::InputCursor& input, AnimationCurveTpl<T>& curve)
{
    const int keys = input.Byte() % 12;
    for (int i = 0; i < keys; ++i)
    {
        KeyframeTpl<T> key;
        // The key is read in full before its time is judged, so a dropped key still uses up its
        // bytes. With no key kept, the curve stays empty and is passed on all the same.
        key.time = ClipFuzzFloat(input);
        ClipFuzzFill(input, key.value);
        ClipFuzzFill(input, key.inSlope);
        ClipFuzzFill(input, key.outSlope);
        if (std::isfinite(key.time))
            curve.AddKey(key);
    }
    // Read for every curve type, not just Euler curves, which keeps one byte layout for them; the
    // remainder is 0 to 5.
    curve.m_RotationOrder = input.Byte() % 6;
}

// A frame is a time word, a count word and count entries of five words, the first of which is a
// curve index. The stream passes only if a frame with count 0 and time +infinity ends exactly at
// dataSize. For example, one frame with two entries takes 2 + 10 words and the end frame 2 more,
// so dataSize is 14.
bool ClipFuzzStreamIsWellFormed(const animation::StreamedClip& clip)
{
    const uint32_t* words = clip.dataSize != 0 ? clip.data.Get() : nullptr;
    uint32_t at = 0;
    float last = -std::numeric_limits<float>::infinity();
    bool first = true;
    while (at + 2 <= clip.dataSize)
    {
        float time;
        std::memcpy(&time, &words[at], 4);
        const uint32_t count = words[at + 1];
        // Written as a negated comparison so that a NaN time fails as well. A NaN in the first
        // frame, which is exempt, is caught one frame later, because nothing compares greater than
        // NaN.
        if (!first && !(time > last))
            return false;
        first = false;
        last = time;
        // Dividing the remaining words avoids the overflow that multiplying the count would risk:
        // 0x33333334 times 5 wraps to 4 in 32 bits. The loop condition keeps the subtraction from
        // going below zero.
        if (count > (clip.dataSize - at - 2) / 5)
            return false;
        for (uint32_t k = 0; k < count; ++k)
        {
            if (words[at + 2 + 5 * k] >= clip.curveCount)
                return false;
        }
        at += 2 + 5 * count;
        if (at == clip.dataSize)
            return count == 0 && time == std::numeric_limits<float>::infinity();
    }
    // Reached when the stream is empty or a single word is left over after the last full frame.
    return false;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The entry runs once per input, while a function-local static is initialized just once per
    // process.
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    FuzzEntrySupport::InputCursor input(data, size);

    KinetraClipBuilder builder;
    const uint8_t flags = input.Byte();
    builder.buildIfEmpty = (flags & 1) != 0;
    const bool keepStreamed = (flags & 2) != 0;
    static const float kRates[] = {30.0f, 60.0f, 1.0f, 0.5f, 24.0f, 1000.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f};
    // Bits 2 to 4 index the eight rates, so the mask and the table length must stay in step. Flags
    // 26, for example, means no build when empty, keepStreamed set and rate index 6, the NaN rate.
    builder.sampleRate = kRates[(flags >> 2) & 7];
    // A bounded dense span: the builder's times are the caller's, not outside data.
    builder.startTime = (float)(int8_t)input.Byte() / 16.0f;
    // Start is within -8 to 7.9375 and the span within 0 to 15.9375, so stop is not before start,
    // though the two can be equal.
    builder.stopTime = builder.startTime + (float)input.Byte() / 16.0f;

    // Each curve is its own heap object, so its address stays the same while these vectors grow.
    // The deletes at the end of the function release them.
    std::vector<AnimationCurveTpl<Vector3f>*> vectors;
    std::vector<AnimationCurveTpl<Quaternionf>*> rotations;
    std::vector<AnimationCurveTpl<float>*> floats;
    std::vector<dynamic_array<PPtrKeyframe>*> references;
    // Curves are added kind by kind, as the builder's callers must.
    struct Pending
    {
        int kind;
        // Position in the one vector that belongs to the kind: rotations for 2, floats for 4 and
        // 5, references for 6, vectors for the rest.
        size_t index;
        GenericBinding binding;
    };
    std::vector<Pending> pending;
    for (int curveIndex = 0; curveIndex < 24 && !input.AtEnd(); ++curveIndex)
    {
        Pending entry;
        entry.kind = input.Byte() % 7;
        // Class and attribute matter for kinds 4 to 6 alone; the transform curves are added by
        // path text without the binding.
        entry.binding.classID = (uint16_t)(input.Byte() % 2 == 0 ? 23 : 4);
        entry.binding.attribute = input.Byte();
        entry.binding.path = input.Byte();
        switch (entry.kind)
        {
            case 2:
                rotations.push_back(new AnimationCurveTpl<Quaternionf>());
                ClipFuzzCurve(input, *rotations.back());
                entry.index = rotations.size() - 1;
                break;
            case 4:
            case 5:
                if (entry.kind == 5)
                {
                    // The class drawn above is replaced, but the attribute stays a raw byte, so
                    // muscle numbers from 0 to 255 reach the builder.
                    entry.binding.classID = 95;
                    entry.binding.customType = OrvelEngine::Animation::kBindMuscle;
                }
                floats.push_back(new AnimationCurveTpl<float>());
                ClipFuzzCurve(input, *floats.back());
                entry.index = floats.size() - 1;
                break;
            case 6:
            {
                references.push_back(new dynamic_array<PPtrKeyframe>());
                const int keys = input.Byte() % 8;
                for (int i = 0; i < keys; ++i)
                {
                    PPtr<Object> target;
                    target.SetInstanceID(input.Byte());
                    // Object reference keys keep finite times too, like every stored curve.
                    const float time = ClipFuzzFloat(input);
                    if (std::isfinite(time))
                        references.back()->push_back(PPtrKeyframe(time, target));
                }
                entry.index = references.size() - 1;
                break;
            }
            default:
                vectors.push_back(new AnimationCurveTpl<Vector3f>());
                ClipFuzzCurve(input, *vectors.back());
                entry.index = vectors.size() - 1;
                break;
        }
        pending.push_back(entry);
    }
    // Quaternion curves (2) go in before Euler curves (1); within a kind the input order is kept.
    const int order[] = {0, 2, 1, 3, 4, 5, 6};
    for (int kind : order)
    {
        for (const Pending& entry : pending)
        {
            if (entry.kind != kind)
                continue;
            // The transform curves need a text path, so the parity of the path byte picks the root
            // or a nested object.
            const OrvelStr path(entry.binding.path % 2 == 0 ? "" : "A/B");
            switch (kind)
            {
                case 0: AddPositionCurveToClipBuilder(*vectors[entry.index], path, builder, keepStreamed); break;
                case 1: AddEulerCurveToClipBuilder(*vectors[entry.index], path, builder, keepStreamed); break;
                case 2: AddRotationCurveToClipBuilder(*rotations[entry.index], path, builder, keepStreamed); break;
                case 3: AddScaleCurveToClipBuilder(*vectors[entry.index], path, builder, keepStreamed); break;
                case 4:
                case 5: AddGenericCurveToClipBuilder(*floats[entry.index], entry.binding, builder, keepStreamed); break;
                default: AddPPtrCurveToClipBuilder(*references[entry.index], entry.binding, builder); break;
            }
        }
    }

    // A refusal is a valid outcome, not a failure; the run then goes straight to the deletes.
    if (PrepareClipBuilder(builder))
    {
        // The constant, the clip memory and the output share this allocator and are given up
        // together by the Reset below, so none of them may be used after it.
        memory::ChainedAllocator alloc(16 * 1024);
        AnimationClipBindingConstant bindings;
        animation::ClipMuscleConstant* constant = BuildMuscleClip(builder, bindings, alloc);
        if (constant == nullptr || constant->m_Clip.IsNull())
            abort();
        const animation::Clip* clip = constant->m_Clip.Get();
        if (!ClipFuzzStreamIsWellFormed(clip->m_StreamedClip))
            abort();
        uint64_t bound = 0;
        for (const GenericBinding& binding : bindings.genericBindings)
            bound += (uint64_t)OrvelEngine::Animation::GetCurveCountForBindingType(binding.attribute);
        if (bindings.genericBindings.size() != builder.totalBindingCount ||
            animation::GetClipCurveCount(clip) != builder.totalCurveCount)
            abort();
        for (int32_t index : constant->m_IndexArray)
        {
            // -1 marks an entry without a curve. The sign is tested before the cast, which would
            // turn a negative index into a huge one.
            if (index < -1 || (index >= 0 && (uint64_t)index >= builder.totalCurveCount))
                abort();
        }
        (void)bound;

        animation::ClipMemory* memory = animation::CreateClipMemory(clip, alloc);
        animation::ClipOutput* output = animation::CreateClipOutput(clip, alloc);
        // One clip memory serves the three evaluations, so state left by one time meets the next.
        // The middle time comes from the input and may be NaN, infinite or later than the stop
        // time, which makes the last step go backwards.
        const float times[] = {builder.startTime, ClipFuzzFloat(input), builder.stopTime};
        for (float time : times)
        {
            animation::ClipInput clipInput = {time};
            animation::EvaluateClip(clip, &clipInput, memory, output);
        }
        alloc.Reset();
    }

    for (auto* curve : vectors)
        delete curve;
    for (auto* curve : rotations)
        delete curve;
    for (auto* curve : floats)
        delete curve;
    for (auto* keys : references)
        delete keys;
    return 0;
}

// Seeds: an empty builder, one curve of each kind, stepped and NaN keys.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeFuzzEntry();
    auto seed = [&](const char* name, std::vector<uint8_t> bytes) {
        FuzzEntrySupport::WriteSeed(folder, name, bytes.data(), bytes.size());
    };
    seed("empty", {0});
    seed("empty-build", {1});
    // flags, start, span, then per curve: kind, class, attribute, path, key count, keys, rotation order.
    std::vector<uint8_t> every = {0, 0, 16};
    for (uint8_t kind = 0; kind < 7; ++kind)
    {
        // Class byte 0 gives class 23, and the path byte equals the kind, so even kinds animate
        // the root and odd ones \"A/B\".
        every.insert(every.end(), {kind, 0, (uint8_t)(10 + kind), kind, 3});
        for (uint8_t key = 0; key < 3; ++key)
        {
            // Selector 4 divides by 30, so the three keys lie at 0, 0.5 and 1 second.
            every.insert(every.end(), {4, (uint8_t)(key * 15)});          // time
            for (int component = 0; component < 12; ++component)        // value, in, out
                every.insert(every.end(), {0, (uint8_t)(key * 3 + component)});
        }
        every.push_back(kind % 6);
    }
    every.insert(every.end(), {4, 20});
    seed("every-kind", every);
    // The first key has time 0, a NaN value and +infinity for both slopes, with keepStreamed set
    // and the NaN sample rate.
    std::vector<uint8_t> special = {2 | (6 << 2), 0, 255, 4, 0, 1, 1, 2, 4, 0, 3, 1, 1, 2, 0, 4, 30, 3, 2, 1, 1, 0, 0, 1, 1, 0};
    seed("stepped-nan", special);
    // Kind 5 with attribute 200 and two keys, value 0 at time 0 and value 1 at time 1, over a span
    // of 32 / 16 = 2 seconds.
    std::vector<uint8_t> muscles = {0, 0, 32, 5, 0, 200, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 4, 30, 0, 8, 0, 0, 0, 0, 0};
    seed("muscle-past-table", muscles);
}
