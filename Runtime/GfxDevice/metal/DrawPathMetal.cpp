// The draw path of the Metal device in its least form: state objects are kept
// as set, textures bound on the open pass, and draws, blits and readbacks draw
// nothing yet (no pipeline states exist on the device so far). A draw still
// opens the pass it would render into, so targets behave as they will.

#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfacesMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"

void GfxDeviceMetal::SetBlendState(const DeviceBlendState* state)
{
    m_CurrentBlendState = state;
}

void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    if (m_CurrentRasterState != state)
        m_RasterStateDirty = true;
    m_CurrentRasterState = state;
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    if (m_CurrentDepthState != state)
        m_DepthStencilDirty = true;
    m_CurrentDepthState = state;
}

void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (m_CurrentStencilState != state)
        m_DepthStencilDirty = true;
    m_CurrentStencilState = state;
    m_StencilRef = stencilRef;
}

void GfxDeviceMetal::BeforeDrawCall()
{
    metal::PrepareRenderTargetIfNeeded();
}

void GfxDeviceMetal::DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange*, int,
                                 VertexDeclaration*, const ChannelAssigns&)
{
    metal::PrepareRenderTargetIfNeeded();
}

VertexDeclaration* GfxDeviceMetal::GetVertexDeclaration(const VertexChannelsInfo&)
{
    return nullptr;
}

void GfxDeviceMetal::SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures)
{
    if (shaderType < 0 || shaderType >= kShaderTypeCount || textures == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        const GfxTextureParam& param = textures[i];
        if (param.nameIndex < 0 || param.nameIndex >= kTextureSlotCount)
            continue;
        TextureID& bound = m_BoundTextures[shaderType][param.nameIndex];
        if (bound != param.textureID &&
            m_TexturesMetal.SetTexture(metal::g_CurrentEncoder, shaderType, param.nameIndex, param.samplerIndex, param.textureID))
            bound = param.textureID;
    }
}

bool GfxDeviceMetal::CaptureScreenshot(int, int, int, int, uint8_t*)
{
    return false;
}

bool GfxDeviceMetal::ReadbackImage(ImageReference&, int, int, int, int, int, int)
{
    return false;
}

void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int, int, int, int) {}
