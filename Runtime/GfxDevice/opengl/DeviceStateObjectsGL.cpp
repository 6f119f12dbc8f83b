/*
 * Translates engine render-state enumerations to GL values through fixed tables and interns state
 * objects by their description. Each Create method looks the description up and, on a miss, builds
 * an object with a copy of it and inserts that. Depth and stencil objects also get their GL values
 * at that point, so using them needs no further lookup.
 */
#include "Runtime/GfxDevice/opengl/DeviceStateObjectsGL.h"

#include <GL/glew.h>

namespace
{
// Indexed by engine value, so the order must match the engine's enumeration; 0 and 1 both give
// GL_NEVER, and 4 gives GL_LEQUAL.
const uint32_t kCmpFuncGL[legacyGL::kCompareFunctionCount] = {
    GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

const uint32_t kStencilOpGL[legacyGL::kStencilOpCount] = {
    GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};

const uint32_t kBlendModeGL[legacyGL::kBlendModeCount] = {
    GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA};

const uint32_t kTopologyGL[legacyGL::kPrimitiveTypeCount] = {
    GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_QUADS, GL_LINES, GL_LINE_STRIP, GL_POINTS};

// N comes from the array itself, so the bound follows the table. The fallback 0 is not a distinct
// error value: GL_ZERO and GL_POINTS are 0 as well.
template<int N>
uint32_t LookUpStateTableGL(const uint32_t (&table)[N], int index)
{
    return index >= 0 && index < N ? table[index] : 0;
}
} // namespace

namespace legacyGL
{
uint32_t CompareFunctionGL(int function) { return LookUpStateTableGL(kCmpFuncGL, function); }
uint32_t StencilOpGL(int op) { return LookUpStateTableGL(kStencilOpGL, op); }
uint32_t BlendModeGL(int mode) { return LookUpStateTableGL(kBlendModeGL, mode); }
uint32_t PrimitiveTypeGL(int type) { return LookUpStateTableGL(kTopologyGL, type); }

uint32_t BlendOpGL(int op)
{
    static const uint32_t kFirstOps[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    if (op < 0 || op >= kBlendOpCount)
        return 0;
    // Operations 5 to 35 have no entry of their own and fall back to adding: 3 gives GL_MIN, 20
    // gives GL_FUNC_ADD, and 36 was already turned away with 0.
    return op < 5 ? kFirstOps[op] : GL_FUNC_ADD;
}
} // namespace legacyGL

const DeviceBlendStateGL* StateObjectCacheGL::CreateBlendState(const GfxBlendState& state)
{
    auto it = m_Blend.find(state);
    if (it == m_Blend.end())
    {
        DeviceBlendStateGL object;
        object.sourceState = state;
        it = m_Blend.emplace(state, object).first;
    }
    // Nodes of a std::map do not move when others are inserted, so this address holds while the
    // cache lives.
    return &it->second;
}

const DeviceDepthStateGL* StateObjectCacheGL::CreateDepthState(const GfxDepthState& state)
{
    auto it = m_Depth.find(state);
    if (it == m_Depth.end())
    {
        DeviceDepthStateGL object;
        object.sourceState = state;
        object.depthFuncGL = legacyGL::CompareFunctionGL(static_cast<int8_t>(state.depthFunc));
        it = m_Depth.emplace(state, object).first;
    }
    return &it->second;
}

const DeviceStencilStateGL* StateObjectCacheGL::CreateStencilState(const GfxStencilState& state)
{
    auto it = m_Stencil.find(state);
    if (it == m_Stencil.end())
    {
        DeviceStencilStateGL object;
        object.sourceState = state;
        // Front and back faces are translated separately, as their functions and operations may
        // differ.
        object.funcFront = legacyGL::CompareFunctionGL(state.stencilFuncFront);
        object.failFront = legacyGL::StencilOpGL(state.stencilFailOpFront);
        object.depthFailFront = legacyGL::StencilOpGL(state.stencilZFailOpFront);
        object.passFront = legacyGL::StencilOpGL(state.stencilPassOpFront);
        object.funcBack = legacyGL::CompareFunctionGL(state.stencilFuncBack);
        object.failBack = legacyGL::StencilOpGL(state.stencilFailOpBack);
        object.depthFailBack = legacyGL::StencilOpGL(state.stencilZFailOpBack);
        object.passBack = legacyGL::StencilOpGL(state.stencilPassOpBack);
        it = m_Stencil.emplace(state, object).first;
    }
    return &it->second;
}

// Raster state carries no GL values; the object holds just the description.
const DeviceRasterState* StateObjectCacheGL::CreateRasterState(const GfxRasterState& state)
{
    auto it = m_Raster.find(state);
    if (it == m_Raster.end())
    {
        DeviceRasterState object;
        object.sourceState = state;
        it = m_Raster.emplace(state, object).first;
    }
    return &it->second;
}
