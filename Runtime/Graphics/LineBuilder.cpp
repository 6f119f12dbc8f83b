/*
 * Turns a row of points into a flat ribbon that faces the camera, written as two vertices per
 * point in camera space. The caller supplies room for twice the point count and, if it wants
 * bounds, a box already holding start values, since the box is only ever widened. Bounds come from
 * the points as given, before the camera matrix and without the line width. Colours come from a
 * gradient or a blend of two end colours.
 */
#include "Runtime/Graphics/LineBuilder.h"

#include <cmath>

#include "Runtime/GfxDevice/GraphicsCaps.h"

LineParameters::LineParameters()
    : outVertices(nullptr)
    , outAABB(nullptr)
    , m_StartColor(0, 0, 0, 0)
    , m_EndColor(0, 0, 0, 0)
    , cameraMatrix(Matrix4x4f::identity)
    , startWidth(1.0f)
    , endWidth(1.0f)
    , useGradient(false)
{
}

uint8_t LineColorChannelToByte(float channel)
{
    if (!(channel > 0.0f))
        return 0; // below 0, and NaN
    if (channel > 1.0f)
        return 255;
    // Adding a half rounds to the nearest step, so 0.5 gives 128. The tests above keep the
    // conversion within a byte's range.
    return (uint8_t)(channel * 255.0f + 0.5f);
}

ColorRGBA32 EvaluateLineGradient(const GradientDeprecated<5>& gradient, float t)
{
    float scaled = t * 262143.0f;
    // Out-of-range or non-finite positions take the nearest end.
    if (!(scaled > 0.0f))
        scaled = 0.0f;
    if (scaled > 262143.0f)
        scaled = 262143.0f;
    // The position becomes 18 bits: the top two pick one of four segments between the five
    // colours, the next eight are the fraction. For t = 0.375, k is 98303, which gives segment 1
    // and fraction 127, about halfway.
    const uint32_t k = (uint32_t)scaled;
    uint32_t entry = k >> 16;
    if (entry > 3)
        entry = 3;
    const uint32_t f = (k >> 8) & 255;
    const uint32_t c0 = gradient.m_Color[entry].GetUInt32();
    const uint32_t c1 = gradient.m_Color[entry + 1].GetUInt32();
    // Blends two channels per multiplication, with a spare byte above each for the product. A
    // falling channel makes the subtraction wrap, which the unsigned sum undoes; leftover bits are
    // cut off when the bytes are taken out. From 0 to 200 with fraction 127 gives 99.
    const uint32_t rb = (c0 & 0x00FF00FFu) + ((((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu)) * f) >> 8);
    const uint32_t ga = (c0 & 0xFF00FF00u) + (((c1 >> 8) & 0x00FF00FFu) - ((c0 & 0xFF00FF00u) >> 8)) * f;
    return ColorRGBA32((uint8_t)(rb & 0xFF), (uint8_t)((ga >> 8) & 0xFF), (uint8_t)((rb >> 16) & 0xFF),
                       (uint8_t)(ga >> 24));
}

namespace
{
// Uses the top three rows without a perspective divide, so the matrix must be affine.
Vector3f LineToCameraSpace(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                    m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

void GrowLineBounds(float* box, const Vector3f& p)
{
    if (box == nullptr)
        return;
    box[0] = p.x < box[0] ? p.x : box[0];
    box[1] = p.y < box[1] ? p.y : box[1];
    box[2] = p.z < box[2] ? p.z : box[2];
    box[3] = p.x > box[3] ? p.x : box[3];
    box[4] = p.y > box[4] ? p.y : box[4];
    box[5] = p.z > box[5] ? p.z : box[5];
}
}

void Build3DLine(LineParameters* parameters, const Vector3f* points, int count)
{
    Build3DLine(parameters, points, count, GetGraphicsCaps().needsToSwizzleVertexColors);
}

void Build3DLine(LineParameters* parameters, const Vector3f* points, int count, bool bgraColors)
{
    // At least two points are needed: with one, the division by count - 1 would be by zero and
    // there would be no direction.
    if (parameters == nullptr || points == nullptr || count < 2 || parameters->outVertices == nullptr)
        return;
    const LineParameters& p = *parameters;
    LineVertex* out = static_cast<LineVertex*>(p.outVertices);
    const float start[4] = { p.m_StartColor.r / 255.0f, p.m_StartColor.g / 255.0f, p.m_StartColor.b / 255.0f,
                             p.m_StartColor.a / 255.0f };
    const float end[4] = { p.m_EndColor.r / 255.0f, p.m_EndColor.g / 255.0f, p.m_EndColor.b / 255.0f,
                           p.m_EndColor.a / 255.0f };
    Vector3f next = LineToCameraSpace(p.cameraMatrix, points[0]);
    Vector3f direction(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < count; ++i)
    {
        const float t = (float)i / (float)(count - 1);
        const Vector3f v = next;
        // The last point has no successor and keeps the direction of the segment before it.
        if (i < count - 1)
        {
            next = LineToCameraSpace(p.cameraMatrix, points[i + 1]);
            direction = v - next;
        }
        // The x and y of the cross product of the view ray and the line direction, which is a
        // sideways direction on screen. For v = (0, 0, -10) and a line running along +x, direction
        // is (-1, 0, 0) and the result is (0, 10), normalised to (0, 1).
        float sx = v.y * direction.z - v.z * direction.y;
        float sy = v.z * direction.x - v.x * direction.z;
        const float lengthSquared = sx * sx + sy * sy;
        // A segment pointing straight at the camera has no sideways direction; the offset stays 0
        // and both vertices coincide.
        if (lengthSquared != 0.0f)
        {
            const float length = std::sqrt(lengthSquared);
            sx /= length;
            sy /= length;
        }
        const float half = (p.startWidth * (1.0f - t) + p.endWidth * t) * 0.5f;
        const float ox = sx * half;
        const float oy = sy * half;

        ColorRGBA32 color;
        if (p.useGradient)
            color = EvaluateLineGradient(p.gradient, t);
        else
            color = ColorRGBA32(LineColorChannelToByte(start[0] * (1.0f - t) + end[0] * t),
                                LineColorChannelToByte(start[1] * (1.0f - t) + end[1] * t),
                                LineColorChannelToByte(start[2] * (1.0f - t) + end[2] * t),
                                LineColorChannelToByte(start[3] * (1.0f - t) + end[3] * t));
        // The swizzled form puts blue in the lowest byte and red in the third.
        const uint32_t word = bgraColors ? ((uint32_t)color.b | (uint32_t)color.g << 8 | (uint32_t)color.r << 16 |
                                            (uint32_t)color.a << 24)
                                         : color.GetUInt32();
        // Point i owns vertices 2i and 2i + 1 on opposite sides of the line, half the width away
        // each.
        LineVertex& a = out[2 * i];
        a.position = Vector3f(v.x - ox, v.y - oy, v.z);
        a.color = word;
        a.u = t;
        a.v = 1.0f;
        LineVertex& b = out[2 * i + 1];
        b.position = Vector3f(v.x + ox, v.y + oy, v.z);
        b.color = word;
        b.u = t;
        b.v = 0.0f;
        GrowLineBounds(p.outAABB, points[i]);
    }
    GrowLineBounds(p.outAABB, points[count - 1]);
}

LineCameraHooks gLineCameraHooks;
