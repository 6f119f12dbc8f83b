#include "Runtime/Animation/kinetra/ClipBuilder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace kinetra
{
namespace animation
{
namespace
{
uint32_t FloatWord(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

void AddConstantKey(StreamedClipBuilder& builder, float time, uint32_t curveIndex, float value)
{
    StreamedClipBuilder::Key key;
    key.time = time;
    key.curveIndex = curveIndex;
    key.coeff[0] = key.coeff[1] = key.coeff[2] = 0.0f;
    key.coeff[3] = value;
    builder.keys.push_back(key);
}
}

void AddCurveToStreamedClip(StreamedClipBuilder& builder, uint32_t curveIndex, const AnimationCurve& curve)
{
    const int count = curve.GetKeyCount();
    if (count == 0)
    {
        AddConstantKey(builder, -FLT_MAX, curveIndex, 0.0f);
        return;
    }
    if (curve.GetKey(0).time != -FLT_MAX)
        AddConstantKey(builder, -FLT_MAX, curveIndex, curve.GetKey(0).value);
    for (int i = 0; i + 1 < count; ++i)
    {
        AnimationCurve::Cache cache;
        curve.CalculateCacheData(cache, i, i + 1, 0.0f);
        StreamedClipBuilder::Key key;
        key.time = curve.GetKey(i).time;
        key.curveIndex = curveIndex;
        for (int c = 0; c < 4; ++c)
            key.coeff[c] = cache.coeff[c];
        builder.keys.push_back(key);
    }
    AddConstantKey(builder, curve.GetKey(count - 1).time, curveIndex, curve.GetKey(count - 1).value);
}

void CreateStreamClipConstant(StreamedClipBuilder& builder, StreamedClip& clip, memory::Allocator& alloc)
{
    std::stable_sort(builder.keys.begin(), builder.keys.end(),
                     [](const StreamedClipBuilder::Key& a, const StreamedClipBuilder::Key& b) { return a.time < b.time; });
    std::vector<uint32_t> words;
    for (size_t i = 0; i < builder.keys.size();)
    {
        const float time = builder.keys[i].time;
        size_t j = i;
        while (j < builder.keys.size() && builder.keys[j].time == time)
            ++j;
        words.push_back(FloatWord(time));
        words.push_back((uint32_t)(j - i));
        for (size_t k = i; k < j; ++k)
        {
            words.push_back(builder.keys[k].curveIndex);
            for (int c = 0; c < 4; ++c)
                words.push_back(FloatWord(builder.keys[k].coeff[c]));
        }
        i = j;
    }
    words.push_back(FloatWord(std::numeric_limits<float>::infinity()));
    words.push_back(0);

    clip.dataSize = (uint32_t)words.size();
    uint32_t* data = alloc.AllocateArray<uint32_t>(clip.dataSize, 4);
    std::memcpy(data, words.data(), words.size() * sizeof(uint32_t));
    clip.data = data;
    clip.curveCount = builder.curveCount;
}

void CreateDenseClip(DenseClip& clip, uint32_t curveCount, float beginTime, float stopTime, float sampleRate,
                     memory::Allocator& alloc)
{
    const float x = (stopTime - beginTime) * sampleRate;
    int32_t frames = x >= 0.0f ? (int32_t)std::trunc(x + 0.99999994f) + 1 : (int32_t)std::trunc(x) + 1;
    frames = frames > 2 ? frames : 2;
    clip.m_FrameCount = frames;
    clip.m_CurveCount = curveCount;
    clip.m_SampleRate = sampleRate;
    clip.m_BeginTime = beginTime;
    clip.m_SampleArraySize = (uint32_t)frames * curveCount;
    clip.m_SampleArray = alloc.AllocateArray<float>(clip.m_SampleArraySize, 4);
}

void AddCurveToDenseClip(DenseClip& clip, uint32_t curveIndex, const AnimationCurve& curve)
{
    for (int32_t f = 0; f < clip.m_FrameCount; ++f)
        clip.m_SampleArray[(size_t)f * clip.m_CurveCount + curveIndex] =
            curve.EvaluateClamp((float)f / clip.m_SampleRate + clip.m_BeginTime);
}
}
}
