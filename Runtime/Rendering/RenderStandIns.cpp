/*
 * Passes the camera's two calls on to the full passes: each adds its name to a list that lives as
 * long as the program, then unpacks the cull results into the arguments of the longer overload.
 */
#include "Runtime/Rendering/RenderStandIns.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/ReplacementPasses.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"

std::vector<std::string>& GetRenderStandInCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

void RenderSceneDepthPass(CullResults& results, ShaderPassContext& context)
{
    GetRenderStandInCalls().push_back("RenderSceneDepthPass");
    RenderSceneDepthPass(results.nodes, results.replacement, false, context);
}

void RenderSceneShaderReplacement(CullResults& results, Shader* shader, const char* tag, ShaderPassContext& context)
{
    GetRenderStandInCalls().push_back("RenderSceneShaderReplacement");
    // A std::string must not be built from a null pointer, so a null tag is replaced first.
    RenderSceneShaderReplacement(results.nodes, shader, std::string(tag != nullptr ? tag : ""), context);
}

