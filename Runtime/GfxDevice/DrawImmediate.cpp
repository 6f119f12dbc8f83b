#include "Runtime/GfxDevice/DrawImmediate.h"

#include <cstring>

DrawImmediate::DrawImmediate(GfxDevice& device)
    : m_Device(device)
{
    Invalidate();
}

void DrawImmediate::Begin(GfxPrimitiveType, const ChannelAssigns*) {}
void DrawImmediate::End() {}
void DrawImmediate::Vertex(float, float, float) {}

void DrawImmediate::Normal(float x, float y, float z)
{
    m_Current.normal[0] = x;
    m_Current.normal[1] = y;
    m_Current.normal[2] = z;
}

void DrawImmediate::Color(float r, float g, float b, float a)
{
    m_Current.color[0] = r;
    m_Current.color[1] = g;
    m_Current.color[2] = b;
    m_Current.color[3] = a;
}

void DrawImmediate::TexCoordAll(float x, float y, float z)
{
    for (int unit = 0; unit < 4; ++unit)
        TexCoord(unit, x, y, z);
}

void DrawImmediate::TexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit >= 4)
        return;
    m_Current.texCoords[unit][0] = x;
    m_Current.texCoords[unit][1] = y;
    m_Current.texCoords[unit][2] = z;
}

void DrawImmediate::Invalidate()
{
    std::memset(&m_Current, 0, sizeof(m_Current));
    for (float& channel : m_Current.color)
        channel = 1.0f;
}
