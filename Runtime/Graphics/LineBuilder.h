#pragma once

// The camera-facing ribbon that line and trail renderers draw: two vertices
// per point (24 bytes each: camera-space position, colour, uv), a triangle
// strip without caps or joins.

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

/// A fixed number of packed colours, spread evenly from key 0 to key N - 1.
template<int N>
struct GradientDeprecated
{
    enum { kKeyCount = N };
    ColorRGBA32 m_Color[N];

    /// Stored as "Gradient" with the keys "m_Color[0]" on (defined where stored).
    static const char* GetTypeString() { return "Gradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct LineParameters
{
    void* outVertices;
    /// Minimum x, y, z, then maximum x, y, z: grown by every point.
    float* outAABB;
    GradientDeprecated<5> gradient;
    ColorRGBA32 m_StartColor;
    ColorRGBA32 m_EndColor;
    /// World to camera; only the first three rows are read.
    Matrix4x4f cameraMatrix;
    float startWidth;
    float endWidth;
    bool useGradient;

    LineParameters();

    /// The stored part: the widths, then the two colours.
    static const char* GetTypeString() { return "LineParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// One ribbon vertex.
struct LineVertex
{
    Vector3f position;
    uint32_t color;
    float u;
    float v;
};
static_assert(sizeof(LineVertex) == 24, "a ribbon vertex is 24 bytes");

/// Position, colour and the first texture coordinate.
enum { kLineVertexChannelMask = 13, kLineVertexStride = 24 };

/// Writes 2 * count vertices at outVertices (count must be at least 2) and
/// grows outAABB by the points. Colours are packed BGRA when the device
/// swizzles vertex colours.
void Build3DLine(LineParameters* parameters, const Vector3f* points, int count);
/// The same with the colour packing given.
void Build3DLine(LineParameters* parameters, const Vector3f* points, int count, bool bgraColors);

/// The gradient's colour at t (0 to 1) in the integer form the ribbon uses.
ColorRGBA32 EvaluateLineGradient(const GradientDeprecated<5>& gradient, float t);
/// Channel x 255 + 0.5 truncated, 0 below 0 and 255 above 1.
uint8_t LineColorChannelToByte(float channel);

class Camera;

/// What the line and trail renderers ask of the cameras, which live above
/// them: the camera culling installs the table (InstallLineCameraHooks).
/// Without it nothing is built or drawn.
struct LineCameraHooks
{
    /// The camera being rendered (null outside a camera render).
    Camera* (*currentCamera)() = nullptr;
    Matrix4x4f (*worldToCamera)(const Camera& camera) = nullptr;
    Matrix4x4f (*cameraToWorld)(const Camera& camera) = nullptr;
    int (*instanceID)(const Camera& camera) = nullptr;
};
extern LineCameraHooks gLineCameraHooks;
/// Fills gLineCameraHooks (the cameras' side; Camera::InitializeClass calls it).
void InstallLineCameraHooks();
