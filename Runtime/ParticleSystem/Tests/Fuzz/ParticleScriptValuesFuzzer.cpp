// Fuzz entry of the values scripts hand to particle systems. The input is cut
// into: one byte of flags (which native curves and gradients exist), a script
// curve record (32 bytes), a script gradient record (56 bytes), two fuzzed key
// lists for the native curves (a count byte, then time and value floats), a
// burst size (4 bytes) with burst records (8 bytes each, at most 8), and the
// rest as 112-byte particle records with a size.
// Properties: no crash or read outside the given arrays; every curve is
// valid afterwards (its fits rebuilt: the flag set only for curves the fits
// accept); at most 4 bursts stored, the untouched slots kept; the store's
// arrays of equal length after the particle write.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemScriptValues.h"
#include "Runtime/ParticleSystem/Tests/Fuzz/ParticleFuzzObjects.h"
#include "Runtime/ParticleSystem/Tests/Fuzz/ParticleFuzzReader.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        abort();
}

typedef ParticleFuzzReader FuzzReader;

// Makes a curve of 0 to 8 keys from a count byte and float pairs; a byte of 20 gives 20 % 9 = 2
// keys. Once the input runs out, the reader delivers zeros, so the remaining keys are (0, 0).
AnimationCurve FuzzedCurve(FuzzReader& reader)
{
    const int count = reader.Byte() % 9;
    std::vector<Keyframe> keys;
    for (int i = 0; i < count; ++i)
    {
        float pair[2];
        reader.Take(pair, sizeof(pair));
        keys.push_back(Keyframe(pair[0], pair[1]));
    }
    AnimationCurve curve;
    if (!keys.empty())
        curve.AddKey(keys[0]);
    for (size_t i = 1; i < keys.size(); ++i)
        curve.AddKey(keys[i]);
    // The floats are raw input bits and can be NaN or infinite, so the curve may end up with fewer
    // keys than the count byte asked for, or with none.
    curve.StripInvalidKeys();
    return curve;
}

void ExerciseCurve(MinMaxCurve& curve)
{
    // Only these two states use the min curve, so only they require it to pass the fit test.
    const bool usesMin = curve.minMaxState == kMMCTwoCurves || curve.minMaxState == kMMCTwoConstants;
    Check(!curve.usesOptimizedCurves || (IsValidPolynomialCurve(curve.animationCurves.max) &&
                                         (!usesMin || IsValidPolynomialCurve(curve.animationCurves.min))));
    for (float t : { 0.0f, 0.5f, 1.0f })
        (void)Evaluate(curve, t, 0.5f);
    (void)curve.FindMinMax();
    // Converts the curve back to the script record; its mode must survive even when the write
    // before was skipped.
    MonoMinMaxCurve back = {};
    ReadMinMaxCurve(back, curve);
    Check(back.mode == curve.minMaxState);
}

void ExerciseBursts(FuzzReader& reader)
{
    int size = 0;
    // The claimed size is signed and read apart from the array length, so it can be negative or
    // larger than the number of records.
    reader.Take(&size, sizeof(size));
    const uint32_t length = reader.Byte() % 9;
    std::vector<MonoBurst> bursts(length);
    for (MonoBurst& burst : bursts)
        reader.Take(&burst, sizeof(burst));
    ParticleSystemEmissionData data = {};
    // Marks each slot with its own time, 100, 101 and so on, so that a write past the stored
    // bursts shows up below.
    for (int i = 0; i < ParticleSystemEmissionData::kMaxNumBursts; ++i)
        data.time[i] = 100.0f + (float)i;
    const int stored = SetBurstsFromScript(data, length > 0 ? bursts.data() : nullptr, length, size);
    // The test for a negative count comes first, because the cast to unsigned would turn it into a
    // huge number.
    Check(stored >= 0 && stored <= ParticleSystemEmissionData::kMaxNumBursts && (uint32_t)stored <= length);
    Check(data.m_BurstCount == stored);
    for (int i = stored; i < ParticleSystemEmissionData::kMaxNumBursts; ++i)
        Check(data.time[i] == 100.0f + (float)i);
    // The output array is smaller than the store can be: with 3 bursts stored, just 2 may be
    // reported.
    MonoBurst out[2];
    Check(GetBurstsForScript(data, out, 2) == (stored < 2 ? stored : 2));
}

