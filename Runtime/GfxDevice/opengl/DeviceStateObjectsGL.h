#pragma once

// The render-state objects of the legacy GL device and the tables from the
// engine's enumerations to GL values. Objects are interned: equal descriptions
// (compared as raw bytes) always give the same object, and objects live as long
// as the cache, so the pointers handed out stay valid.

#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceObjects.h"

namespace legacyGL
{
constexpr int kCompareFunctionCount = 9;
constexpr int kStencilOpCount = 8;
constexpr int kBlendModeCount = 11;
constexpr int kBlendOpCount = 36;
constexpr int kPrimitiveTypeCount = 6;

/// GL values by engine value; an index outside a table gives 0.
uint32_t CompareFunctionGL(int function);
uint32_t StencilOpGL(int op);
uint32_t BlendModeGL(int mode);
/// Add, subtract, reverse subtract, min and max; every other operation adds.
uint32_t BlendOpGL(int op);
uint32_t PrimitiveTypeGL(int type);
} // namespace legacyGL

struct DeviceBlendStateGL : DeviceBlendState
{
};

struct DeviceDepthStateGL : DeviceDepthState
{
    uint32_t depthFuncGL;
};

struct DeviceStencilStateGL : DeviceStencilState
{
    uint32_t funcFront, failFront, depthFailFront, passFront;
    uint32_t funcBack, failBack, depthFailBack, passBack;
};

/// The device's four maps of interned state objects.
class StateObjectCacheGL
{
public:
    const DeviceBlendStateGL* CreateBlendState(const GfxBlendState& state);
    const DeviceDepthStateGL* CreateDepthState(const GfxDepthState& state);
    const DeviceStencilStateGL* CreateStencilState(const GfxStencilState& state);
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state);

    size_t BlendStateCount() const { return m_Blend.size(); }
    size_t DepthStateCount() const { return m_Depth.size(); }
    size_t StencilStateCount() const { return m_Stencil.size(); }
    size_t RasterStateCount() const { return m_Raster.size(); }

private:
    std::map<GfxBlendState, DeviceBlendStateGL, MemoryLess<GfxBlendState> > m_Blend;
    std::map<GfxDepthState, DeviceDepthStateGL, MemoryLess<GfxDepthState> > m_Depth;
    std::map<GfxStencilState, DeviceStencilStateGL, MemoryLess<GfxStencilState> > m_Stencil;
    std::map<GfxRasterState, DeviceRasterState, MemoryLess<GfxRasterState> > m_Raster;
};
