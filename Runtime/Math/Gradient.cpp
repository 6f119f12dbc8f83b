/*
 * Stores colour and alpha keys as bytes with 16-bit times and interpolates them in integer
 * arithmetic. The setters convert their input, sort it by time and then validate, which leaves the
 * two keys that the segment search needs. Colour and alpha share the key array but have separate
 * times and counts, so sorting one must not move the other's bytes. The optimized form samples the
 * normal evaluation at the union of both time lists.
 */
#include "Runtime/Math/Gradient.h"

#include <algorithm>

namespace
{
const uint16_t kEndTime = 65535;

// Neighbour-exchange sort of positions [0, count): compare(p) tells whether position p
// must go after p + 1, swap(p) exchanges them. Equal elements keep their order.
template<class Compare, class Swap>
void ExchangeSort(int count, Compare greater, Swap swap)
{
    // After an exchange p steps back, since the element moved down may also belong before its new
    // neighbour. The comparison must be strict: equal elements that counted as greater would be
    // exchanged forever.
    int p = 0;
    while (p + 1 < count)
    {
        if (greater(p))
        {
            swap(p);
            p = p > 0 ? p - 1 : 1;
        }
        else
            ++p;
    }
}

// A fraction in [0, 1] as a 16-bit time: 65535 above 1, else t·65535 + 0.5
// truncated; below 0 and NaN give 0.
uint16_t NormalizedTimeToUInt16(float t)
{
    if (t > 1.0f)
        return kEndTime;
    if (!(t > 0.0f))
        return 0;
    return (uint16_t)(t * 65535.0f + 0.5f);
}

// The segment of time t among count ascending times: i, j = i + 1 and the fraction
// f (0 … 256) of t along it. t is first held inside [times[0], times[count − 1]].
void FindSegment(const uint16_t* times, int count, uint32_t t, int& i, int& j, uint32_t& f)
{
    // Needs at least two times. Holding t inside their range keeps the unsigned t - times[i] from
    // wrapping.
    t = std::min<uint32_t>(std::max<uint32_t>(t, times[0]), times[count - 1]);
    j = 1;
    // A t equal to a key's time ends the earlier segment. With times 0, 100, 100, 65535, t = 100
    // gives the first of the equal keys and t = 101 starts from the second, a hard step.
    while (j < count - 1 && t > times[j])
        ++j;
    i = j - 1;
    uint32_t d = (uint32_t)times[j] - (uint32_t)times[i];
    if (d == 0)
        d = 1;
    // The largest distance, 65535 << 16, still fits 32 bits. Over the full range a distance of
    // 32768 gives 128, and the segment's end gives exactly 256, so the second key is reached in
    // full.
    f = (((t - times[i]) << 16) / d) >> 8;
}

int ClampedCount(uint8_t count)
{
    return std::min<int>(count, GradientNEW::kMaxNumKeys);
}
}

GradientNEW::GradientNEW()
    : m_NumColorKeys(2)
    , m_NumAlphaKeys(2)
{
    for (int i = 0; i < kMaxNumKeys; ++i)
    {
        m_Keys[i] = ColorRGBA32(0, 0, 0, 0);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_Keys[0] = m_Keys[1] = ColorRGBA32(255, 255, 255, 255);
    m_ColorTimes[1] = kEndTime;
    m_AlphaTimes[1] = kEndTime;
}

void GradientNEW::SetKeys(const ColorKey* colorKeys, unsigned colorCount, const AlphaKey* alphaKeys, unsigned alphaCount)
{
    SetColorKeys(colorKeys, colorCount);
    SetAlphaKeys(alphaKeys, alphaCount);
}

void GradientNEW::SetColorKeys(const ColorKey* keys, unsigned count)
{
    const int n = (int)std::min<unsigned>(count, kMaxNumKeys);
    if (n == 0)
    {
        m_NumColorKeys = 0;
        ValidateColorKeys();
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        // Byte a is left alone because it belongs to alpha key i, which may have another time.
        m_Keys[i].r = NormalizedFloatToByte(keys[i].m_Color.r);
        m_Keys[i].g = NormalizedFloatToByte(keys[i].m_Color.g);
        m_Keys[i].b = NormalizedFloatToByte(keys[i].m_Color.b);
        m_ColorTimes[i] = NormalizedTimeToUInt16(keys[i].m_Time);
    }
    m_NumColorKeys = (uint8_t)n;
    ExchangeSort(n,
        [this](int p) { return m_ColorTimes[p] > m_ColorTimes[p + 1]; },
        [this](int p) { SwapColorKeys(p, p + 1); });
    // A single key loses its own time here: its colour is copied to key 1 and the pair spans 0 to
    // 65535.
    ValidateColorKeys();
}

void GradientNEW::SetAlphaKeys(const AlphaKey* keys, unsigned count)
{
    const int n = (int)std::min<unsigned>(count, kMaxNumKeys);
    if (n == 0)
    {
        m_NumAlphaKeys = 0;
        ValidateAlphaKeys();
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].a = NormalizedFloatToByte(keys[i].m_Alpha);
        m_AlphaTimes[i] = NormalizedTimeToUInt16(keys[i].m_Time);
    }
    m_NumAlphaKeys = (uint8_t)n;
    ExchangeSort(n,
        [this](int p) { return m_AlphaTimes[p] > m_AlphaTimes[p + 1]; },
        [this](int p) { SwapAlphaKeys(p, p + 1); });
    ValidateAlphaKeys();
}

