// The Metal device's state setters and texture bindings.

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
    // The Create functions return one address per distinct description, so comparing pointers is
    // enough to spot a change. Setting the same state again leaves the flag as it was.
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
    // State and reference count as one setting: the same state object with stencilRef going from 1
    // to 2 still marks it dirty.
    if (m_CurrentStencilState != state || m_StencilRef != stencilRef)
        m_DepthStencilDirty = true;
    m_CurrentStencilState = state;
    m_StencilRef = stencilRef;
}

void GfxDeviceMetal::SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures)
{
    if (shaderType < 0 || shaderType >= kShaderTypeCount || textures == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        const GfxTextureParam& param = textures[i];
        // A bad slot index drops this entry only; the rest of the array is still bound.
        if (param.nameIndex < 0 || param.nameIndex >= kTextureSlotCount)
            continue;
        TextureID& bound = m_BoundTextures[shaderType][param.nameIndex];
        // The slot's record moves on only when SetTexture reports success, so a refused texture is
        // tried again on the next call.
        if (bound != param.textureID &&
            m_TexturesMetal.SetTexture(metal::g_CurrentEncoder, shaderType, param.nameIndex, param.samplerIndex, param.textureID))
            bound = param.textureID;
    }
}
