/*
 * Keeps the variants in two parallel arrays, pointers and keyword sets, and answers keyword
 * lookups by scoring the sets. A lookup tries the match cache, then scores, then drops a variant
 * whose type the device does not run, then compiles on demand; a failure puts keyword sets on the
 * unsupported list, which later scoring skips. Index i must mean the same variant in both arrays,
 * so adds and removals change both. Cached answers are plain pointers, which is why bulk removal
 * empties the cache. Add variants before the first match, because an add leaves cached answers as
 * they are.
 */
#include "Runtime/Shaders/Lumora/Program.h"

#include <climits>
#include <cstring>
#include <sparsehash/dense_hash_map>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/LumoraParserContext.h"

namespace
{
/// The cache's reserved empty key: keywords 0-63 set, 64-127 clear.
ShaderKeywordSet MakeEmptyKey()
{
    ShaderKeywordSet set;
    // dense_hash_map marks free buckets with one key value that must not be inserted or looked up.
    // GetMatchingSubProgram compares against this same pattern to bypass the cache, so both uses
    // have to agree.
    for (int i = 0; i < 64; ++i)
        set.Enable(i);
    return set;
}

int PopCount(uint64_t value)
{
    return __builtin_popcountll(value);
}

bool IsNullRenderer()
{
    return IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererNull;
}

bool Contains(const dynamic_array<ShaderKeywordSet>& list, const ShaderKeywordSet& set)
{
    for (const ShaderKeywordSet& entry : list)
        if (entry == set)
            return true;
    return false;
}
}

namespace Lumora
{
// Maps a requested keyword set to the answer of an earlier match, including null when no variant
// was eligible. The variants are borrowed, not owned.
struct Program::MatchCache
{
    struct KeywordSetHash
    {
        size_t operator()(const ShaderKeywordSet& set) const
        {
            // Both words feed the hash; the shifts and multiplies then carry high bits down into
            // the low ones, which pick the bucket in a power-of-two table.
            uint64_t h = set.GetWord(0) * 0x9E3779B97F4A7C15ull ^ (set.GetWord(1) + 0x632BE59BD9B4E019ull);
            h ^= h >> 29;
            h *= 0xBF58476D1CE4E5B9ull;
            h ^= h >> 32;
            return (size_t)h;
        }
    };
    typedef google::dense_hash_map<ShaderKeywordSet, SubProgram*, KeywordSetHash, std::equal_to<ShaderKeywordSet>,
                                   stl_allocator<std::pair<const ShaderKeywordSet, SubProgram*>, kMemSTL, 16> >
        Map;
    Map map;

