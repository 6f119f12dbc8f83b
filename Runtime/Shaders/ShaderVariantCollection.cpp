/*
 * Stores, per shader, a set of variants (a pass type with a keyword set) and warms them up by
 * drawing one small triangle through the matching passes. Edits and reads clear the warmed-up
 * mark, so the next warm-up runs again. Both warm-up routes share the same helpers: open a frame
 * if needed, prepare the triangle, apply a pass with its keywords, draw, then restore the state
 * and close the frame. They work through the shared pass context, whose keywords are overwritten
 * on the way and put back by the callers.
 */
#include "Runtime/Shaders/ShaderVariantCollection.h"

#include <cstring>
#include <set>
#include <utility>

#include "Platform/Linux/GetTimeSinceStartup.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Lumora/Program.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"

namespace
{
/// Hide flags of objects the engine makes for itself.
const int kHiddenObjectFlags = 61;
/// The warm-up triangle: 3 vertices of the default layout of channels 0-4 and 7.
const uint32_t kWarmupChannelMask = 159;
// Must match the vertex layout that belongs to kWarmupChannelMask; three vertices take 3 * 60 =
// 180 bytes.
const uint32_t kWarmupVertexStride = 60;
const uint32_t kWarmupVertexCount = 3;

// Guards the edits and queries, and is applied again during warm-up because pass types that were
// read from data are not checked on reading.
bool IsValidPassType(int passType)
{
    return passType >= 0 && passType < ShaderVariantCollection::kPassTypeCount;
}

// Process-wide. While it is null, WarmupPass still applies passes but draws nothing.
DefaultVertexFormatFunction s_WarmupVertexFormatFunction = nullptr;

/// The default vertex format of the warm-up triangle; null without a format source.
MeshVertexFormat* WarmupVertexFormat()
{
    return s_WarmupVertexFormatFunction != nullptr ? s_WarmupVertexFormatFunction(kWarmupChannelMask) : nullptr;
}

/// Begins a frame when none is open (began tells); false, with the frame it
/// began ended again, when the device then reports an invalid state.
bool BeginWarmupFrame(GfxDevice& device, bool& began)
{
    // The caller ends the frame only if began is true, so a frame opened by someone else is left
    // open.
    began = !device.IsInsideFrame();
    if (!began)
        return true;
    device.BeginFrame();
    if (device.IsValidState())
        return true;
    device.EndFrame();
    // The frame is already closed here, so the flag must not ask the caller to end it a second
    // time.
    began = false;
    return false;
}

/// The zeroed warm-up triangle, released for drawing; false on the null device or without a chunk.
bool PrepareWarmupChunk(GfxDevice& device, DynamicVBOChunkHandle& chunk)
{
    if (device.GetRenderer() == kGfxRendererNull)
        return false;
    DynamicVBO& vbo = device.GetDynamicVBO();
    chunk = vbo.AllocateHandle();
    if (!vbo.GetChunk(kWarmupVertexStride, kWarmupVertexCount, 0, kPrimitiveTriangles, &chunk))
        return false;
    // Written between GetChunk and ReleaseChunk, while the vertex memory is ours to fill. All
    // three vertices are equal, so the input triangle has no area.
    std::memset(chunk.vertexData, 0, kWarmupVertexStride * kWarmupVertexCount);
    vbo.ReleaseChunk(chunk, kWarmupVertexCount, 0);
    return true;
}

/// Applies the pass with the keyword set and draws the chunk through it.
void WarmupPass(Shader& shader, int subShaderIndex, Lumora::Pass& pass, const ShaderKeywordSet& keywords,
                const DynamicVBOChunkHandle& chunk)
{
    ShaderPassContext& context = *g_SharedPassContext;
    // Overwrites the shared keywords without restoring them; both callers save them before their
    // loops.
    context.keywords = keywords;
    const ShaderPropertySheet* defaults = shader.GetParsedShader()->GetDefaultProperties();
    // The returned channels tell which vertex inputs the pass reads. Null means there is nothing
    // to draw with, and the pass is skipped.
    const ChannelAssigns* channels = pass.ApplyPass(0, defaults, context, &shader, subShaderIndex);
    if (channels == nullptr)
        return;
    MeshVertexFormat* format = WarmupVertexFormat();
    if (format == nullptr)
        return;
    GetGfxDevice().GetDynamicVBO().DrawChunk(chunk, *channels, format->GetAvailableChannels(),
                                             format->GetVertexDeclaration(channels->GetSourceMap()), nullptr);
}

/// Warms the first pass of the first sub-shader within the maximum LOD whose light mode is passType.
void WarmupVariant(Shader& shader, const ShaderVariantCollection::VariantInfo& variant,
                   const DynamicVBOChunkHandle& chunk)
{
    const Lumora::IntShader& parsed = *shader.GetParsedShader();
    // A limit of -1 on the shader means that it sets none, so the global one applies. With -1 and
    // a global limit of 300, a sub-shader of LOD 400 is passed over and one of LOD 200 is
    // considered.
    const int maximumLOD = parsed.GetMaximumShaderLOD() != -1 ? parsed.GetMaximumShaderLOD()
                                                               : Shader::GetGlobalMaximumShaderLOD();
    const std::vector<Lumora::SubShader*>& subShaders = parsed.GetSubShaders();
    for (size_t s = 0; s < subShaders.size(); ++s)
    {
        const Lumora::SubShader& sub = *subShaders[s];
        if (sub.GetLOD() > maximumLOD)
            continue;
        for (int p = 0; p < sub.GetValidPassCount(); ++p)
        {
            Lumora::Pass* pass = sub.GetPass(p);
            // If a sub-shader has no pass with this light mode, the search goes on in the next one
            // that fits the LOD.
            if (pass->GetLightMode() != variant.passType)
                continue;
            if (pass->GetPassType() == Lumora::Pass::kPassNormal)
                WarmupPass(shader, (int)s, *pass, variant.keywords, chunk);
            // The first pass with the light mode ends the search, even when it is not a normal
            // pass and nothing was drawn.
            return;
        }
    }
}
}

