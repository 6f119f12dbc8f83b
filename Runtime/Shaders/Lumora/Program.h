#pragma once

// The keyword variants of one shader stage of one pass. At draw time the
// wanted keyword set is matched against the variants by a fixed score; the
// chosen variant's device program is made on first use and the answer is
// cached per keyword set. Variants the device cannot run are remembered as
// unsupported so that matching picks another one.

#include <cstddef>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/ShaderNames/ShaderKeywordSet.h"

class Shader;

namespace Lumora
{
/// The keyword of the native-shadow variants ("SHADOWS_NATIVE", the twelfth
/// built-in keyword), which a device without native shadow-map comparison
/// cannot run.
constexpr int kNativeShadowsKeyword = 11;
class Pass;
struct ParserProgram;
struct ParserSubProgram;

/// The result of GetMatchingSubProgram.
enum ShaderSnippetResult
{
    kShaderSnippetOK = 0,
    kShaderSnippetUnsupported = 2
};

/// Index of the candidate whose score (matched - 16 x extra keywords) is the
/// highest, the earlier on a tie; candidates equal to one in excluded are
/// skipped. -1 when there is none.
int FindBestMatchingShaderKeywordSet(const ShaderKeywordSet& wanted, const ShaderKeywordSet* candidates,
                                     size_t candidateCount, const ShaderKeywordSet* excluded, size_t excludedCount);

class Program : public ThreadSharedObject
{
public:
    Program(int subProgramCount, ShaderType shaderType);

    /// A program for stage from the parsed variants; the first parsed variant
    /// is compiled at once.
    static Program* CreateFromParsedProgram(const ParserProgram& parsed, ShaderType stage, int gpuProgramID,
                                            PropertyNamesSet* propertyNames, Shader* shader);

    /// Takes ownership of the variant (or drops it when its program is known unsupported).
    void AddSubProgram(SubProgram* subProgram);
    void MarkVariantAsUnsupported(const ShaderKeywordSet& keywords);
    /// Removes (through the device) every variant whose keywords are in the list.
    void RemoveVariants(const dynamic_array<ShaderKeywordSet>& keywordSets);
    bool IsSupported(const Shader* shader) const;
    void ComputeSupportsShadows();
    SubProgram* FindBestMatchingSubProgram(const ShaderKeywordSet& keywords) const;
    /// The variant to use for keywords; result 2 when the one chosen cannot run
    /// (it is then excluded from later matches and not cached).
    SubProgram* GetMatchingSubProgram(const Shader* shader, const Pass* pass, const ShaderKeywordSet& keywords,
                                      ShaderKeywordSet& usedKeywords, int& result);

    /// Destroys and removes variant index when the device does not run its
    /// program type (it has no device program); false when it stays.
    bool RemoveSubProgramTheDeviceCannotRun(int index);
    int GetSubProgramCount() const { return (int)m_SubPrograms.size(); }
    SubProgram* GetSubProgram(int index) const { return m_SubPrograms[index]; }
    const ShaderKeywordSet& GetKeywordSet(int index) const { return m_KeywordSets[index]; }
    const dynamic_array<ShaderKeywordSet>& GetUnsupportedVariants() const { return m_UnsupportedVariants; }
    int GetSourceIndex() const { return m_SourceIndex; }
    void SetSourceIndex(int index) { m_SourceIndex = index; }
    ShaderType GetShaderType() const { return m_ShaderType; }
    bool GetSupportsShadows() const { return m_SupportsShadows; }
    /// Entries in the match cache (for checks).
    size_t GetCachedMatchCount() const;

protected:
    ~Program() override;

private:
    struct MatchCache;

    dynamic_array<SubProgram*> m_SubPrograms;
    dynamic_array<ShaderKeywordSet> m_KeywordSets;
    MatchCache* m_Cache;
    int m_SourceIndex;
    ShaderType m_ShaderType;
    dynamic_array<ShaderKeywordSet> m_UnsupportedVariants;
    bool m_Filled;
    bool m_SupportsShadows;
};
}