void GradientNEW::SwapColorKeys(int i, int j)
{
    std::swap(m_Keys[i].r, m_Keys[j].r);
    std::swap(m_Keys[i].g, m_Keys[j].g);
    std::swap(m_Keys[i].b, m_Keys[j].b);
    std::swap(m_ColorTimes[i], m_ColorTimes[j]);
}

void GradientNEW::SwapAlphaKeys(int i, int j)
{
    std::swap(m_Keys[i].a, m_Keys[j].a);
    std::swap(m_AlphaTimes[i], m_AlphaTimes[j]);
}

void GradientNEW::ValidateColorKeys()
{
    if (m_NumColorKeys > kMaxNumKeys)
        m_NumColorKeys = kMaxNumKeys;
    if (m_NumColorKeys < 2)
    {
        m_NumColorKeys = 2;
        m_Keys[1].r = m_Keys[0].r;
        m_Keys[1].g = m_Keys[0].g;
        m_Keys[1].b = m_Keys[0].b;
        m_ColorTimes[0] = 0;
        m_ColorTimes[1] = kEndTime;
    }
}

void GradientNEW::ValidateAlphaKeys()
{
    if (m_NumAlphaKeys > kMaxNumKeys)
        m_NumAlphaKeys = kMaxNumKeys;
    if (m_NumAlphaKeys < 2)
    {
        m_NumAlphaKeys = 2;
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTimes[0] = 0;
        m_AlphaTimes[1] = kEndTime;
    }
}

void GradientNEW::SetConstantColor(ColorRGBA32 c)
{
    m_Keys[0] = c;
    // Counts of 1 mark the constant form; a later Validate call would raise its count to 2 and
    // spread key 0 over the whole range.
    m_NumColorKeys = 1;
    m_NumAlphaKeys = 1;
}

ColorRGBA32 GradientNEW::EvaluateColorRGBA32(float t) const
{
    const uint32_t t16 = NormalizedTimeToUInt16(t);
    const int colorCount = ClampedCount(m_NumColorKeys);
    const int alphaCount = ClampedCount(m_NumAlphaKeys);

    uint32_t r = 255, g = 255, b = 255, a = 255;
    int i, j;
    uint32_t f;
    if (colorCount >= 2)
    {
        // Two channels per 32-bit operation: r and b in one word, g and a in another.
        FindSegment(m_ColorTimes, colorCount, t16, i, j, f);
        const uint32_t c0 = m_Keys[i].GetUInt32();
        const uint32_t c1 = m_Keys[j].GetUInt32();
        // Negative differences wrap, and the later masks keep the right bytes: red from 200 to 100
        // at f = 128 gives -12800 >> 8 = -50, hence 150.
        const uint32_t rb = (c0 & 0x00FF00FFu) + ((((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu)) * f) >> 8);
        // Here the difference is formed 8 bits lower, so multiplying by f itself moves it back
        // into place.
        const uint32_t ga = (c0 & 0xFF00FF00u) + (((c1 >> 8) & 0x00FF00FFu) - ((c0 & 0xFF00FF00u) >> 8)) * f;
        r = rb & 0xFF;
        b = (rb >> 16) & 0xFF;
        g = (ga >> 8) & 0xFF;
        a = ga >> 24;
    }
    if (alphaCount >= 2)
    {
        FindSegment(m_AlphaTimes, alphaCount, t16, i, j, f);
        const uint32_t a0 = m_Keys[i].a;
        const uint32_t a1 = m_Keys[j].a;
        a = (a0 + (((a1 - a0) * f) >> 8)) & 0xFF;
    }
    return ColorRGBA32((uint8_t)r, (uint8_t)g, (uint8_t)b, (uint8_t)a);
}

ColorRGBAf GradientNEW::Evaluate(float t) const
{
    const ColorRGBA32 c = EvaluateColorRGBA32(t);
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void GradientNEW::InitializeOptimized(OptimizedGradient& out) const
{
    // Eight keys of each kind at most fill the 16 entries of out exactly.
    const int colorCount = ClampedCount(m_NumColorKeys);
    const int alphaCount = ClampedCount(m_NumAlphaKeys);
    int count = 0;
    for (int i = 0; i < colorCount; ++i)
        out.times[count++] = m_ColorTimes[i];
    for (int i = 0; i < alphaCount; ++i)
        out.times[count++] = m_AlphaTimes[i];

    if (count >= 2)
    {
        // Each later copy of a value is replaced by the current last entry.
        for (int i = 0; i < count; ++i)
        {
            // After a replacement j stays, as the entry moved in from the end is itself untested.
            // The move breaks the order, hence the sort afterwards.
            for (int j = i + 1; j < count;)
            {
                if (out.times[j] == out.times[i])
                    out.times[j] = out.times[--count];
                else
                    ++j;
            }
        }
        ExchangeSort(count,
            [&out](int p) { return out.times[p] > out.times[p + 1]; },
            [&out](int p) { std::swap(out.times[p], out.times[p + 1]); });
    }

    for (int k = 0; k < count; ++k)
        out.colors[k] = EvaluateColorRGBA32(out.times[k] / 65535.0f).GetUInt32();

    out.keyCount = (uint32_t)count;
    out.inverseLengths[0] = 0;
    for (int k = 1; k < count; ++k)
    {
        uint32_t length = out.times[k] - out.times[k - 1];
        if (length == 0)
            length = 1;
        // Adding 1 makes length times entry reach 0x1000000: 65535·257 = 16842495, while 256 would
        // give 16776960, just short of 16777216.
        out.inverseLengths[k] = 0x1000000u / length + 1;
    }
}