void SetWarmupVertexFormatFunction(DefaultVertexFormatFunction function)
{
    // The function is only stored here and is called at each draw, so it has to stay valid during
    // later warm-ups.
    s_WarmupVertexFormatFunction = function;
}

DefaultVertexFormatFunction GetWarmupVertexFormatFunction()
{
    return s_WarmupVertexFormatFunction;
}

// Keywords are stored as text, not as bits, because a keyword's index can depend on the order in
// which names were registered. Writing turns the set into names first; reading turns the names
// back into a set afterwards.
template<class TransferFunction>
void ShaderVariantCollection::VariantInfo::Transfer(TransferFunction& transfer)
{
    OrvelStr names;
    if (!transfer.IsReading())
        keywords::KeywordSetToString(keywords, names);
    transfer.Transfer(names, "keywords");
    // Pads after the text, whose length varies, so that passType starts aligned. The call is part
    // of the stored layout.
    transfer.Align();
    if (transfer.IsReading())
    {
        // Starts from an empty set, so the result holds only what the names list.
        keywords.Reset();
        keywords::StringToKeywordSet(names, keywords);
    }
    transfer.Transfer(passType, "passType");
}

template<class TransferFunction>
void ShaderVariantCollection::ShaderInfo::Transfer(TransferFunction& transfer)
{
    // Stored as an array in set order; a read set is sorted again and keeps each variant once.
    std::vector<VariantInfo> stored(variants.begin(), variants.end());
    transfer.Transfer(stored, "variants");
    // When writing, the vector is only a copy, and the set stays untouched.
    if (transfer.IsReading())
    {
        variants.clear();
        for (const VariantInfo& variant : stored)
            variants.insert(variant);
    }
}

ShaderVariantCollection::ShaderVariantCollection(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_WarmedUp(false)
{
}

ShaderVariantCollection::~ShaderVariantCollection()
{
}

template<class TransferFunction>
void ShaderVariantCollection::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Rewritten keys would break the map's order: remap a copy and rebuild.
        std::vector<std::pair<PPtr<Shader>, ShaderInfo> > pairs(m_Shaders.begin(), m_Shaders.end());
        transfer.Transfer(pairs, "m_Shaders");
        m_Shaders.clear();
        // If two keys become equal through the remapping, insert keeps the first pair and drops
        // the later one.
        for (std::pair<PPtr<Shader>, ShaderInfo>& pair : pairs)
            m_Shaders.insert(std::move(pair));
    }
    else
    {
        transfer.Transfer(m_Shaders, "m_Shaders");
    }
    // The variants may have changed, so an earlier warm-up no longer counts.
    if (transfer.IsReading())
        m_WarmedUp = false;
}

// Returns true only if the collection grew. A null shader, a pass type out of range and a variant
// already listed all give false and leave the warmed-up mark alone.
bool ShaderVariantCollection::AddVariant(Shader* shader, int passType, const ShaderKeywordSet& keywords)
{
    if (shader == nullptr || !IsValidPassType(passType))
        return false;
    VariantInfo variant;
    variant.keywords = keywords;
    variant.passType = passType;
    // Indexing creates the shader's entry when it is missing; the second member of the insert
    // result is false for a duplicate.
    if (!m_Shaders[PPtr<Shader>(shader)].variants.insert(variant).second)
        return false;
    m_WarmedUp = false;
    return true;
}

