/*
 * Runs passes at draw time. ApplyPass sends a normal pass to its shader state, which yields the
 * vertex channel assignments, and a grab pass to ApplyGrabPass, which copies the picture into a
 * texture and publishes it as a global property. Grab textures sit in one state shared by all
 * passes: taken from the render buffer manager, reused by name, and dropped either by
 * ClearGrabPassFrameState, which gives them back, or by DidClearAllTempRenderTextures, which does
 * not. The two hash functions reduce property values to 32 bits. SetupPassOptions turns tags into
 * fields, so it has to run again once the tags change.
 */
#include "Runtime/Shaders/Lumora/Pass.h"

#include <cctype>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Hash/MurmurHash.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/LumoraParserContext.h"
#include "Runtime/Shaders/Lumora/Program.h"
#include "Runtime/Shaders/Lumora/ShaderProperties.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"

namespace Lumora
{
namespace
{
const uint32_t kHashSeed = 0x9747b28c;

/// The frame's grab textures: the default one and one per named grab pass.
struct GrabPassState
{
    RenderTexture* defaultTexture = nullptr;
    // A name has one entry at most; its texture is null when the manager had none to give, and the
    // next pass of that name then tries again.
    struct Named
    {
        int name;
        RenderTexture* texture;
    };
    dynamic_array<Named> named{ kMemDynamicArray };
};

GrabPassState& GetGrabPassState()
{
    // Every pass shares this object and nothing here locks it, so grab passes and the two clearing
    // functions have to stay on one thread.
    static GrabPassState state;
    return state;
}

/// "_GrabTexture", interned on first use (a name interned before start-up
/// would take a user index ahead of the game's own names).
int GrabTextureName()
{
    static const int name = GetFastPropertyIndexByName("_GrabTexture");
    return name;
}

RenderTexture* TakeGrabTexture(int width, int height, bool hdr)
{
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(width, height, kDepthFormat24,
                                                                    hdr ? kRTFormatDefaultHDR : kRTFormatDefault, 0,
                                                                    kRTReadWriteDefault, 1);
    if (texture != nullptr)
        texture->SetName("GrabPass Temp");
    return texture;
}
}

// The creator holds the first reference, so it must call Release once even if the pass was never
// shared.
Pass::Pass(PassType type)
    : m_PassType(type), m_RefCount(1), m_RequireSoftVegetation(false), m_GrabTextureName(-1)
{
}

void Pass::Release()
{
    if (--m_RefCount == 0)
        ORVEL_DELETE(this, kMemShader);
}

int Pass::GetTag(int tag) const
{
    ParserTagMap::const_iterator found = m_Tags.find(tag);
    return found == m_Tags.end() ? -1 : found->second;
}

void Pass::SetupPassOptions()
{
    m_State.m_LightMode = 0;
    const int lightMode = GetTag(shadertag::kLightMode);
    if (lightMode != -1)
    {
        const char* text = shadertag::GetShaderTagName(lightMode);
        int found = -1;
        // The first name equal in any letter case wins and its index becomes the light mode.
        // Without a light mode tag, or with an unknown one, the mode is 0; the unknown one is also
        // logged.
        for (int mode = 0; mode < kShaderPassTypeCount && found < 0; ++mode)
            if (StrICmp(text, kShaderPassTypeNames[mode]) == 0)
                found = mode;
        if (found < 0)
        {
            const std::string message = std::string("Invalid lightMode: ") + text;
            DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
            found = 0;
        }
        m_State.m_LightMode = found;
    }
    m_RequireSoftVegetation = false;
    const int options = GetTag(shadertag::kRequireOptions);
    if (options != -1)
    {
        std::string text = shadertag::GetShaderTagName(options);
        // Capitals are made for a to z alone, so "SoftVegetation" becomes "SOFTVEGETATION" and is
        // found wherever it stands in the tag's text.
        for (char& c : text)
            if (c >= 'a' && c <= 'z')
                c = (char)(c - 'a' + 'A');
        m_RequireSoftVegetation = text.find("SOFTVEGETATION") != std::string::npos;
    }
}

bool Pass::IsPassSupported() const
{
    if (m_PassType == kPassUse)
        return false;
    if (m_PassType == kPassGrab)
    {
        const GraphicsCaps& caps = GetGraphicsCaps();
        // The copy has the size of the target, say 1920 x 1080, so render textures whose sides are
        // not powers of two are needed.
        return caps.hasRenderToTexture && caps.npotRenderTextureSupport > 0;
    }
    const char* missing = nullptr;
    if (m_State.GetProgram(kShaderVertex) == nullptr)
        missing = "Unsupported: '%s' - Pass '%s' has no vertex shader\n";
    else if (m_State.GetProgram(kShaderFragment) == nullptr)
        missing = "Unsupported: '%s' - Pass '%s' has no fragment shader\n";
    if (missing != nullptr)
    {
        printf_console("WARNING: Shader ");
        printf_console(missing, g_LastParsedShaderName.c_str(), m_Name.c_str());
        return false;
    }
    return m_State.IsShaderStateSupported();
}

const ChannelAssigns* Pass::ApplyPass(uint32_t stateKey, const ShaderPropertySheet* props,
                                      ShaderPassContext& context, Shader* shader, int)
{
    if (m_PassType == kPassNormal)
        return m_State.ApplyShaderState(stateKey, props, context, shader, this);
    if (m_PassType == kPassGrab)
        return ApplyGrabPass(context);
    return nullptr;
}

const ChannelAssigns* Pass::ApplyGrabPass(ShaderPassContext& context)
{
    const RenderTextureCameraHooks& hooks = GetRenderTextureCameraHooks();
    RectT<float> cameraRect, renderRectangle;
    bool usingHDR = false;
    if (hooks.grabPassCamera == nullptr || !hooks.grabPassCamera(cameraRect, renderRectangle, usingHDR))
        return nullptr;
    int width, height;
    if (RenderTexture* active = RenderTexture::GetActive(0))
    {
        width = active->GetWidth();
        height = active->GetHeight();
    }
    else
    {
        const RectT<float> rect = cameraRect;
        // Adding 0.5 before the cast rounds to the nearest pixel: a width of 1279.6 gives 1280,
        // where the cast alone would cut it to 1279.
        width = (int)(rect.width + 0.5f);
        height = (int)(rect.height + 0.5f);
    }

    GrabPassState& state = GetGrabPassState();
    RenderTexture* texture = nullptr;
    bool grab = true;
    if (m_GrabTextureName == -1)
    {
        // An unnamed pass copies afresh each time, so it sees what has been drawn up to now. The
        // earlier texture goes back first, which keeps at most one default texture in hand.
        if (state.defaultTexture != nullptr)
        {
            GetRenderBufferManager().ReleaseTempBuffer(state.defaultTexture);
            state.defaultTexture = nullptr;
        }
        texture = TakeGrabTexture(width, height, usingHDR);
        state.defaultTexture = texture;
    }
    else
    {
        GrabPassState::Named* entry = nullptr;
        for (GrabPassState::Named& named : state.named)
            if (named.name == m_GrabTextureName)
                entry = &named;
        if (entry != nullptr && entry->texture != nullptr)
        {
            // The first pass of a name does the copy; later ones publish the same texture until
            // the state is cleared, even if more has been drawn since.
            texture = entry->texture;
            grab = false;
        }
        else
        {
            texture = TakeGrabTexture(width, height, usingHDR);
            if (entry != nullptr)
                entry->texture = texture;
            else
                state.named.push_back(GrabPassState::Named{ m_GrabTextureName, texture });
        }
    }
    if (texture == nullptr)
        return nullptr;
    if (grab)
    {
        RectT<int> rect = RectfToRectInt(renderRectangle);
        if (IsGfxDevice())
            ApplyViewportOffsetIfNeeded(GetGfxDevice(), rect);
        texture->GrabPixels(rect.x, rect.y, rect.width, rect.height);
        texture->CorrectVerticalTexelSize(false);
    }
    texture->SetFilterMode(1);
    texture->SetGlobalProperty(m_GrabTextureName != -1 ? m_GrabTextureName : GrabTextureName(), context);
    return nullptr;
}

uint32_t Pass::ComputePassValuesHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* props,
                                     const ShaderPropertySheet* globals, Shader* shader)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const Pass* self = this;
    // The key opens with 8 bytes of this pass's address and then the whole keyword set, so equal
    // values in two passes still give different input, and the hash means nothing in another run.
    buffer.resize_uninitialized(8 + sizeof(ShaderKeywordSet));
    std::memcpy(buffer.data(), &self, 8);
    std::memcpy(buffer.data() + 8, &keywords, sizeof(ShaderKeywordSet));
    for (int slot = 0; slot < kShaderTypeCount; ++slot)
    {
        Program* program = m_State.GetProgram(slot);
        if (program == nullptr)
            continue;
        ShaderKeywordSet used;
        int result;
        SubProgram* sub = program->GetMatchingSubProgram(shader, this, keywords, used, result);
        if (sub != nullptr)
            sub->GetParams().PrepareValues(props, globals, buffer);
    }
    return MurmurHash2A(buffer.data(), (int)buffer.size(), kHashSeed);
}

