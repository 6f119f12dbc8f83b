// Fuzz entry of the stored SpeedTree wind. The first 1376 bytes are read as a
// streamed wind (its settings); the rest drive 64 steps, each a target
// direction and strength (four floats), a time (a double) and a byte whose
// bit 0 enables the step and bit 1 switches gusting on. Past the input's end
// every field reads as zero. Every tenth step also takes the oscillation
// times and the wind anchor.
// Properties: no crash, hang or undefined behaviour, whatever the stored
// parameters, times, directions and strengths (infinities and NaNs included).

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Trees/SpeedTreeWind.h"

namespace
{
const size_t kStoredWindBytes = 1376;
const int kFuzzWindSteps = 64;

template<class T>
T ReadFuzzValue(FuzzEntrySupport::InputCursor& cursor)
{
    uint8_t bytes[sizeof(T)];
    for (uint8_t& b : bytes)
        b = cursor.Byte();
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    if (size > (1u << 16))
        return 0;
    dynamic_array<uint8_t> stored;
    const size_t storedSize = size < kStoredWindBytes ? size : kStoredWindBytes;
    stored.assign(data, data + storedSize);
    stored.resize_initialized(kStoredWindBytes, 0);
    SpeedTreeWind wind;
    ReadStreamed<false>(stored, wind);

    FuzzEntrySupport::InputCursor cursor(data + storedSize, size - storedSize);
    float times[SpeedTreeWind::kOscillationComponents] = {};
    for (int step = 0; step < kFuzzWindSteps; ++step)
    {
        Vector4f target;
        target.x = ReadFuzzValue<float>(cursor);
        target.y = ReadFuzzValue<float>(cursor);
        target.z = ReadFuzzValue<float>(cursor);
        target.w = ReadFuzzValue<float>(cursor);
        const double time = ReadFuzzValue<double>(cursor);
        const uint8_t flags = cursor.Byte();
        wind.EnableGusting((flags & 2) != 0);
        wind.SetDirectionAndStrength(target);
        wind.Advance((flags & 1) != 0, time);
        if (step % 10 == 0)
        {
            wind.ComputeOscillationTimes(times);
            float anchor[3];
            wind.ComputeWindAnchor(anchor);
            (void)wind.InTransition();
        }
    }
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    auto write = [folder](const char* name, SpeedTreeWind& wind, const dynamic_array<uint8_t>& steps) {
        dynamic_array<uint8_t> bytes = WriteStreamed<false>(wind);
        for (uint8_t b : steps)
            bytes.push_back(b);
        FuzzEntrySupport::WriteSeed(folder, name, bytes);
    };
    auto addStep = [](dynamic_array<uint8_t>& steps, Vector4f target, double time, uint8_t flags) {
        const uint8_t* t = reinterpret_cast<const uint8_t*>(&target);
        steps.insert(steps.end(), t, t + sizeof(target));
        const uint8_t* d = reinterpret_cast<const uint8_t*>(&time);
        steps.insert(steps.end(), d, d + sizeof(time));
        steps.push_back(flags);
    };

    dynamic_array<uint8_t> turns;
    for (int i = 0; i < 64; ++i)
        addStep(turns, i < 20 ? Vector4f(1, 0, 0, 0.5f) : Vector4f(0, 0, 1, 1.2f), 0.1 * i, 1);
    SpeedTreeWind defaults;
    write("defaults-turning", defaults, turns);

    SpeedTreeWind gusty;
    for (int k = 0; k < SpeedTreeWind::kOscillationComponents; ++k)
        for (int i = 0; i < SpeedTreeWind::kCurvePoints; ++i)
            gusty.m_sParams.m_afOscillation[k][i] = 0.5f + (float)(k * i);
    gusty.m_sParams.m_fGustFrequency = 250.0f;
    gusty.SetOption(SpeedTreeWind::BRANCH_DIRECTIONAL_1, true);
    gusty.SetOption(SpeedTreeWind::ROLLING, true);
    gusty.SetTreeValues(Vector3f(0.0f, 2.0f, 0.0f), 3.0f);
    dynamic_array<uint8_t> gusts;
    for (int i = 0; i < 64; ++i)
        addStep(gusts, Vector4f(0, 0, -1, 0.3f), 0.25 * i, 3);
    write("gusting", gusty, gusts);

    SpeedTreeWind broken;
    broken.m_sParams.m_fStrengthResponse = std::numeric_limits<float>::infinity();
    broken.m_sParams.m_fDirectionResponse = std::numeric_limits<float>::quiet_NaN();
    broken.m_sParams.m_fGlobalHeight = 0.0f;
    broken.m_sParams.m_fGustFrequency = std::numeric_limits<float>::infinity();
    broken.m_sParams.m_afOscillation[0][9] = -std::numeric_limits<float>::infinity();
    dynamic_array<uint8_t> wild;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    addStep(wild, Vector4f(nan, 0, 0, nan), 1e300, 3);
    addStep(wild, Vector4f(0, 0, 0, 1e38f), -1.0, 3);
    addStep(wild, Vector4f(1, 0, 0, 2.0f), std::numeric_limits<double>::infinity(), 3);
    write("non-finite", broken, wild);
}