bool ShaderVariantCollection::AddVariant(Shader* shader, int passType, const std::vector<std::string>& keywordNames)
{
    // The names are turned into a set before the other arguments are checked, so unknown keywords
    // are registered even if the variant is then refused.
    return AddVariant(shader, passType, KeywordSetFromNames(keywordNames));
}

bool ShaderVariantCollection::RemoveVariant(Shader* shader, int passType, const ShaderKeywordSet& keywords)
{
    if (shader == nullptr || !IsValidPassType(passType))
        return false;
    ShaderMap::iterator entry = m_Shaders.find(PPtr<Shader>(shader));
    if (entry == m_Shaders.end())
        return false;
    VariantInfo variant;
    variant.keywords = keywords;
    variant.passType = passType;
    vector_set<VariantInfo>::iterator found = entry->second.variants.find(variant);
    if (found == entry->second.variants.end())
        return false;
    // The shader's entry stays in the map even when its last variant is gone.
    entry->second.variants.erase(found);
    m_WarmedUp = false;
    return true;
}

bool ShaderVariantCollection::ContainsVariant(Shader* shader, int passType, const ShaderKeywordSet& keywords) const
{
    if (shader == nullptr || !IsValidPassType(passType))
        return false;
    // Uses find and not indexing, so a query adds no entry.
    ShaderMap::const_iterator entry = m_Shaders.find(PPtr<Shader>(shader));
    if (entry == m_Shaders.end())
        return false;
    VariantInfo variant;
    variant.keywords = keywords;
    variant.passType = passType;
    return entry->second.variants.count(variant) != 0;
}

void ShaderVariantCollection::ClearVariants()
{
    m_Shaders.clear();
    m_WarmedUp = false;
}

int ShaderVariantCollection::GetVariantCount() const
{
    int count = 0;
    // Shaders left without variants add 0; two shaders with 2 and 3 variants give 5.
    for (const ShaderMap::value_type& entry : m_Shaders)
        count += (int)entry.second.variants.size();
    return count;
}

// Strips spaces and tabs around each name and skips names that are empty or blank. Case and inner
// characters are kept. Names not seen before are registered by Create.
ShaderKeywordSet ShaderVariantCollection::KeywordSetFromNames(const std::vector<std::string>& names)
{
    ShaderKeywordSet set;
    for (const std::string& name : names)
    {
        const size_t first = name.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        const size_t last = name.find_last_not_of(" \t");
        // For " FOG_EXP\t" first is 1 and last is 7, so 7 characters are taken and "FOG_EXP" is
        // enabled.
        set.Enable(keywords::Create(name.substr(first, last - first + 1).c_str()));
    }
    return set;
}

void ShaderVariantCollection::WarmupShaders()
{
    // A collection warms up once, and only with shaders and a device.
    if (m_WarmedUp)
        return;
    // Set before the next test, so a call that finds no shaders or no device also counts as done
    // until the collection is edited, cleared or read again.
    m_WarmedUp = true;
    if (m_Shaders.empty() || !IsGfxDevice())
        return;

    // Inside a frame (one is begun when none is open).
    GfxDevice& device = GetGfxDevice();
    bool beganFrame = false;
    if (!BeginWarmupFrame(device, beganFrame))
        return;

    // Draw the zeroed triangle with every listed variant of a valid pass type, under a full-screen
    // orthographic matrix; the matrices and keywords are restored afterwards.
    DynamicVBOChunkHandle chunk;
    if (PrepareWarmupChunk(device, chunk))
    {
        // Lives until the end of this block, so the matrices are put back before the frame is
        // ended.
        DeviceMVPMatricesState matrices(device);
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
        const ShaderKeywordSet savedKeywords = g_SharedPassContext->keywords;
        for (const ShaderMap::value_type& entry : m_Shaders)
        {
            // ID 0 is an empty reference, skipped before it is resolved to an object.
            if (entry.first.GetInstanceID() == 0)
                continue;
            Shader* shader = entry.first;
            // The reference may not resolve, and a shader may have no parsed form, which
            // WarmupVariant dereferences without a check.
            if (shader == nullptr || shader->GetParsedShader() == nullptr)
                continue;
            for (const VariantInfo& variant : entry.second.variants)
                if (IsValidPassType(variant.passType))
                    WarmupVariant(*shader, variant, chunk);
        }
        g_SharedPassContext->keywords = savedKeywords;
    }

    // End the frame this began.
    if (beganFrame)
        device.EndFrame();
}

