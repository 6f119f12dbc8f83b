/*
 * Turns shader text into a parse tree with one run of yyparse. That function takes no arguments,
 * so PreParseShader shares the tree root, error sink, renderer and string allocator through the
 * globals below; a second parse must therefore not start before the first ends. Render states live
 * on the parser-state stack above a bottom record filled by CreateDefaultShaderState, and whatever
 * a parse leaves there or in g_CurrentPrograms is destroyed before returning.
 * ComputeIgnoreCurrentSubProgram decides from a platform list whether a sub-program is for the
 * given renderer.
 */
#include "Runtime/Shaders/Lumora/PreParseShader.h"

#include <cstring>
#include <string>

#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Lumora/LumoraLexer.h"
#include "Runtime/Shaders/Lumora/LumoraParserContext.h"
#include "Runtime/Shaders/Lumora/ParserRecords.h"

Lumora::ParserShader* g_ParserCurrentShader = nullptr;
ShaderErrors* g_ParserCurrentErrors = nullptr;
GfxDeviceRenderer g_ParserCurrentRendererType = kGfxRendererOpenGL;
BaseAllocator* g_ParserAllocator = nullptr;
// Still set after the parse, failed or not, because Pass::IsPassSupported names the shader from it
// in its warnings.
std::string g_LastParsedShaderName;
Lumora::ParserProgram* g_CurrentPrograms[kShaderTypeCount] = {};

namespace
{
/// Destroys the programs no pass took (a failed parse, or blocks outside any pass).
void DestroyCurrentPrograms()
{
    for (Lumora::ParserProgram*& program : g_CurrentPrograms)
    {
        Lumora::DeleteParserRecord(program);
        // This runs both before and after a parse, so a slot left pointing at a deleted record
        // would be deleted twice.
        program = nullptr;
    }
}
}

void CreateDefaultShaderState(Lumora::ParserShaderState& state)
{
    using Lumora::FloatVal;
    state = Lumora::ParserShaderState();
    state.zTest = FloatVal::Constant(4.0f);
    state.zWrite = FloatVal::Constant(1.0f);
    state.culling = FloatVal::Constant(2.0f);
    state.offsetFactor = FloatVal::Constant(0.0f);
    state.offsetUnits = FloatVal::Constant(0.0f);
    state.alphaToMask = FloatVal::Constant(0.0f);
    state.srcBlend = state.srcBlendAlpha = FloatVal::Constant(1.0f);
    state.destBlend = state.destBlendAlpha = FloatVal::Constant(0.0f);
    state.blendOp = state.blendOpAlpha = FloatVal::Constant(0.0f);
    state.colorMask = FloatVal::Constant(15.0f);
    for (Lumora::ParserStencilFace& face : state.stencilOp)
    {
        face.pass = face.fail = face.zFail = FloatVal::Constant(0.0f);
        face.comp = FloatVal::Constant(8.0f);
    }
    state.stencilReadMask = FloatVal::Constant(255.0f);
    state.stencilWriteMask = FloatVal::Constant(255.0f);
    state.stencilRef = FloatVal::Constant(0.0f);
    state.gpuProgramID = -1;
    state.lighting = false;
    state.lod = 0;
}

bool ComputeIgnoreCurrentSubProgram(GfxDeviceRenderer renderer, const char* platformList)
{
    if (platformList == nullptr || (int)renderer > kGfxRendererOpenGLCore)
        return false;
    const char* word = nullptr;
    switch (renderer)
    {
        case kGfxRendererOpenGL: word = "opengl"; break;
        case kGfxRendererD3D9: word = "d3d9"; break;
        case kGfxRendererD3D11: word = "d3d11"; break;
        case kGfxRendererPS3: word = "ps3"; break;
        case kGfxRendererXenon: word = "xbox360"; break;
        case kGfxRendererPSP2: word = "psp2"; break;
        case kGfxRendererPS4: word = "ps4"; break;
        case kGfxRendererXboxOne: word = "xboxone"; break;
        case kGfxRendererOpenGLES20:
        case kGfxRendererOpenGLES3x:
        case kGfxRendererOpenGLCore:
        {
            const GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
            const int count = caps.shaderPlatformKeywordCount < GraphicsCapsGLES::kMaxShaderPlatformKeywords
                                  ? caps.shaderPlatformKeywordCount
                                  : (int)GraphicsCapsGLES::kMaxShaderPlatformKeywords;
            // One reported keyword found in the list keeps the sub-program; a device that reports
            // none ignores every sub-program that has a list.
            for (int i = 0; i < count; ++i)
            {
                const char* name = caps.shaderPlatformKeywords[i];
                if (name != nullptr && strstr(platformList, name) != nullptr)
                    return false;
            }
            return true;
        }
        default: return false;
    }
    // For the list "d3d11 ps4", D3D11 finds its word and gets false, while PS3 does not find its
    // own and gets true, so the sub-program is ignored.
    return strstr(platformList, word) == nullptr;
}

Lumora::ParserShader* PreParseShader(const char* text, size_t length, GfxDeviceRenderer renderer, ShaderErrors& errors)
{
    // Skips a UTF-8 byte order mark. The length test comes first so that short text is not read
    // past its end, and the casts matter where char is signed, since 0xEF would then compare as
    // -17.
    if (length >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
        (unsigned char)text[2] == 0xBF)
    {
        text += 3;
        length -= 3;
    }
    g_ParserCurrentRendererType = renderer;

    Lumora::ParserShaderState bottomState;
    CreateDefaultShaderState(bottomState);
    g_LastParsedShaderName.reserve(99);
    g_LastParsedShaderName.clear();

    Lumora::PushParserState(&bottomState);
    g_ParserCurrentErrors = &errors;
    Lumora::ParserShader* shader = Lumora::NewParserRecord<Lumora::ParserShader>();
    g_ParserCurrentShader = shader;
    DestroyCurrentPrograms();
    s_IgnoreCurrentSubProgram = false;

    StackAllocator* allocator = ORVEL_NEW(StackAllocator, kMemShader)(32768, "ALLOC_TEMP_STRINGS");
    g_ParserAllocator = allocator;

    SetupLexer(text, length);
    const int result = yyparse();
    TearDownLexer();

    DestroyCurrentPrograms();
    s_IgnoreCurrentSubProgram = false;
    // Cleared before the allocator is destroyed, which has to wait until parser and lexer are done
    // with its memory.
    g_ParserAllocator = nullptr;
    ORVEL_DELETE(allocator, kMemShader);
    g_LastParsedShaderName.shrink_to_fit();

    g_ParserCurrentShader = nullptr;
    g_ParserCurrentErrors = nullptr;
    while (Lumora::ParserStateStackSize() > 0)
    {
        Lumora::ParserShaderState* state = Lumora::PopParserState();
        // A parse that stops early can leave the states of open blocks here. Those are heap
        // records, but bottomState is a local and must not be deleted.
        if (state != &bottomState)
            Lumora::DeleteParserRecord(state);
    }
    Lumora::ClearParserStateStack();

    if (result == 0)
        return shader;
    Lumora::DeleteParserRecord(shader);
    return nullptr;
}
