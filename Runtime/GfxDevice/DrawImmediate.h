#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ChannelAssigns;
class GfxDevice;

/// Immediate-mode drawing of a device: vertices issued one at a time between
/// Begin and End. This holds the current vertex; batching comes later.
class DrawImmediate
{
public:
    /// One immediate vertex: position, normal, colour, four texture coordinates.
    struct ImmediateVert
    {
        float vertex[3];
        float normal[3];
        float color[4];
        float texCoords[4][3];
    };

    explicit DrawImmediate(GfxDevice& device);

    void Begin(GfxPrimitiveType type, const ChannelAssigns* channels);
    void End();
    void Vertex(float x, float y, float z);
    void Normal(float x, float y, float z);
    void Color(float r, float g, float b, float a);
    void TexCoordAll(float x, float y, float z);
    void TexCoord(int unit, float x, float y, float z);
    /// Resets the current vertex: zeros, colour white.
    void Invalidate();

    const ImmediateVert& GetCurrentVertex() const { return m_Current; }

private:
    GfxDevice& m_Device;
    ImmediateVert m_Current;
};