    // The empty key has to be set before the first find or insert, so it is done at construction.
    MatchCache() : map(32) { map.set_empty_key(MakeEmptyKey()); }
};

int FindBestMatchingShaderKeywordSet(const ShaderKeywordSet& wanted, const ShaderKeywordSet* candidates,
                                     size_t candidateCount, const ShaderKeywordSet* excluded, size_t excludedCount)
{
    int best = -1;
    int bestScore = INT_MIN;
    for (size_t i = 0; i < candidateCount; ++i)
    {
        const ShaderKeywordSet& candidate = candidates[i];
        bool skip = false;
        for (size_t e = 0; e < excludedCount && !skip; ++e)
            skip = excluded[e] == candidate;
        if (skip)
            continue;
        int matched = 0, extra = 0;
        for (int word = 0; word < 2; ++word)
        {
            matched += PopCount(wanted.GetWord(word) & candidate.GetWord(word));
            extra += PopCount(candidate.GetWord(word) & ~wanted.GetWord(word));
        }
        // One extra keyword costs as much as 16 matches. With A and B wanted, a candidate of A
        // scores 1, an empty one 0, and one of A, B and C scores 2 - 16 = -14, so the unwanted C
        // loses to both.
        const int score = matched - 16 * extra;
        // The strict comparison makes array order part of the result. Starting from INT_MIN lets a
        // negative score win when nothing better is left.
        if (score > bestScore)
        {
            bestScore = score;
            best = (int)i;
        }
    }
    return best;
}

Program::Program(int subProgramCount, ShaderType shaderType)
    : ThreadSharedObject(kMemShader), m_SubPrograms(kMemDynamicArray), m_KeywordSets(kMemDynamicArray),
      m_Cache(ORVEL_NEW(MatchCache, kMemShader)()), m_SourceIndex(-1), m_ShaderType(shaderType),
      m_UnsupportedVariants(kMemDynamicArray), m_Filled(false), m_SupportsShadows(false)
{
    // The count is a capacity hint. A negative one must not reach the cast, where it would become
    // a huge size_t.
    if (subProgramCount > 0)
    {
        m_SubPrograms.reserve((size_t)subProgramCount);
        m_KeywordSets.reserve((size_t)subProgramCount);
    }
}

Program::~Program()
{
    for (SubProgram* sub : m_SubPrograms)
    {
        if (IsGfxDevice())
            GetUncheckedGfxDevice().DestroySubProgram(sub);
        else
            ORVEL_DELETE(sub, kMemShader);
    }
    ORVEL_DELETE(m_Cache, kMemShader);
}

size_t Program::GetCachedMatchCount() const
{
    return m_Cache->map.size();
}

void Program::AddSubProgram(SubProgram* subProgram)
{
    m_Filled = true;
    GpuProgram* gpu = subProgram->GetGpuProgram();
    // A null device program is no reason to drop the variant, since EnsureCompiled can make it
    // later. After this branch the caller's pointer is dead.
    if (gpu != nullptr && !gpu->IsSupported() && !IsNullRenderer())
    {
        MarkVariantAsUnsupported(subProgram->GetKeywords());
        ORVEL_DELETE(subProgram, kMemShader);
        return;
    }
    m_SubPrograms.push_back(subProgram);
    m_KeywordSets.push_back(subProgram->GetKeywords());
}

void Program::MarkVariantAsUnsupported(const ShaderKeywordSet& keywords)
{
    if (!Contains(m_UnsupportedVariants, keywords))
        m_UnsupportedVariants.push_back(keywords);
}

void Program::RemoveVariants(const dynamic_array<ShaderKeywordSet>& keywordSets)
{
    // Cached pointers may refer to variants destroyed below, so the whole cache goes first and
    // refills on later matches.
    m_Cache->map.clear();
    for (size_t i = 0; i < m_SubPrograms.size();)
    {
        if (!Contains(keywordSets, m_KeywordSets[i]))
        {
            ++i;
            continue;
        }
        SubProgram* sub = m_SubPrograms[i];
        if (IsGfxDevice())
            GetUncheckedGfxDevice().DestroySubProgram(sub);
        else
            ORVEL_DELETE(sub, kMemShader);
        // The last entry fills the hole and i stays put, so the moved entry is tested too:
        // removing A from A, B, C gives C, B and tests C next. This changes the order, and with it
        // which variant wins a tie.
        const size_t last = m_SubPrograms.size() - 1;
        m_SubPrograms[i] = m_SubPrograms[last];
        m_KeywordSets[i] = m_KeywordSets[last];
        m_SubPrograms.resize_uninitialized(last);
        m_KeywordSets.resize_uninitialized(last);
    }
}

bool Program::IsSupported(const Shader*) const
{
    return m_Filled && !m_SubPrograms.empty();
}

void Program::ComputeSupportsShadows()
{
    // Starting again from false lets a repeated call turn the flag off after variants have been
    // removed.
    m_SupportsShadows = false;
    for (const ShaderKeywordSet& set : m_KeywordSets)
        if (set.IsEnabled(6) || set.IsEnabled(7) || set.IsEnabled(8))
            m_SupportsShadows = true;
}

// Scores without caching, compiling or removing, so the variant returned may still have no device
// program.
SubProgram* Program::FindBestMatchingSubProgram(const ShaderKeywordSet& keywords) const
{
    const int index = FindBestMatchingShaderKeywordSet(keywords, m_KeywordSets.data(), m_KeywordSets.size(),
                                                       m_UnsupportedVariants.data(), m_UnsupportedVariants.size());
    return index < 0 ? nullptr : m_SubPrograms[index];
}

bool Program::RemoveSubProgramTheDeviceCannotRun(int index)
{
    SubProgram* sub = m_SubPrograms[index];
    // Parsed without a device, a native-shadow variant was kept: on a device
    // without native shadow-map comparison it leaves as the parse leaves it.
    const bool nativeShadowsLacking = IsGfxDevice() && !IsNullRenderer() && !GetGraphicsCaps().hasNativeShadowMap &&
                                      sub->GetKeywords().IsEnabled(kNativeShadowsKeyword);
    // The variant stays if native shadows are no obstacle and it either has a device program
    // already or is of a type the check accepts with 0.
    if (!nativeShadowsLacking &&
        (sub->GetGpuProgram() != nullptr || CheckGpuProgramUsable((ShaderGpuProgramType)sub->GetProgramType()) == 0))
        return false;
    // A shader parsed before the device existed kept the variants of every
    // program type: one this device does not run leaves the candidates, as the
    // parse would have left it out, so that a variant of the same keywords in a
    // type it runs is found instead.
    ORVEL_DELETE(sub, kMemShader);
    // Unlike the swap in RemoveVariants, erase keeps the order of the rest, so ties are still won
    // by the same variant.
    m_SubPrograms.erase(m_SubPrograms.begin() + index);
    m_KeywordSets.erase(m_KeywordSets.begin() + index);
    return true;
}

SubProgram* Program::GetMatchingSubProgram(const Shader* shader, const Pass* pass, const ShaderKeywordSet& keywords,
                                           ShaderKeywordSet& usedKeywords, int& result)
{
    result = kShaderSnippetOK;
    usedKeywords = keywords;
    if (m_SubPrograms.empty() && m_SourceIndex == -1)
        return nullptr;

    // The cache cannot hold its own empty key: that set is always scored.
    const bool cacheable = keywords != MakeEmptyKey();
    if (cacheable)
    {
        MatchCache::Map::const_iterator found = m_Cache->map.find(keywords);
        if (found != m_Cache->map.end())
        {
            // On a hit the caller still gets the chosen variant's own keywords, which may be fewer
            // than it asked for.
            if (found->second != nullptr)
                usedKeywords = found->second->GetKeywords();
            return found->second;
        }
    }

    SubProgram* sub = nullptr;
    const int index = FindBestMatchingShaderKeywordSet(keywords, m_KeywordSets.data(), m_KeywordSets.size(),
                                                       m_UnsupportedVariants.data(), m_UnsupportedVariants.size());
    // The index is stale after a removal, so the match starts over. The recursion ends because
    // each round leaves one variant fewer.
    if (index >= 0 && RemoveSubProgramTheDeviceCannotRun(index))
        return GetMatchingSubProgram(shader, pass, keywords, usedKeywords, result);
    if (index >= 0)
    {
        sub = m_SubPrograms[index];
        usedKeywords = sub->GetKeywords();
        sub->EnsureCompiled();
        GpuProgram* gpu = sub->GetGpuProgram();
        if ((gpu == nullptr || !gpu->IsSupported()) && !IsNullRenderer())
        {
            // Excluding the requested and the chosen set makes the next call score the remaining
            // variants. The early return skips the cache, and sub is not null here, so callers
            // must test result and not the pointer.
            MarkVariantAsUnsupported(keywords);
            MarkVariantAsUnsupported(usedKeywords);
            result = kShaderSnippetUnsupported;
            m_Filled = true;
            return sub;
        }
    }
    // Null is stored as well, so a set with no eligible variant is not scored again.
    if (cacheable)
        m_Cache->map[keywords] = sub;
    return sub;
}

// The name is taken from the global of the last parsed shader, so construct the variant while that
// shader is current. The property name set is kept as a pointer for use at compile time.
SubProgram::SubProgram(int programType, const dynamic_array<uint8_t>& code, PropertyNamesSet* propertyNames)
    : m_Params(ORVEL_NEW(GpuProgramParameters, kMemShader)()), m_OwnsParams(true), m_GpuProgram(nullptr),
      m_ProgramType(programType), m_Code(MemLabel(code.get_memory_label())), m_SourceName(g_LastParsedShaderName),
      m_PropertyNames(propertyNames)
{
    m_Code.assign(code.begin(), code.end());
}

void SubProgram::EnsureCompiled()
{
    // Without a device this does nothing, and a later call can still compile.
    if (m_GpuProgram != nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    CreateGpuProgramOutput output;
    output.propertyNames = m_PropertyNames;
    output.shaderName = m_SourceName.c_str();
    m_GpuProgram = device.CreateGpuProgram((ShaderGpuProgramType)m_ProgramType, m_Code, output);
    if (m_GpuProgram != nullptr)
        device.SetGpuProgramName(m_GpuProgram, m_SourceName.c_str());
    // The values are copied into the existing object, so its address stays the same across
    // compilation.
    if (output.params != nullptr)
        *m_Params = *output.params;
    if (output.channels != nullptr)
        m_Channels = *output.channels;
    if (m_GpuProgram != nullptr)
    {
        // Code and name are released only after success; after a failure they remain for another
        // attempt. Swapping with a temporary gives up the string's storage, which clear() need not
        // do.
        m_Code.clear_dealloc();
        std::string().swap(m_SourceName);
    }
}
}
