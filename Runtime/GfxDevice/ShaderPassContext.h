#pragma once

#include <cstdint>

#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/ShaderNames/ShaderKeywordSet.h"

/// What a render pass hands to every pass it applies: the current keywords,
/// the global property sheet and whether passes set their own stencil state.
struct ShaderPassContext
{
    uint32_t renderWord = 0; ///< owned by the render code
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties{ kMemShader };
    uint8_t stencilAllowed = 1;

    /// Copies everything but the stencil flag.
    void CopyFrom(const ShaderPassContext& other)
    {
        renderWord = other.renderWord;
        keywords = other.keywords;
        properties.CopyFrom(other.properties);
    }
};

/// The shared pass context of the main thread: the global properties and keywords.
extern RuntimeStatic<ShaderPassContext> g_SharedPassContext;

/// Creates the shared context unless it exists / destroys it.
void ShaderPassContextStaticInitialize();
void ShaderPassContextStaticDestroy();
