/*
 * Holds the runtime form of a shader and chooses which of its sub-shaders serves which render
 * path. During conversion, sub-shaders are filled with passes, extended by copies from the
 * fallback and stripped of what the device cannot run. PostLoad then derives the render path
 * masks, the active sub-shader, queues and batching mode from tags and LOD; it can run again after
 * a change. Passes are reference counted and may belong to several sub-shaders, while each
 * sub-shader has one owner.
 */
#include "Runtime/Shaders/Lumora/IntShader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/LumoraParserContext.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Lumora/ShaderProperties.h"
#include "Runtime/Shaders/Shader.h"

namespace Lumora
{
// Indexed by pass type, in the same order as the render path table below; a new type needs an
// entry at the same position in both.
const char* const kShaderPassTypeNames[kShaderPassTypeCount] = {
    "ALWAYS", "VERTEX", "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD",
    "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED", "META"
};
// Gives the slot for each light mode: 0 vertex, 1 vertex lightmapped, 2 forward, 3 prepass, 4
// deferred and 5 for the modes that belong to none of these.
const int kPassLightModeToRenderPath[kShaderPassTypeCount] = { 5, 0, 1, 1, 2, 2, 3, 3, 5, 5, 4, 5 };

namespace
{
struct QueueName
{
    const char* name;
    int value;
};
// The names are in upper case because ParseQueueAndOffset converts its text to upper case before
// comparing.
const QueueName kQueues[] = {
    { "BACKGROUND", 1000 }, { "GEOMETRY", 2000 }, { "ALPHATEST", 2450 }, { "TRANSPARENT", 3000 }, { "OVERLAY", 4000 }
};

/// Light modes 1-7 and 10 serve a render path.
const uint32_t kRenderPathLightModes = 1278;

void LogUndefinedQueue(const char* text)
{
    const std::string message = std::string("Undefined Queue: '") + text + "'";
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
}

// Looks the ID up on the first call and stores it in the caller's variable, where -1 stands for
// not looked up yet.
int TagIDOnFirstUse(int& cached, const char* text)
{
    if (cached == -1)
        cached = shadertag::GetShaderTagID(text);
    return cached;
}

int s_DisableBatchingTag = -1;
int s_LodFadingTag = -1;

int FindTag(const ParserTagMap& tags, int tag)
{
    ParserTagMap::const_iterator found = tags.find(tag);
    return found == tags.end() ? -1 : found->second;
}
}

// Accepts a queue name in any case, alone or followed by a signed number: "Geometry" gives 2000,
// "geometry+1" 2001 and "Transparent-100" 2900. On false, queue is left unchanged, so a caller's
// preset value survives.
bool ParseQueueAndOffset(const char* text, int& queue)
{
    std::string upper = text != nullptr ? text : "";
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    for (const QueueName& entry : kQueues)
    {
        const size_t length = std::strlen(entry.name);
        if (upper.compare(0, length, entry.name) != 0)
            continue;
        if (upper.size() == length)
        {
            queue = entry.value;
            return true;
        }
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        errno = 0;
        const long number = std::strtol(rest, &end, 10);
        // The name is followed by something other than a number, as in "GeometryX", so it does not
        // count as this queue.
        if (end == rest)
            continue;
        long long sum = (long long)entry.value + (long long)number;
        if (sum > INT_MAX)
            sum = INT_MAX;
        if (sum < INT_MIN)
            sum = INT_MIN;
        queue = (int)sum;
        return true;
    }
    return false;
}

// Gives the index of the first pass whose LightMode tag spells the type's name, ignoring case, or
// -1. It compares the tag's text, so a pass without the tag is never found.
int FindLightModePass(const SubShader& subShader, int lightMode)
{
    for (int i = 0; i < subShader.GetValidPassCount(); ++i)
    {
        const int value = subShader.GetPass(i)->GetTag(shadertag::kLightMode);
        if (value != -1 && StrICmp(shadertag::GetShaderTagName(value), kShaderPassTypeNames[lightMode]) == 0)
            return i;
    }
    return -1;
}

SubShader::SubShader()
    : m_Passes(kMemShader), m_PassCount(0), m_LOD(0), m_RenderPathMask(0), m_HasForwardAddPass(false),
      m_SupportsForwardShadows(false), m_HasLightingPasses(false), m_CanCastShadows(true), m_ShadowCasterPass(-1),
      m_RenderQueue(-1)
{
}

SubShader::~SubShader()
{
    for (Pass* pass : m_Passes)
        pass->Release();
}

// Shares the passes by retaining them, so either sub-shader can be deleted without harming the
// other. Masks, lighting flags and the render queue keep their initial values in the copy until
// PostLoad derives them.
SubShader* SubShader::CreateFromSubShader(const SubShader& other)
{
    SubShader* copy = ORVEL_NEW(SubShader, kMemShader)();
    for (Pass* pass : other.m_Passes)
    {
        pass->Retain();
        copy->m_Passes.push_back(pass);
    }
    copy->m_PassCount = other.m_PassCount;
    copy->m_Tags = other.m_Tags;
    copy->m_LOD = other.m_LOD;
    copy->m_CanCastShadows = other.m_CanCastShadows;
    copy->m_ShadowCasterPass = other.m_ShadowCasterPass;
    return copy;
}

// Takes over the caller's reference without retaining; the destructor or RemovePassAt releases it.
void SubShader::AddPass(Pass* pass)
{
    m_Passes.push_back(pass);
    ++m_PassCount;
}

int SubShader::GetTag(int tag) const
{
    return FindTag(m_Tags, tag);
}

// Moves the later passes down by one. A stored shadow caster index may then be out of date, so the
// callers look it up again once they have finished removing.
void SubShader::RemovePassAt(int index)
{
    m_Passes[(size_t)index]->Release();
    m_Passes.erase(m_Passes.begin() + index);
    --m_PassCount;
}

bool SubShader::RemovePassesWithLightMode(int tagID)
{
    bool removed = false;
    // Walks backwards, so that a removal does not move the passes still to be visited.
    for (int i = m_PassCount; i-- > 0;)
    {
        if (m_Passes[(size_t)i]->GetTag(shadertag::kLightMode) != tagID)
            continue;
        RemovePassAt(i);
        removed = true;
    }
    // With the shadow caster at index 3, removing pass 1 leaves it at 2.
    if (removed && m_ShadowCasterPass != -1)
        m_ShadowCasterPass = FindLightModePass(*this, kPassShadowCaster);
    return removed;
}

// Derives everything that depends on the passes and tags, and must run again when the passes
// change.
void SubShader::PostLoad()
{
    m_RenderPathMask = 0;
    m_HasLightingPasses = false;
    m_SupportsForwardShadows = false;
    bool hasAlwaysPass = false;
    for (Pass* pass : m_Passes)
    {
        const int lightMode = pass->GetLightMode();
        // Light mode 4, for example, sets bit 2, the forward slot; mode 0 is not in the filter and
        // sets nothing.
        if (lightMode >= 0 && lightMode < kShaderPassTypeCount && (kRenderPathLightModes >> lightMode) & 1)
            m_RenderPathMask |= 1u << kPassLightModeToRenderPath[lightMode];
        if (m_RenderPathMask & ((1u << 0) | (1u << 2) | (1u << 3)))
            m_HasLightingPasses = true;
        if (lightMode == kPassAlways)
            hasAlwaysPass = true;
        if (lightMode == kPassForwardAdd)
        {
            m_HasForwardAddPass = true;
            if (pass->GetState().GetSupportsFullForwardShadows() || pass->GetTag(shadertag::kShadowSupport) != -1)
                m_SupportsForwardShadows = true;
        }
    }
    // A sub-shader that has an Always pass and serves no render path is offered to slots 0 and 2
    // (5 is binary 101). As this comes after the loop, it does not count as having lighting
    // passes.
    if (hasAlwaysPass && m_RenderPathMask == 0)
        m_RenderPathMask = 5;
    m_ShadowCasterPass = FindLightModePass(*this, kPassShadowCaster);
    if (GetTag(shadertag::kForceNoShadowCasting) == shadertag::kTrue)
        m_CanCastShadows = false;
    // -1 means no queue of its own; IntShader::GetRenderQueue then answers with the queue of the
    // whole shader.
    m_RenderQueue = -1;
    const int queueTag = GetTag(shadertag::kQueue);
    if (queueTag != -1)
    {
        const char* text = shadertag::GetShaderTagName(queueTag);
        int queue = -1;
        if (ParseQueueAndOffset(text, queue))
            m_RenderQueue = queue;
        else
            LogUndefinedQueue(text);
    }
}

// Tests the passes and also removes the unsupported ones, so the sub-shader can change even when
// the answer is true. False means that the caller should drop it.
bool SubShader::IsSubShaderSupported()
{
    if (m_PassCount == 0)
    {
        printf_console("WARNING: Shader ");
        printf_console("Unsupported: '%s' - All passes removed\n", g_LastParsedShaderName.c_str());
        return false;
    }
    std::set<int> removedSlots;
    bool removedAny = false;
    for (int i = 0; i < m_PassCount;)
    {
        Pass* pass = m_Passes[(size_t)i];
        pass->SetupPassOptions();
        if (pass->IsPassSupported())
        {
            ++i;
            continue;
        }
        const int lightModeTag = pass->GetTag(shadertag::kLightMode);
        // An unsupported pass without a light mode, or with a vertex-lit one, makes the whole
        // sub-shader unusable. Passes of other modes can be removed by themselves.
        if (lightModeTag == -1 || lightModeTag == shadertag::kVertex || lightModeTag == shadertag::kVertexLM ||
            lightModeTag == shadertag::kVertexLMRGBM)
            return false;
        // The slot is noted because its passes work as a set: when the ForwardAdd pass is
        // unsupported, ForwardBase shares slot 2 and goes in the loop below.
        removedSlots.insert(kPassLightModeToRenderPath[pass->GetLightMode()]);
        RemovePassAt(i);
        removedAny = true;
    }
    if (!removedSlots.empty())
    {
        // The index moves on just when the pass stays, since a removal brings the next pass to the
        // same position.
        for (int i = 0; i < m_PassCount;)
        {
            if (removedSlots.count(kPassLightModeToRenderPath[m_Passes[(size_t)i]->GetLightMode()]) != 0)
                RemovePassAt(i);
            else
                ++i;
        }
    }
    if (removedAny && m_ShadowCasterPass != -1)
        m_ShadowCasterPass = FindLightModePass(*this, kPassShadowCaster);
    if (m_PassCount == 0)
    {
        printf_console("WARNING: Shader ");
        printf_console("Unsupported: '%s' - All passes removed\n", g_LastParsedShaderName.c_str());
        return false;
    }
    return true;
}

// Each pass found is retained for the caller, who must release it or hand it to AddPass.
void SubShader::FindNamedPasses(const std::string& name, std::vector<Pass*>& output) const
{
    for (Pass* pass : m_Passes)
    {
        if (pass->GetName() == name)
        {
            pass->Retain();
            output.push_back(pass);
        }
    }
}

IntShader::IntShader()
    : m_ActiveSubShader(0), m_RenderQueue(2000), m_MaximumLOD(-1), m_IgnoreProjector(false), m_DisableBatching(0),
      m_HasLightingPasses(false), m_PropsAffectingState(kMemShader), m_DefaultProperties(nullptr)
{
    for (int& slot : m_RenderPathSubShader)
        slot = -1;
}

IntShader::~IntShader()
{
    SetDefaultProperties(nullptr);
    for (SubShader* sub : m_SubShaders)
        ORVEL_DELETE(sub, kMemShader);
}

// Takes over the caller's reference and releases the previous sheet. Setting the same sheet again
// releases nothing, and null clears the field, as the destructor does.
void IntShader::SetDefaultProperties(ShaderPropertySheet* sheet)
{
    if (m_DefaultProperties != nullptr && m_DefaultProperties != sheet)
        m_DefaultProperties->Release();
    m_DefaultProperties = sheet;
}

// Chooses the sub-shaders for the current LOD limit and reads the shader-wide tags from the active
// one. All results are reset first, so it can run repeatedly.
void IntShader::PostLoad()
{
    m_HasLightingPasses = false;
    for (SubShader* sub : m_SubShaders)
    {
        sub->PostLoad();
        m_HasLightingPasses = m_HasLightingPasses || sub->GetHasLightingPasses();
    }
    // The shader's own limit wins over the global one; -1 means that it has none.
    const int maximumLOD = m_MaximumLOD != -1 ? m_MaximumLOD : g_GlobalMaximumShaderLOD;
    auto usable = [&](size_t i) {
        return m_SubShaders[i]->GetValidPassCount() >= 1 && m_SubShaders[i]->GetLOD() <= maximumLOD;
    };
    m_ActiveSubShader = -1;
    for (size_t i = 0; i < m_SubShaders.size() && m_ActiveSubShader == -1; ++i)
        if (usable(i))
            m_ActiveSubShader = (int)i;
    for (int slot = 0; slot < kRenderPathSlotCount; ++slot)
    {
        m_RenderPathSubShader[slot] = -1;
        for (size_t i = 0; i < m_SubShaders.size(); ++i)
        {
            // The first usable sub-shader with the slot's bit wins, so the order in the shader
            // text is the order of preference.
            if (usable(i) && (m_SubShaders[i]->GetRenderPathMask() >> slot) & 1)
            {
                m_RenderPathSubShader[slot] = (int)i;
                break;
            }
        }
    }
    // A later slot served by a later sub-shader than an earlier slot is dropped
    // (the vertex-lit slot 1 excepted).
    for (int slot = 0; slot < kRenderPathSlotCount; ++slot)
    {
        if (slot == 1 || m_RenderPathSubShader[slot] == -1)
            continue;
        for (int earlier = 0; earlier < slot; ++earlier)
        {
            const int index = m_RenderPathSubShader[earlier];
            // If slot 0 uses sub-shader 0 and slot 2 uses sub-shader 1, slot 2 is set to -1. Slots
            // already dropped no longer count against later ones.
            if (index != -1 && index < m_RenderPathSubShader[slot])
            {
                m_RenderPathSubShader[slot] = -1;
                break;
            }
        }
    }
    // Nothing is within the LOD limit, so the first sub-shader is taken as the active one. With an
    // empty list the index is 0 as well, which is why readers compare it with the list's size.
    if (m_ActiveSubShader == -1)
        m_ActiveSubShader = 0;

    m_RenderQueue = 2000;
    m_IgnoreProjector = false;
    m_DisableBatching = 0;
    if (m_SubShaders.empty())
        return;
    const SubShader& active = *m_SubShaders[(size_t)m_ActiveSubShader];
    const int queueTag = active.GetTag(shadertag::kQueue);
    if (queueTag != -1)
    {
        const char* text = shadertag::GetShaderTagName(queueTag);
        int queue = 2000;
        if (ParseQueueAndOffset(text, queue))
            m_RenderQueue = queue;
        else
            LogUndefinedQueue(text);
    }
    m_IgnoreProjector = active.GetTag(shadertag::kIgnoreProjector) == shadertag::kTrue;
    // Results in 0 for batching allowed, 1 for the value True and 2 for LodFading; other values
    // leave 0.
    const int batching = active.GetTag(TagIDOnFirstUse(s_DisableBatchingTag, "DisableBatching"));
    if (batching == shadertag::kTrue)
        m_DisableBatching = 1;
    else if (batching != -1 && batching == TagIDOnFirstUse(s_LodFadingTag, "LodFading"))
        m_DisableBatching = 2;
}

// The limit decides which sub-shaders are usable, so a change derives all choices anew; setting
// the same value costs nothing.
void IntShader::SetMaximumShaderLOD(int lod)
{
    if (lod == m_MaximumLOD)
        return;
    m_MaximumLOD = lod;
    PostLoad();
}

// Asks either the active sub-shader alone or all of them in order, where the first one that has
// the tag answers; -1 means not found.
int IntShader::GetTag(int tag, bool currentSubShaderOnly) const
{
    if (currentSubShaderOnly)
    {
        if ((size_t)m_ActiveSubShader >= m_SubShaders.size())
            return -1;
        return m_SubShaders[(size_t)m_ActiveSubShader]->GetTag(tag);
    }
    for (const SubShader* sub : m_SubShaders)
    {
        const int value = sub->GetTag(tag);
        if (value != -1)
            return value;
    }
    return -1;
}

const char* IntShader::GetDependency(const std::string& name) const
{
    for (const std::pair<std::string, std::string>& dependency : m_Dependencies)
        if (dependency.first == name)
            return dependency.second.c_str();
    return nullptr;
}

int IntShader::GetRenderQueue(int subShaderIndex) const
{
    if (subShaderIndex >= 0 && (size_t)subShaderIndex < m_SubShaders.size())
    {
        const int queue = m_SubShaders[(size_t)subShaderIndex]->GetRenderQueue();
        if (queue != -1)
            return queue;
    }
    return m_RenderQueue;
}

ShaderPropertySheet* IntShader::CreatePropertySheet(MemLabelIdentifier label) const
{
    if (m_DefaultProperties != nullptr)
        return ORVEL_NEW(ShaderPropertySheet, kMemShader)(label, *m_DefaultProperties);
    return ORVEL_NEW(ShaderPropertySheet, kMemShader)(label);
}

// Covers the passes of all sub-shaders, not just the active one, so a later change of LOD finds
// the states built.
void IntShader::CreateStateBlocksForKey(uint32_t key, const ShaderPropertySheet* props,
                                        const ShaderPropertySheet* globals)
{
    for (SubShader* sub : m_SubShaders)
        for (int i = 0; i < sub->GetValidPassCount(); ++i)
            sub->GetPass(i)->GetState().BuildDeviceStates(key, props, globals);
}

// Appends copies of the fallback's sub-shaders behind the shader's own, which therefore stay
// preferred. A fallback that is not found or has no parsed shader gives a console line, and the
// shader goes on with what it has.
void IntShader::ResolveFallback(const ParserShader&, Shader*, std::vector<PPtr<Shader> >& dependencies,
                                bool dependenciesGiven, ShaderErrors&)
{
    if (m_FallbackName.empty())
        return;
    Shader* fallback = FindLumoraShader(m_FallbackName, dependencies, dependenciesGiven);
    if (fallback == nullptr)
    {
        printf_console("Shader '%s': fallback shader '%s' not found\n", g_LastParsedShaderName.c_str(),
                       m_FallbackName.c_str());
        return;
    }
    IntShader* parsed = fallback->GetParsedShader();
    if (parsed == nullptr)
    {
        printf_console("Shader '%s': failed to set fallback shader '%s'\n", g_LastParsedShaderName.c_str(),
                       m_FallbackName.c_str());
        return;
    }
    // The list is copied before anything is appended, so growing m_SubShaders cannot disturb the
    // loop even if both belong to the same shader.
    const std::vector<SubShader*> others = parsed->m_SubShaders;
    for (const SubShader* sub : others)
        m_SubShaders.push_back(SubShader::CreateFromSubShader(*sub));
}

// Walks backwards because erasing moves the later entries; each sub-shader is deleted before its
// pointer leaves the list.
void IntShader::RemoveUnsupportedSubShaders()
{
    for (size_t i = m_SubShaders.size(); i-- > 0;)
    {
        if (!m_SubShaders[i]->IsSubShaderSupported())
        {
            ORVEL_DELETE(m_SubShaders[i], kMemShader);
            m_SubShaders.erase(m_SubShaders.begin() + (ptrdiff_t)i);
        }
    }
}

// Returns whether any pass was removed. Active sub-shader and render path slots are not updated
// here, so they can hold outdated indices until PostLoad runs.
bool IntShader::RemovePassesWithLightMode(int tagID)
{
    bool removed = false;
    for (size_t i = m_SubShaders.size(); i-- > 0;)
    {
        if (!m_SubShaders[i]->RemovePassesWithLightMode(tagID))
            continue;
        removed = true;
        // Left without a pass, the sub-shader goes as the parse drops it.
        if (m_SubShaders[i]->GetValidPassCount() == 0)
        {
            // Called for the console warning it gives when no pass is left; the answer is known to
            // be false.
            m_SubShaders[i]->IsSubShaderSupported();
            ORVEL_DELETE(m_SubShaders[i], kMemShader);
            m_SubShaders.erase(m_SubShaders.begin() + (ptrdiff_t)i);
        }
    }
    return removed;
}

void IntShader::LinkShader(std::vector<PPtr<Shader> >& dependencies, bool dependenciesGiven, ShaderErrors&)
{
    // A missing dependency is reported on the console and does not stop the linking.
    for (const std::pair<std::string, std::string>& dependency : m_Dependencies)
    {
        if (FindLumoraShader(dependency.second, dependencies, dependenciesGiven) == nullptr)
            printf_console("Shader '%s': dependency '%s' shader '%s' not found\n", g_LastParsedShaderName.c_str(),
                           dependency.first.c_str(), dependency.second.c_str());
    }
    // Unsupported sub-shaders go first, so that the loop below collects properties just from
    // passes that remain.
    RemoveUnsupportedSubShaders();
    for (SubShader* sub : m_SubShaders)
        for (int i = 0; i < sub->GetValidPassCount(); ++i)
            sub->GetPass(i)->GetState().FindPropsAffectingStateBlocks(m_DefaultProperties, m_PropsAffectingState);
}
}
