#pragma once

// The shader asset (class 48): the Lumora text, the compressed blob of compiled
// sub-programs and the shaders its text refers to. At load the text is parsed
// into the runtime form; a shader that cannot be used shares the parsed form of
// the built-in error shader. Also: the error and clear shaders, the level of
// detail, the queries render loops make and the failure hand-over.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/PPtr.h"

namespace Lumora
{
class IntShader;
class Pass;
}
class ShaderPropertySheet;
class ChannelAssigns;

class Shader : public TextAsset
{
    DECLARE_OBJECT_CLASS(Shader, TextAsset)
    DECLARE_OBJECT_SERIALIZE()
public:
    Shader(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Shader() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    /// The name declared in the text (not the object's name).
    const char* GetName() const override { return m_ParsedName.c_str(); }
    using TextAsset::SetScript;
    /// Stores the text, parses it and selects; false when the shader ends on the error form.
    bool SetScript(const OrvelStr& text) override;
    const std::string& GetScriptClassName() const override;

    /// Parses m_Script into the runtime form (the error form when it cannot be used).
    void Parse();
    /// Sub-shader selection and the cached shadow-caster pass.
    void PostLoad();
    /// Parse and PostLoad when parsing is pending.
    void ParseAndPostLoad();
    /// Clears the default-shader global when it is this shader.
    void ThreadedCleanup();
    bool NeedsParsing() const { return m_NeedsParsing; }

    /// The byte range of entry index of the decompressed blob; false when the
    /// blob has no such entry (or its table or entry lies outside the blob).
    bool GetBlobData(int index, const uint8_t** data, size_t* size) const;
    dynamic_array<uint8_t, 4>& GetSubProgramBlob() { return m_SubProgramBlob; }
    /// The blob from its stored, LZ4-compressed form. A failed decompression,
    /// fewer bytes than decompressedSize or a size no LZ4 block of that length
    /// can produce leave the blob empty. An empty input keeps the blob.
    void DecompressSubProgramBlob(const uint8_t* compressed, size_t compressedSize, uint32_t decompressedSize);

    std::vector<PPtr<Shader> >& GetDependencies() { return m_Dependencies; }
    bool GetShaderIsBaked() const { return m_ShaderIsBaked; }
    void SetShaderIsBaked(bool baked) { m_ShaderIsBaked = baked; }
    /// The shader a named dependency of the text names, or null.
    Shader* GetDependency(const std::string& name);
    /// A new sheet with the parsed shader's default values (the caller owns it).
    ShaderPropertySheet* CreatePropertySheet(MemLabelIdentifier label) const;

    Lumora::IntShader* GetParsedShader() const { return m_ParsedShader; }
    /// Takes ownership of the runtime shader (null allowed); the shared error
    /// form is never destroyed through it. The shadow-caster pass is found again.
    void SetParsedShader(Lumora::IntShader* shader);
    Lumora::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    /// Whether the shader has its own parsed form (not the error form).
    bool IsSupported() const;

    /// The error shader, loaded from the built-in resources on first use; null when missing.
    static Shader* GetDefault();
    static void LoadDefaultShaders();
    /// The built-in screen-clear shader, loaded on first use; null when missing.
    static Shader* GetScreenClearShader();
    /// Makes shader the error shader; its parsed shader becomes the shared error form.
    static void SetDefault(Shader* shader);
    static Lumora::IntShader* GetDefaultLumoraShader();
    /// Destroys the shared error form (the error shader forgets it).
    static void DeleteDefaultLumoraShader();

    static void SetGlobalMaximumShaderLOD(int lod);
    /// Shaders parsed before the device existed (under the null renderer) kept
    /// what a device may lack, the "Deferred" passes and the native-shadow
    /// variants: once it exists its capabilities decide, as a parse on it would
    /// have (the passes here; the variants leave when first matched). Run when
    /// the engine's graphics are initialised.
    static void ApplyDeviceCapabilities();
    static int GetGlobalMaximumShaderLOD();
    void SetMaximumShaderLOD(int lod);
    int GetMaximumShaderLOD() const;
    int GetActiveSubShaderIndex() const;
    /// The first sub-shader whose tag has that value, or -1.
    int GetSubShaderWithTagValue(int tagID, int valueID) const;
    /// The shadow-caster pass of a sub-shader (null when it casts none).
    Lumora::Pass* GetShadowCasterPassToUse(int subShaderIndex, int& passIndex) const;

    static void MarkShaderHasErrors(Shader* shader);
    static void MarkShaderStateNotSupported(Shader* shader);
    /// Trims shaders with unsupported states and puts shaders with errors on the error form.
    static void HandleShadersWithErrors();
    /// The instance IDs listed so far (each mark appends).
    static std::vector<int>& GetShadersWithErrors();
    static std::vector<int>& GetShadersWithUnsupportedState();
    /// The shader of an instance ID (loaded when needed), or null.
    static Shader* FindShader(int instanceID);

private:
    /// Forgets the script-selected channel assignments when this shader is the selected one.
    void ForgetScriptSelection();

    Lumora::IntShader* m_ParsedShader;
    Lumora::Pass* m_ShadowCasterPass;
    int m_ShadowCasterPassIndex;
    std::string m_ParsedName;
    dynamic_array<uint8_t, 4> m_SubProgramBlob;
    std::vector<PPtr<Shader> > m_Dependencies;
    bool m_ShaderIsBaked;
    bool m_NeedsParsing;
    bool m_ParsedWithoutDevice; ///< parsed under the null renderer, before the device's capabilities were known
};

/// A text asset holding a program text (class 109).
class CGProgram : public TextAsset
{
    DECLARE_OBJECT_CLASS(CGProgram, TextAsset)
public:
    CGProgram(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CGProgram() override;

    const std::string& GetScriptClassName() const override { return m_ProgramName; }
    /// Stores the text; its name is the last path component of the text.
    void SetCGProgram(const std::string& text);
    const std::string& GetProgramText() const { return m_ProgramText; }

private:
    std::string m_ProgramText;
    std::string m_ProgramName;
};

/// Destroys the shared error form and ends the Lumora runtime.
void CleanupShaders();
/// Whether the shader's draws may not be batched at this LOD fade.
bool ShaderDisablesBatching(const Shader* shader, float lodFade);
/// The first shadow-caster pass of any sub-shader (its index in passIndex), or null.
Lumora::Pass* FindLightModePass(Lumora::IntShader* shader, int lightMode, int& passIndex);

/// The shader selected by the immediate-mode graphics bindings' last SetPass
/// (its instance ID) and that selection's channel assignments.
extern int s_ScriptingCurrentShader;
extern const ChannelAssigns* s_ScriptingCurrentChannels;

/// The shader of that name (old names translated) or null. For a baked
/// shader only the shaders of the dependency list are searched; otherwise the
/// table of shaders by name is asked and a found shader joins the list once.
/// The name of the shader being parsed is kept.
Shader* FindLumoraShader(const std::string& name, std::vector<PPtr<Shader> >& dependencies, bool baked);
