#pragma once

// What the deferred shading, deferred reflection and pre-pass code shares
// inside this area: device state descriptions, the per-draw state key of the
// G-buffer and base passes, the flat ambient value and receiver bounds.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/Rendering/RenderLoop.h"

class AABB;
class BaseRenderer;
class Camera;
class MinMaxAABB;
class SphericalHarmonicsL2;

/// A stencil description with the same compare function and operations on both faces.
GfxStencilState MakeDeferredStencilState(bool enable, uint8_t readMask, uint8_t writeMask, uint8_t func,
                                         uint8_t passOp, uint8_t failOp, uint8_t depthFailOp);
/// Disabled, masks 0xFF, compare always, every operation keep.
GfxStencilState DeferredStencilOff();
/// Device states without depth bias / depth writes, or with source one and destination zero.
const DeviceRasterState* DeferredRasterState(CullMode cull);
const DeviceDepthState* DeferredDepthState(uint8_t func);
const DeviceBlendState* DeferredColorWrites(uint32_t writeMask);

/// The render settings' flat ambient colour (linearised in linear colour space) into "orvel_Ambient".
void SetDeferredFlatAmbient();
void GrowDeferredReceiverBounds(MinMaxAABB& bounds, const AABB& box);
/// Whether the bounds are still the empty box.
bool IsEmptyReceiverBounds(const MinMaxAABB& bounds);
/// The render settings' ambient probe (zero without render settings).
SphericalHarmonicsL2 DeferredAmbientProbe();
/// Runs the camera's command buffers of event on the shared pass context.
void ExecuteDeferredCameraEvent(Camera& camera, int event);

/// The state of a draw the G-buffer and base passes compare with the previous one.
struct DeferredDrawState
{
    Orvel::Material* material = nullptr;
    uint32_t customPropertiesHash = 0;
    Shader* shader = nullptr;
    uint16_t subShaderWord = 0xFFFF;
    uint32_t lightmapIndices = 0;
    float lodFade = -1.0f;
    bool valid = false;

    /// Equal keys; LOD fades match by sign and sixteenths (negative ones within 1e-6).
    bool operator==(const DeferredDrawState& o) const;
};

/// The key of object drawn with sub-shader subShader.
DeferredDrawState MakeDeferredDrawState(const RenderObjectData& object, int subShader);