// Unlike a collection's warm-up, this one keeps no mark and does the whole work on each call. It
// also ignores the LOD limits and light modes.
void WarmupAllShaders()
{
    if (!IsGfxDevice())
        return;
    // Inside a frame (one is begun when none is open).
    GfxDevice& device = GetGfxDevice();
    bool beganFrame = false;
    if (!BeginWarmupFrame(device, beganFrame))
        return;
    // Taken after the frame has begun, so the logged time leaves out the opening of the frame.
    const double start = GetTimeSinceStartup();

    // Draw the zeroed triangle with every keyword combination of each normal pass of every loaded
    // shader (a pass or program shared between shaders only once), then log the counts and the time.
    DynamicVBOChunkHandle chunk;
    if (PrepareWarmupChunk(device, chunk))
    {
        DeviceMVPMatricesState matrices(device);
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
        dynamic_array<Object*> shaders(kMemTempAlloc);
        Object::FindObjectsOfType(ClassTraits_Shader::kClassID, shaders, false);
        // Identity is by pointer: a pass or program reached through a second shader is the same
        // object and is not warmed again.
        std::set<const Lumora::Pass*> visitedPasses;
        std::set<const Lumora::Program*> visitedPrograms;
        int shaderCount = 0, combinationCount = 0;
        for (Object* object : shaders)
        {
            Shader& shader = *static_cast<Shader*>(object);
            const Lumora::IntShader* parsed = shader.GetParsedShader();
            if (parsed == nullptr)
                continue;
            const ShaderKeywordSet savedKeywords = g_SharedPassContext->keywords;
            const std::vector<Lumora::SubShader*>& subShaders = parsed->GetSubShaders();
            for (size_t s = 0; s < subShaders.size(); ++s)
            {
                for (int p = 0; p < subShaders[s]->GetValidPassCount(); ++p)
                {
                    Lumora::Pass* pass = subShaders[s]->GetPass(p);
                    // The type is tested first, so only normal passes enter the visited set.
                    if (pass->GetPassType() != Lumora::Pass::kPassNormal || !visitedPasses.insert(pass).second)
                        continue;
                    const Lumora::Program* vertex = pass->GetState().GetProgram(kShaderVertex);
                    const Lumora::Program* fragment = pass->GetState().GetProgram(kShaderFragment);
                    const Lumora::Program* program = fragment;
                    // The stage with more sub-programs supplies the keyword sets. With 4 for
                    // vertex and 6 for fragment the fragment program is used; it also wins a tie,
                    // and a missing stage leaves the choice to the other.
                    if (vertex != nullptr && (fragment == nullptr || vertex->GetSubProgramCount() > fragment->GetSubProgramCount()))
                        program = vertex;
                    if (program == nullptr)
                    {
                        // A pass without either program counts as one combination, though nothing
                        // is drawn for it.
                        ++combinationCount;
                        continue;
                    }
                    // A different pass with a program already seen is skipped as a whole, so its
                    // combinations are not counted twice.
                    if (!visitedPrograms.insert(program).second)
                        continue;
                    for (int k = 0; k < program->GetSubProgramCount(); ++k)
                    {
                        // Each sub-program is reached through its own keyword set, one draw per
                        // set.
                        WarmupPass(shader, (int)s, *pass, program->GetKeywordSet(k), chunk);
                        ++combinationCount;
                    }
                }
            }
            g_SharedPassContext->keywords = savedKeywords;
            // Counts every shader that has a parsed form, even if all its passes had been visited
            // before.
            ++shaderCount;
        }
        printf_console("Shader warmup: %i shaders %i combinations %.3fs\n", shaderCount, combinationCount,
                       GetTimeSinceStartup() - start);
    }

    // End the frame this began.
    if (beganFrame)
        device.EndFrame();
}

// Builds a collection from code, with no stored data: the object is produced, reset and awakened
// in that order, and then marked with the hide flags. The caller receives a plain pointer.
ShaderVariantCollection* CreateShaderVariantCollection()
{
    ShaderVariantCollection* collection = static_cast<ShaderVariantCollection*>(
        Object::Produce(ClassTraits_ShaderVariantCollection::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    collection->Reset();
    collection->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    collection->SetHideFlags(kHiddenObjectFlags);
    return collection;
}

IMPLEMENT_OBJECT_CLASS(ShaderVariantCollection, ShaderVariantCollection)
IMPLEMENT_OBJECT_SERIALIZE(ShaderVariantCollection)