void Pass::DidClearAllTempRenderTextures()
{
    GrabPassState& state = GetGrabPassState();
    state.defaultTexture = nullptr;
    state.named.clear();
}

uint32_t ComputeStateBlockValuesHash(const dynamic_array<int>& names, const ShaderPropertySheet* props,
                                     const ShaderPropertySheet* globals)
{
    if (names.empty())
        return 0;
    const size_t bytes = names.size() * sizeof(float);
    // 500 floats fit on the stack, yet the test below is strict: 499 names (1996 bytes) use it,
    // while 500 names (2000 bytes) already go to the heap.
    float stackValues[2000 / sizeof(float)];
    float* values = bytes < 2000 ? stackValues : (float*)ORVEL_MALLOC(kMemTempAlloc, bytes);
    for (size_t i = 0; i < names.size(); ++i)
    {
        shaderprops::PropertyLocation location;
        // Values go in by position and the names do not, so two hashes compare only when made from
        // the same names in the same order.
        values[i] = shaderprops::GetFloat(props, globals, names[i], location);
    }
    const uint32_t hash = MurmurHash2A(values, (int)bytes, kHashSeed);
    if (values != stackValues)
        ORVEL_FREE(kMemTempAlloc, values);
    return hash;
}

void ClearGrabPassFrameState()
{
    GrabPassState& state = GetGrabPassState();
    if (state.defaultTexture != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(state.defaultTexture);
    for (const GrabPassState::Named& named : state.named)
        if (named.texture != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(named.texture);
    // Forgetting the textures right after the release keeps a later grab from publishing or
    // releasing one already given back.
    state.defaultTexture = nullptr;
    state.named.clear();
}
}
