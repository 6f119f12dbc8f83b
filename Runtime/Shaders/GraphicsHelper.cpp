/*
 * Clears the current target, draws unit quads through the device's immediate calls and gathers
 * program parameter values. Clear goes to the device unless a Metal device needs the quad, which
 * ClearByDrawingQuad draws with a pass of the screen-clear shader. DrawQuad leaves shader and
 * matrices to its caller. Nothing is kept here between calls: what changes is the device's state
 * and the caller's buffer and arrays.
 */
#include "Runtime/Shaders/GraphicsHelper.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"

namespace
{
const GfxPrimitiveType kQuadsPrimitive = (GfxPrimitiveType)2;
// One pass for each value of clearFlags & 7, so indices 0 to 7 exist once the pass count has been
// checked.
const int kClearShaderPassCount = 8;
}

namespace GraphicsHelper
{
void Clear(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil, ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    if (device.GetRenderer() == kGfxRendererMetal && !GetGraphicsCaps().clearsPartialViewport)
    {
        const RectT<int> viewport = device.GetViewport();
        const RectT<int> full(0, 0, device.GetActiveRenderSurfaceWidth(), device.GetActiveRenderSurfaceHeight());
        // A 512x512 viewport in a 1024x1024 surface takes the quad; one equal to the whole surface
        // goes on to the device's clear.
        if (!(viewport == full))
        {
            ClearByDrawingQuad(clearFlags, color, depth, stencil, context);
            return;
        }
    }
    device.Clear(clearFlags, color, depth, stencil);
}

void ClearByDrawingQuad(unsigned clearFlags, const ColorRGBAf& color, float, unsigned, ShaderPassContext& context)
{
    Shader* shader = Shader::GetScreenClearShader();
    if (shader == nullptr || shader->GetParsedShader() == nullptr)
        return;
    Lumora::IntShader* parsed = shader->GetParsedShader();
    const int subShaderIndex = parsed->GetActiveSubShaderIndex();
    if (subShaderIndex < 0 || subShaderIndex >= (int)parsed->GetSubShaders().size())
        return;
    Lumora::SubShader& subShader = *parsed->GetSubShaders()[(size_t)subShaderIndex];
    if (subShader.GetValidPassCount() != kClearShaderPassCount)
        return;
    // Applied before the drawing begins, because ImmediateBegin needs the channels that the pass
    // returns.
    const ChannelAssigns* channels =
        subShader.GetPass((int)(clearFlags & 7))->ApplyPass(0, nullptr, context, shader, subShaderIndex);

    GfxDevice& device = GetGfxDevice();
    // Wireframe is switched off for the quad and put back afterwards; drawn as lines, the quad
    // would leave its inside uncleared.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    {
        DeviceMVPMatricesState matrices(device);
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
        device.ImmediateBegin(kQuadsPrimitive, channels);
        device.ImmediateColor(color.r, color.g, color.b, color.a);
        device.ImmediateVertex(0.0f, 0.0f, -100.0f);
        device.ImmediateVertex(0.0f, 1.0f, -100.0f);
        device.ImmediateVertex(1.0f, 1.0f, -100.0f);
        device.ImmediateVertex(1.0f, 0.0f, -100.0f);
        device.ImmediateEnd();
    }
    device.SetWireframe(wireframe);
}

void DrawQuad(GfxDevice& device, const ChannelAssigns* channels, bool invertY, float u, float v)
{
    // With v = 1 the vertices at y = 0 get 0 and those at y = 1 get 1; invertY swaps the two.
    const float t0 = invertY ? v : 0.0f;
    const float t1 = invertY ? 0.0f : v;
    device.ImmediateBegin(kQuadsPrimitive, channels);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    device.ImmediateTexCoordAll(0.0f, t0, 0.0f);
    device.ImmediateVertex(0.0f, 0.0f, 0.1f);
    device.ImmediateTexCoordAll(0.0f, t1, 0.0f);
    device.ImmediateVertex(0.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(u, t1, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(u, t0, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, 0.1f);
    device.ImmediateEnd();
}

// Works in two rounds: the first adds each stage's values to buffer and notes where they start,
// the second turns these offsets into pointers. The pointers in data hold until buffer next grows,
// those in params as long as the sub-programs live. Each array needs kShaderTypeCount entries.
void PrepareShaderParameterBuffer(dynamic_array<uint8_t>& buffer, GpuProgram** programs,
                                  const GpuProgramParameters** params, const uint8_t** data,
                                  Lumora::SubProgram* const* subPrograms, const ShaderPropertySheet* localProperties,
                                  const ShaderPropertySheet* globalProperties)
{
    size_t offsets[kShaderTypeCount];
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        programs[stage] = nullptr;
        params[stage] = nullptr;
        data[stage] = nullptr;
        offsets[stage] = 0;
        Lumora::SubProgram* sub = subPrograms[stage];
        if (sub == nullptr)
            continue;
        const GpuProgramParameters& stageParams = sub->GetParams();
        if (!stageParams.IsReady())
            stageParams.MakeReady();
        // Bytes already in buffer are kept: if it holds 64 on entry, the first stage's values
        // start at offset 64.
        offsets[stage] = buffer.size();
        stageParams.PrepareValues(localProperties, globalProperties, buffer);
        programs[stage] = sub->GetGpuProgram();
        params[stage] = &stageParams;
    }
    // The buffer may have moved while it grew: the pointers are taken last.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        if (programs[stage] != nullptr || params[stage] != nullptr)
            data[stage] = buffer.data() + offsets[stage];
}
}
