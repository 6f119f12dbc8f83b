/*
 * Turns blend, depth, stencil and raster objects into GL calls, using a RenderStateGL record of
 * what was last sent to skip redundant ones. The record is right only while GL state changes go
 * through these functions; after outside changes, InvalidateRenderState must run before the next
 * apply. Objects are compared by pointer first where possible, then by value. Clearing overrides
 * write masks, so it also updates the record to make the next apply restore them.
 */
#include "Runtime/GfxDevice/opengl/RenderStateGL.h"

#include <GL/glew.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
void SetCapabilityRenderStateGL(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

// Mask bits run from red at 8 through green at 4 and blue at 2 to alpha at 1, so 9 writes red and
// alpha only.
void ApplyColorMaskRenderStateGL(RenderStateGL& state, uint32_t mask)
{
    if (mask == state.colorMask)
        return;
    glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
    state.colorMask = mask;
}

// Subtractive ops (1, 2) and min/max ops (3, 4) depend on separate capabilities; other op values
// are taken as supported.
bool BlendOpSupportedRenderStateGL(int op, const GraphicsCaps& caps)
{
    if (op == 1 || op == 2)
        return caps.hasBlendSub;
    if (op == 3 || op == 4)
        return caps.hasBlendMinMax;
    return true;
}
} // namespace

