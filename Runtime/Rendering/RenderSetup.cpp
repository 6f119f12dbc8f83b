#include "Runtime/Rendering/RenderSetup.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

void SetupObjectMatrix(const Matrix4x4f& matrix, int transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(matrix, (TransformType)transformType);
}

uint32_t GetCurrentRenderOptions()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().softVegetation ? kRenderOptionSoftVegetation : 0u;
}

bool CheckShouldRenderPass(int pass, Orvel::Material& material)
{
    Shader* shader = material.GetShader();
    const Lumora::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr)
        return false;
    const int active = parsed->GetActiveSubShaderIndex();
    if (active < 0 || (size_t)active >= parsed->GetSubShaders().size())
        return false;
    const Lumora::SubShader& subShader = *parsed->GetSubShaders()[active];
    if (pass < 0 || pass >= subShader.GetValidPassCount())
        return false;
    const uint32_t required = subShader.GetPass(pass)->GetRequireSoftVegetation() ? kRenderOptionSoftVegetation : 0u;
    return (required & GetCurrentRenderOptions()) == required;
}

int CalculateSubShaderIndexToUse(Shader* shader, Shader* replacementShader, int replacementTagID, int tagValue)
{
    if (replacementShader == nullptr)
        return shader != nullptr ? shader->GetActiveSubShaderIndex() : -1;
    if (replacementTagID < 0)
        return 0;
    if (tagValue < 0)
    {
        const Lumora::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
        tagValue = parsed != nullptr ? parsed->GetTag(replacementTagID, false) : -1;
        if (tagValue < 0)
            return -1;
    }
    return replacementShader->GetSubShaderWithTagValue(replacementTagID, tagValue);
}

void BatchConvertRenderers(RenderNodeQueue& queue, RendererType type, unsigned begin, unsigned end,
                           BaseRenderer** renderers, int* callerValues1, int* callerValues2, int* tags)
{
    if (begin == end)
        return;
    if (type == kRendererMesh)
    {
        MeshRenderer::BatchConvertRenderers(queue, begin, end, renderers, callerValues1, callerValues2, tags);
        return;
    }
    for (unsigned i = begin; i < end; ++i)
        renderers[i]->AddAsRenderNode(queue, callerValues1 != nullptr ? callerValues1[i] : -1,
                                      callerValues2 != nullptr ? callerValues2[i] : -1,
                                      tags != nullptr ? tags[i] : -1);
}
