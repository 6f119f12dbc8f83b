/*
 * Passes a camera's culled nodes on to the depth or shader replacement pass, after giving the pass
 * name to an optional trace function.
 */
#include "Runtime/Rendering/CameraDepthPasses.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/ReplacementPasses.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"

// May be null, so each pass tests it before calling.
RenderPassTraceFunc gRenderPassTrace = nullptr;

void RenderSceneDepthPass(CullResults& results, ShaderPassContext& context)
{
    if (gRenderPassTrace != nullptr)
        gRenderPassTrace("RenderSceneDepthPass");
    RenderSceneDepthPass(results.nodes, results.replacement, false, context);
}

void RenderSceneShaderReplacement(CullResults& results, Shader* shader, const char* tag, ShaderPassContext& context)
{
    if (gRenderPassTrace != nullptr)
        gRenderPassTrace("RenderSceneShaderReplacement");
    // Building a std::string from a null pointer is undefined, so no tag becomes an empty one.
    RenderSceneShaderReplacement(results.nodes, shader, std::string(tag != nullptr ? tag : ""), context);
}