void ExerciseParticles(FuzzReader& reader)
{
    int size = 0;
    reader.Take(&size, sizeof(size));
    // The reader never moves past its end, so the subtraction cannot wrap. A partial record at the
    // end is dropped: 250 bytes left give 2 records of 112 bytes and 26 unused bytes.
    const uint32_t length = (uint32_t)((reader.size - reader.at) / sizeof(ParticleSystemParticle));
    // At most 64 records are built, however long the input; the count below is derived from this
    // shortened array, not from the length.
    std::vector<ParticleSystemParticle> records(length > 64 ? 64 : length);
    for (ParticleSystemParticle& record : records)
        reader.Take(&record, sizeof(record));
    ParticleSystem* system = static_cast<ParticleSystem*>(
        Object::Produce(ClassTraits_ParticleSystem::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const uint32_t n = ScriptElementCount(size, (uint32_t)records.size());
    system->SetParticlesExternal(records.empty() ? nullptr : records.data(), (int)n);
    const ParticleSystemParticles& ps = system->GetParticles();
    const size_t count = ps.array_size();
    // Fewer particles than asked for are accepted, more are not.
    Check(count <= n);
    // The particle fields live in parallel arrays under one index, so a shorter one would be read
    // past its end.
    Check(ps.velocity.size() == count && ps.size.size() == count && ps.agePercent.size() == count &&
          ps.randomSeed.size() == count && ps.color.size() == count);
    // The extra element keeps data() a usable pointer when no particle is stored.
    std::vector<ParticleSystemParticle> back(count + 1);
    system->GetParticlesExternal(back.data(), (int)count);
    // The system is made anew for every input and must be destroyed here, or objects would pile up
    // over the runs.
    DestroySingleObject(system);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeParticleFuzzObjects();
    (void)initialized;
    if (size > (1u << 14))
        return 0;
    FuzzReader reader{ data, size };
    // Bits 0 and 1 supply the min and max curve, bits 2 and 3 the min and max gradient; 15
    // supplies all four.
    const uint8_t flags = reader.Byte();
    MonoMinMaxCurve scriptCurve;
    reader.Take(&scriptCurve, sizeof(scriptCurve));
    // The record was filled from raw input, so its pointers are arbitrary bits and must be cleared
    // before use. The native curves are passed separately. The gradient record below gets the same
    // treatment.
    scriptCurve.curveMin = nullptr;
    scriptCurve.curveMax = nullptr;
    MonoMinMaxGradient scriptGradient;
    reader.Take(&scriptGradient, sizeof(scriptGradient));
    scriptGradient.gradientMin = nullptr;
    scriptGradient.gradientMax = nullptr;
    // Both key lists are read whatever the flags say, so a flag bit does not shift the meaning of
    // the bytes that follow.
    const AnimationCurve curveMin = FuzzedCurve(reader);
    const AnimationCurve curveMax = FuzzedCurve(reader);
    GradientNEW gradientMin, gradientMax;

    // The binding refuses a mode whose native object is missing before any change.
    MinMaxCurve curve;
    const bool haveMin = (flags & 1) != 0, haveMax = (flags & 2) != 0;
    if ((!ScriptCurveNeedsMin(scriptCurve.mode) || haveMin) && (!ScriptCurveNeedsMax(scriptCurve.mode) || haveMax))
        WriteMinMaxCurve(scriptCurve, haveMin ? &curveMin : nullptr, haveMax ? &curveMax : nullptr, curve);
    // Runs after a skipped write too; the curve then still has its constructed state, which must
    // satisfy the same checks.
    ExerciseCurve(curve);

    MinMaxGradient gradient;
    const bool haveGradientMin = (flags & 4) != 0, haveGradientMax = (flags & 8) != 0;
    if ((!ScriptGradientNeedsMin(scriptGradient.mode) || haveGradientMin) &&
        (!ScriptGradientNeedsMax(scriptGradient.mode) || haveGradientMax))
        WriteMinMaxGradient(scriptGradient, haveGradientMin ? &gradientMin : nullptr,
                            haveGradientMax ? &gradientMax : nullptr, gradient);
    MonoMinMaxGradient back = {};
    ReadMinMaxGradient(back, gradient);
    OptimizedMinMaxGradient optimized;
    gradient.InitializeOptimized(optimized);

    ExerciseBursts(reader);
    ExerciseParticles(reader);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    // Writes the fields in the order the entry reads them. A change to either side must be made in
    // both, or the seeds turn into different values.
    auto write = [folder](const char* name, uint8_t flags, const MonoMinMaxCurve& curve,
                          const MonoMinMaxGradient& gradient, const std::vector<float>& minKeys,
                          const std::vector<float>& maxKeys, int burstSize, int burstCount, int particleSize,
                          int particleCount) {
        dynamic_array<uint8_t> bytes;
        auto put = [&bytes](const void* p, size_t n) {
            const uint8_t* b = static_cast<const uint8_t*>(p);
            for (size_t i = 0; i < n; ++i)
                bytes.push_back(b[i]);
        };
        put(&flags, 1);
        put(&curve, sizeof(curve));
        put(&gradient, sizeof(gradient));
        for (const std::vector<float>* keys : { &minKeys, &maxKeys })
        {
            // The list holds time and value in turn, so the key count is half its length: six
            // floats make three keys.
            const uint8_t count = (uint8_t)(keys->size() / 2);
            put(&count, 1);
            put(keys->data(), keys->size() * sizeof(float));
        }
        put(&burstSize, sizeof(burstSize));
        const uint8_t bursts = (uint8_t)burstCount;
        put(&bursts, 1);
        for (int i = 0; i < burstCount; ++i)
        {
            // Gives every burst distinct numbers, so mixed-up slots can be told apart: burst 2 is
            // { 1.0, 3, 5 }.
            const MonoBurst burst = { 0.5f * (float)i, (uint16_t)(i + 1), (uint16_t)(i + 3) };
            put(&burst, sizeof(burst));
        }
        put(&particleSize, sizeof(particleSize));
        for (int i = 0; i < particleCount; ++i)
        {
            ParticleSystemParticle particle = ParticleSystemParticle();
            particle.position = Vector3f((float)i, 0.0f, 0.0f);
            particle.size = 1.0f;
            particle.lifetime = 2.0f;
            particle.startLifetime = 3.0f;
            put(&particle, sizeof(particle));
        }
        FuzzEntrySupport::WriteSeed(folder, name, bytes);
    };
    MonoMinMaxCurve constant = { 0, 1.0f, nullptr, nullptr, 7.0f, -1.5f };
    // Has channels above 1 and below 0, to take the colour conversion outside its usual range.
    MonoMinMaxGradient colour = { 0, nullptr, nullptr, ColorRGBAf(), ColorRGBAf(0.2f, 1.01f, -3.0f, 0.999f) };
    // Claims 2 of five bursts, so the size is the smaller limit; the particle size matches its
    // three records.
    write("constant", 0, constant, colour, {}, {}, 2, 5, 3, 3);
    MonoMinMaxCurve twoConstants = { 3, 1.0f, nullptr, nullptr, -2.0f, 0.0005f };
    MonoMinMaxGradient twoColours = { 2, nullptr, nullptr, ColorRGBAf(0, 0, 0, 1), ColorRGBAf(1, 1, 1, 1) };
    // Negative sizes, -5 and -1, meet arrays that do hold records.
    write("two-constants", 0, twoConstants, twoColours, {}, {}, -5, 1, -1, 2);
    MonoMinMaxCurve twoCurves = { 2, 3.0f, nullptr, nullptr, 0.0f, 0.0f };
    MonoMinMaxGradient gradients = { 3, nullptr, nullptr, ColorRGBAf(), ColorRGBAf() };
    // Supplies all native objects, with two min keys and three max keys, and claims more than the
    // arrays hold: 10 bursts of 8 and 100 particles of 1.
    write("two-curves", 15, twoCurves, gradients, { 0.0f, 0.0f, 1.0f, 1.0f }, { 0.0f, 1.0f, 0.5f, 2.0f, 1.0f, 0.0f },
          10, 8, 100, 1);
    MonoMinMaxCurve missing = { 1, 2.0f, nullptr, nullptr, 0.0f, 0.0f };
    // Flags of 0 supply no native object, so a mode that needs one skips its write. The burst and
    // particle arrays are empty too, which passes null pointers on.
    write("curve-without-native", 0, missing, gradients, {}, {}, 0, 0, 0, 0);
}
