// Fuzz entry of the stored min/max curve and gradient. The first byte picks
// the byte order; the rest is a streamed MinMaxCurve followed by a streamed
// MinMaxGradient. The curve read is then evaluated, fitted, integrated and
// bounded the ways the particle system uses it.
// Properties: no crash, hang or read outside the input; the fits flag is set
// only when both fits accept the curves read.

#include <cstdint>
#include <cstdlib>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

namespace
{
void Check(bool condition)
{
    // Aborts instead of asserting, so a broken property ends the process in release builds too.
    if (!condition)
        abort();
}

// Reads the curve and then the gradient through one reader, so the gradient starts where the curve
// ended. The seed writer must keep the same order.
template<bool kSwap>
void ReadBoth(dynamic_array<uint8_t>& bytes, MinMaxCurve& curve, MinMaxGradient& gradient)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> transfer;
    transfer.SetMemoryLabel(kMemDefault);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    curve.Transfer(transfer);
    gradient.Transfer(transfer);
    transfer.GetCachedReader().End();
}

void Exercise(MinMaxCurve& curve, const MinMaxGradient& gradient)
{
    const bool fitted = curve.usesOptimizedCurves;
    // The min curve counts only in the two-curve and two-constant states; in the others it may
    // hold keys that no fit accepts.
    const bool usesMin = curve.minMaxState == kMMCTwoCurves || curve.minMaxState == kMMCTwoConstants;
    // The check runs one way: a set flag demands fitting curves, but a clear flag is accepted even
    // when the curves would fit.
    Check(!fitted || (IsValidPolynomialCurve(curve.animationCurves.max) &&
                      (!usesMin || IsValidPolynomialCurve(curve.animationCurves.min))));
    for (float t : { 0.0f, 0.3f, 1.0f })
        for (float r : { 0.0f, 0.5f, 1.0f })
            (void)Evaluate(curve, t, r);
    (void)curve.FindMinMax();
    // The integrated bounds are asked for only when the curves pass this test, since
    // PolynomialCurve has room for just eight segments.
    if (CurvesSupportProcedural(curve.animationCurves, curve.minMaxState))
    {
        (void)curve.FindMinMaxIntegrated();
        (void)curve.FindMinMaxDoubleIntegrated();
    }
    OptimizedMinMaxGradient optimized;
    gradient.InitializeOptimized(optimized);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    // The byte-order choice needs one byte; inputs above 65536 bytes are skipped, which bounds the
    // work of a run.
    if (size < 1 || size > (1u << 16))
        return 0;
    dynamic_array<uint8_t> bytes;
    // An input of one byte leaves this array empty, so both reads start at the end of their data.
    bytes.assign(data + 1, data + size);
    MinMaxCurve curve;
    MinMaxGradient gradient;
    if (data[0] & 1)
        ReadBoth<true>(bytes, curve, gradient);
    else
        ReadBoth<false>(bytes, curve, gradient);
    Exercise(curve, gradient);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    // Builds a seed in the layout the entry takes apart: the order byte, the curve, the gradient.
    // Both streams use the order that the first byte announces.
    auto write = [folder](const char* name, uint8_t order, MinMaxCurve& curve, MinMaxGradient& gradient) {
        dynamic_array<uint8_t> bytes;
        bytes.push_back(order);
        dynamic_array<uint8_t> curveBytes = order ? WriteStreamed<true>(curve) : WriteStreamed<false>(curve);
        dynamic_array<uint8_t> gradientBytes = order ? WriteStreamed<true>(gradient) : WriteStreamed<false>(gradient);
        for (uint8_t b : curveBytes)
            bytes.push_back(b);
        for (uint8_t b : gradientBytes)
            bytes.push_back(b);
        FuzzEntrySupport::WriteSeed(folder, name, bytes);
    };
    MinMaxCurve constant;
    MinMaxGradient white;
    write("constant", 0, constant, white);

    MinMaxCurve threeKeys;
    threeKeys.minMaxState = kMMCTwoCurves;
    // Three keys with ends at 0 and 1 are within the limits of the two-segment fit.
    const Keyframe keys[3] = { Keyframe(0.0f, 0.0f), Keyframe(0.4f, 2.0f), Keyframe(1.0f, 1.0f) };
    threeKeys.animationCurves.max.Assign(keys, keys + 3);
    threeKeys.scalar = 3.0f;
    MinMaxGradient twoColours;
    twoColours.minMaxState = 2;
    twoColours.minColor = ColorRGBA32(10, 20, 30, 40);
    write("two-curves-swapped", 1, threeKeys, twoColours);

    MinMaxCurve longCurve;
    longCurve.minMaxState = kMMCCurve;
    // Five keys that start at 0.1 and end at 0.9 break both limits of the two-segment fit, so this
    // seed covers curves it refuses.
    const Keyframe many[5] = { Keyframe(0.1f, 0.0f), Keyframe(0.3f, 1.0f), Keyframe(0.5f, 0.0f), Keyframe(0.7f, 1.0f),
                               Keyframe(0.9f, 0.0f) };
    longCurve.animationCurves.max.Assign(many, many + 5);
    write("five-keys", 0, longCurve, white);
}
