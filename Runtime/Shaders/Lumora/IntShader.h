#pragma once

// A parsed shader at run time: sub-shader alternatives, each an ordered list
// of passes, with tags, level of detail, render queue and fallback data.

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Lumora/ParserRecords.h"

class Shader;
class ShaderErrors;
class ShaderPropertySheet;

namespace Lumora
{
class Pass;

/// Light modes of passes, by value.
enum ShaderPassType
{
    kPassAlways = 0,
    kPassVertex = 1,
    kPassVertexLM = 2,
    kPassVertexLMRGBM = 3,
    kPassForwardBase = 4,
    kPassForwardAdd = 5,
    kPassPrePassBase = 6,
    kPassPrePassFinal = 7,
    kPassShadowCaster = 8,
    kPassShadowCollector = 9,
    kPassDeferred = 10,
    kPassMeta = 11,
    kShaderPassTypeCount = 12
};
extern const char* const kShaderPassTypeNames[kShaderPassTypeCount];
/// The render-path slot each light mode serves; 5 for none.
extern const int kPassLightModeToRenderPath[kShaderPassTypeCount];
enum { kRenderPathSlotCount = 5 };

/// Reads "GEOMETRY+1"-style queue texts (any letter case); false leaves queue unchanged.
bool ParseQueueAndOffset(const char* text, int& queue);

class SubShader
{
public:
    SubShader();
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    /// A sub-shader from its parsed form; null when a use pass found nothing.
    static SubShader* CreateFromParsedSubShader(const ParserSubShader& parsed, std::vector<PPtr<Shader> >& dependencies,
                                                bool dependenciesGiven, ShaderErrors& errors, Shader* shader);
    /// A copy sharing the other's passes.
    static SubShader* CreateFromSubShader(const SubShader& other);

    void PostLoad();
    bool IsSubShaderSupported();
    /// Appends (retained) every pass named exactly name.
    void FindNamedPasses(const std::string& name, std::vector<Pass*>& output) const;
    /// Takes over one reference of pass.
    void AddPass(Pass* pass);
    /// Drops the passes whose "LightMode" tag has the value tagID; true when one went.
    bool RemovePassesWithLightMode(int tagID);

    int GetValidPassCount() const { return m_PassCount; }
    Pass* GetPass(int index) const { return m_Passes[(size_t)index]; }
    ParserTagMap& GetTags() { return m_Tags; }
    const ParserTagMap& GetTags() const { return m_Tags; }
    /// The value ID of a tag, or -1.
    int GetTag(int tag) const;
    int GetLOD() const { return m_LOD; }
    void SetLOD(int lod) { m_LOD = lod; }
    uint32_t GetRenderPathMask() const { return m_RenderPathMask; }
    bool GetHasForwardAddPass() const { return m_HasForwardAddPass; }
    bool GetSupportsForwardShadows() const { return m_SupportsForwardShadows; }
    bool GetHasLightingPasses() const { return m_HasLightingPasses; }
    bool GetCanCastShadows() const { return m_CanCastShadows; }
    int GetShadowCasterPass() const { return m_ShadowCasterPass; }
    int GetRenderQueue() const { return m_RenderQueue; }

private:
    void RemovePassAt(int index);

    dynamic_array<Pass*> m_Passes;
    int m_PassCount;
    ParserTagMap m_Tags;
    int m_LOD;
    uint32_t m_RenderPathMask;
    bool m_HasForwardAddPass;
    bool m_SupportsForwardShadows;
    bool m_HasLightingPasses;
    bool m_CanCastShadows;
    int m_ShadowCasterPass;
    int m_RenderQueue;
};

/// The index of the first pass whose "LIGHTMODE" tag names lightMode (any case), or -1.
int FindLightModePass(const SubShader& subShader, int lightMode);

class IntShader
{
public:
    IntShader();
    ~IntShader();
    IntShader(const IntShader&) = delete;
    IntShader& operator=(const IntShader&) = delete;

    /// The runtime shader of a parsed shader (never null).
    static IntShader* CreateFromParsedShader(const ParserShader& parsed, std::vector<PPtr<Shader> >& dependencies,
                                             bool dependenciesGiven, ShaderErrors& errors, Shader* shader);

    void PostLoad();
    void SetMaximumShaderLOD(int lod);
    int GetMaximumShaderLOD() const { return m_MaximumLOD; }
    /// The tag's value ID: of the active sub-shader, or of the first that has it; -1 when absent.
    int GetTag(int tag, bool currentSubShaderOnly) const;
    /// The shader name of the named dependency, or null.
    const char* GetDependency(const std::string& name) const;
    int GetRenderQueue(int subShaderIndex) const;
    int GetRenderQueue() const { return m_RenderQueue; }
    /// A new sheet (under Shader) copied from the default properties.
    ShaderPropertySheet* CreatePropertySheet(MemLabelIdentifier label) const;
    void CreateStateBlocksForKey(uint32_t key, const ShaderPropertySheet* props, const ShaderPropertySheet* globals);
    void ResolveFallback(const ParserShader& parsed, Shader* shader, std::vector<PPtr<Shader> >& dependencies,
                         bool dependenciesGiven, ShaderErrors& errors);
    void RemoveUnsupportedSubShaders();
    /// Drops the passes whose "LightMode" tag has the value tagID, and the
    /// sub-shaders they leave without a pass; true when anything went.
    bool RemovePassesWithLightMode(int tagID);
    void LinkShader(std::vector<PPtr<Shader> >& dependencies, bool dependenciesGiven, ShaderErrors& errors);

    std::vector<SubShader*>& GetSubShaders() { return m_SubShaders; }
    const std::vector<SubShader*>& GetSubShaders() const { return m_SubShaders; }
    int GetRenderPathSubShader(int slot) const { return m_RenderPathSubShader[slot]; }
    int GetActiveSubShaderIndex() const { return m_ActiveSubShader; }
    bool GetIgnoreProjector() const { return m_IgnoreProjector; }
    int GetDisableBatching() const { return m_DisableBatching; }
    bool GetHasLightingPasses() const { return m_HasLightingPasses; }
    const dynamic_array<int>& GetPropsAffectingStateBlocks() const { return m_PropsAffectingState; }
    const ShaderPropertySheet* GetDefaultProperties() const { return m_DefaultProperties; }
    /// Takes over one reference of sheet.
    void SetDefaultProperties(ShaderPropertySheet* sheet);
    const std::string& GetCustomEditorName() const { return m_CustomEditorName; }
    const std::string& GetFallbackName() const { return m_FallbackName; }
    const std::vector<std::pair<std::string, std::string> >& GetDependencies() const { return m_Dependencies; }

private:
    std::vector<SubShader*> m_SubShaders;
    int m_RenderPathSubShader[kRenderPathSlotCount];
    int m_ActiveSubShader;
    int m_RenderQueue;
    int m_MaximumLOD;
    bool m_IgnoreProjector;
    int m_DisableBatching;
    bool m_HasLightingPasses;
    dynamic_array<int> m_PropsAffectingState;
    ShaderPropertySheet* m_DefaultProperties;
    std::string m_CustomEditorName;
    std::string m_FallbackName;
    std::vector<std::pair<std::string, std::string> > m_Dependencies;
};
}