namespace legacyGL
{
// Makes the record disagree with GL so that later calls send their state again. It issues no GL
// calls itself, and the requested sRGB setting survives.
void InvalidateRenderState(RenderStateGL& state)
{
    state.depthFunc = -1;
    state.depthWrite = -1;
    state.blending = -1;
    state.srcColor = state.dstColor = state.srcAlpha = state.dstAlpha = ~0u;
    state.colorEquation = state.alphaEquation = ~0u;
    state.cullMode = -1;
    state.polygonOffsetFactor = state.polygonOffsetUnits = -1000.0f;
    state.colorMask = ~0u;
    // ApplyStencilState compares object and reference together, so this forces a resend of the
    // same object for any reference other than -1.
    state.stencilReference = -1;
    state.scissor = -1;
    state.srgbWriteApplied = ~0u;
    state.linearTargetActive = ~0u;
    // ApplyDepthState returns on an equal pointer before it looks at the values, so resetting the
    // values alone would not be enough.
    state.currentDepth = nullptr;
}

// A null object is recorded but leaves GL untouched. The colour mask is applied before the
// blending shortcut because it matters for opaque drawing too.
void ApplyBlendState(RenderStateGL& state, const DeviceBlendStateGL* blend, bool targetHasColor, const GraphicsCaps& caps)
{
    if (blend == state.currentBlend)
        return;
    state.currentBlend = blend;
    if (blend == nullptr)
        return;
    const GfxBlendState& desc = blend->sourceState;
    // Without a colour target the mask becomes 0, whatever the object asks for.
    ApplyColorMaskRenderStateGL(state, targetHasColor ? desc.renderTargetWriteMask : 0);

    // Factors 1 and 0 for both colour and alpha take the opaque path. Cached factors and equations
    // stay as they are, since GL keeps them while blending is disabled.
    if (desc.srcBlend == 1 && desc.dstBlend == 0 && desc.srcBlendAlpha == 1 && desc.dstBlendAlpha == 0)
    {
        if (state.blending != 0)
            glDisable(GL_BLEND);
        state.blending = 0;
        return;
    }

    const uint32_t srcColor = BlendModeGL(desc.srcBlend), dstColor = BlendModeGL(desc.dstBlend);
    const uint32_t srcAlpha = BlendModeGL(desc.srcBlendAlpha), dstAlpha = BlendModeGL(desc.dstBlendAlpha);
    if (srcColor != state.srcColor || dstColor != state.dstColor || srcAlpha != state.srcAlpha || dstAlpha != state.dstAlpha)
    {
        // Without separate alpha blending the colour factors also govern alpha; the alpha values
        // are still recorded so that the comparison above settles.
        if (caps.hasSeparateAlphaBlend)
            glBlendFuncSeparateEXT(srcColor, dstColor, srcAlpha, dstAlpha);
        else
            glBlendFunc(srcColor, dstColor);
        state.srcColor = srcColor;
        state.dstColor = dstColor;
        state.srcAlpha = srcAlpha;
        state.dstAlpha = dstAlpha;
    }

    const uint32_t colorEquation = BlendOpGL(desc.blendOp), alphaEquation = BlendOpGL(desc.blendOpAlpha);
    if (colorEquation != state.colorEquation || alphaEquation != state.alphaEquation)
    {
        // If either op is unsupported, GL keeps its previous equations and the record keeps
        // describing those, not the requested ones.
        if (BlendOpSupportedRenderStateGL(desc.blendOp, caps) && BlendOpSupportedRenderStateGL(desc.blendOpAlpha, caps))
        {
            if (caps.hasSeparateAlphaBlend)
                glBlendEquationSeparateEXT(colorEquation, alphaEquation);
            else
                glBlendEquation(colorEquation);
            state.colorEquation = colorEquation;
            state.alphaEquation = alphaEquation;
        }
    }

    if (state.blending != 1)
        glEnable(GL_BLEND);
    state.blending = 1;
}

void ApplyDepthState(RenderStateGL& state, const DeviceDepthStateGL* depth)
{
    if (depth == state.currentDepth)
        return;
    state.currentDepth = depth;
    if (depth == nullptr)
        return;
    const int32_t function = static_cast<int8_t>(depth->sourceState.depthFunc);
    if (function != state.depthFunc)
    {
        // Function 0 means no depth test. GL also stops writing depth while the test is disabled,
        // whatever the depth mask says.
        if (function == 0)
            glDisable(GL_DEPTH_TEST);
        else
        {
            glDepthFunc(depth->depthFuncGL);
            glEnable(GL_DEPTH_TEST);
        }
        state.depthFunc = function;
    }
    const int32_t write = depth->sourceState.depthWrite ? 1 : 0;
    if (write != state.depthWrite)
    {
        glDepthMask(write ? GL_TRUE : GL_FALSE);
        state.depthWrite = write;
    }
}

// The reference is a separate argument, so the same object with a new reference must be sent
// again. Both faces share the reference and the read and write masks but have their own functions
// and operations.
void ApplyStencilState(RenderStateGL& state, const DeviceStencilStateGL* stencil, int reference)
{
    if (stencil == state.currentStencil && reference == state.stencilReference)
        return;
    state.currentStencil = stencil;
    if (stencil == nullptr)
        return;
    const GfxStencilState& desc = stencil->sourceState;
    SetCapabilityRenderStateGL(GL_STENCIL_TEST, desc.stencilEnable != 0);
    glStencilFuncSeparate(GL_FRONT, stencil->funcFront, reference, desc.readMask);
    glStencilOpSeparate(GL_FRONT, stencil->failFront, stencil->depthFailFront, stencil->passFront);
    glStencilFuncSeparate(GL_BACK, stencil->funcBack, reference, desc.readMask);
    glStencilOpSeparate(GL_BACK, stencil->failBack, stencil->depthFailBack, stencil->passBack);
    glStencilMask(desc.writeMask);
    state.stencilReference = reference;
}

// There is no early return for an unchanged object, because the overrides can differ between calls
// with the same one. Redundant GL calls are avoided by comparing the resulting values instead.
void ApplyRasterState(RenderStateGL& state, const DeviceRasterState* raster, const RasterOverridesGL& overrides)
{
    state.currentRaster = raster;
    if (raster == nullptr)
        return;
    const GfxRasterState& desc = raster->sourceState;
    // An override of -1 leaves the choice to the object; any other value wins, including 0, which
    // turns culling off.
    const int32_t cull = overrides.forcedCullMode != -1 ? overrides.forcedCullMode : static_cast<int32_t>(desc.cullMode);
    if (cull != state.cullMode)
    {
        if (cull == 0)
            glDisable(GL_CULL_FACE);
        else if (cull == 1 || cull == 2)
        {
            glCullFace(cull == 1 ? GL_FRONT : GL_BACK);
            glEnable(GL_CULL_FACE);
        }
        state.cullMode = cull;
    }
    // Object and global biases add up: a depthBias of 2 with a global bias of 1 gives 3 units. The
    // offset is enabled if either sum is non-zero, so opposite biases that cancel out disable it.
    const float factor = desc.slopeScaledDepthBias + overrides.globalSlopeDepthBias;
    const float units = static_cast<float>(desc.depthBias) + overrides.globalDepthBias;
    if (factor != state.polygonOffsetFactor || units != state.polygonOffsetUnits)
    {
        glPolygonOffset(factor, units);
        SetCapabilityRenderStateGL(GL_POLYGON_OFFSET_FILL, factor != 0.0f || units != 0.0f);
        state.polygonOffsetFactor = factor;
        state.polygonOffsetUnits = units;
    }
}

void SetSRGBWrite(RenderStateGL& state, bool on, const GraphicsCaps& caps)
{
    state.srgbWriteRequested = on;
    UpdateSRGBWrite(state, caps);
}

// Works out the effective sRGB write switch from the request and the kind of target. It has to run
// again when linearTargetActive changes, since the request alone does not decide the result.
void UpdateSRGBWrite(RenderStateGL& state, const GraphicsCaps& caps)
{
    if (!caps.hasSRGBReadWrite)
        return;
    uint32_t wanted = state.srgbWriteRequested ? 1 : 0;
    // Any non-zero value counts as linear, including the ~0 left by InvalidateRenderState, so with
    // this workaround sRGB write stays off until the field is set to 0.
    if (caps.gl.srgbWriteOnlySRGBTargets && state.linearTargetActive != 0)
        wanted = 0;
    if (wanted == state.srgbWriteApplied)
        return;
    SetCapabilityRenderStateGL(GL_FRAMEBUFFER_SRGB, wanted != 0);
    state.srgbWriteApplied = wanted;
}

// Reports what was requested, which can be true while the linear-target workaround keeps the GL
// switch off.
bool GetSRGBWrite(const RenderStateGL& state, const GraphicsCaps& caps)
{
    return caps.hasSRGBReadWrite && state.srgbWriteRequested;
}

void SetWireframe(RenderStateGL& state, bool on)
{
    // GL has separate offset switches for filled and line polygons; without this one, the depth
    // bias set by ApplyRasterState would not affect wireframe drawing.
    SetCapabilityRenderStateGL(GL_POLYGON_OFFSET_LINE, on);
    glPolygonMode(GL_FRONT_AND_BACK, on ? GL_LINE : GL_FILL);
    state.wireframe = on;
}

void SetViewport(RenderStateGL& state, const RectT<int>& rect)
{
    state.viewport = rect;
    glViewport(rect.x, rect.y, rect.width, rect.height);
}

void SetScissorRect(RenderStateGL& state, const RectT<int>& rect)
{
    if (state.scissor != 1)
        glEnable(GL_SCISSOR_TEST);
    state.scissor = 1;
    state.scissorRect = rect;
    glScissor(rect.x, rect.y, rect.width, rect.height);
}

void DisableScissor(RenderStateGL& state)
{
    if (state.scissor != 0)
        glDisable(GL_SCISSOR_TEST);
    state.scissor = 0;
}

// Flag bits are 1 for colour, 2 for depth and 4 for stencil. With flags 7 and no colour target, 6
// remains and only depth and stencil are cleared.
void ClearBuffers(RenderStateGL& state, uint32_t flags, const float color[4], float depth, int stencil, bool targetHasColor)
{
    if (!targetHasColor)
        flags &= ~1u;
    GLbitfield bits = 0;
    if (flags & 1)
    {
        // glClear obeys the colour mask, so all channels must be writable first. Dropping
        // currentBlend makes the next ApplyBlendState run in full and put its own mask back, even
        // for the same object.
        if (state.colorMask != 15)
        {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            state.colorMask = 15;
            state.currentBlend = nullptr;
        }
        glClearColor(color[0], color[1], color[2], color[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & 2)
    {
        // Depth clears obey the depth mask in the same way; the dropped currentDepth lets the next
        // ApplyDepthState turn writing off again if its object requires that.
        glDepthMask(GL_TRUE);
        state.depthWrite = 1;
        state.currentDepth = nullptr;
        bits |= GL_DEPTH_BUFFER_BIT;
        glClearDepth(depth);
    }
    if (flags & 4)
    {
        bits |= GL_STENCIL_BUFFER_BIT;
        glClearStencil(stencil);
    }
    glClear(bits);
}
} // namespace legacyGL
