#pragma once

// The shader asset as far as the shader runtime needs it: its parsed runtime
// shader, its blob of compiled programs, its name and identity; the error
// shader, the level of detail, the queries render loops make and the failure
// hand-over. Its object side (class 48, the serialized form, loading) is still
// a stand-in: shaders register themselves in a list of live shaders instead of
// the object registry.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"

namespace Lumora
{
class IntShader;
class Pass;
}

class Shader
{
public:
    Shader();
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    const char* GetName() const { return m_Name.c_str(); }
    void SetName(const char* name) { m_Name = name; }
    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    /// Loaded from or saved to an asset file (the persistent object flag).
    bool IsPersistent() const { return m_Persistent; }
    void SetPersistent(bool persistent) { m_Persistent = persistent; }
    unsigned GetHideFlags() const { return m_HideFlags; }
    void SetHideFlags(unsigned flags) { m_HideFlags = flags; }

    /// The byte range of entry index of the decompressed blob; false when the
    /// blob has no such entry (or its table or entry lies outside the blob).
    bool GetBlobData(int index, const uint8_t** data, size_t* size) const;
    dynamic_array<uint8_t, 4>& GetSubProgramBlob() { return m_SubProgramBlob; }
    /// The blob from its stored, LZ4-compressed form. A failed decompression,
    /// fewer bytes than decompressedSize or a size no LZ4 block of that length
    /// can produce leave the blob empty.
    void DecompressSubProgramBlob(const uint8_t* compressed, size_t compressedSize, uint32_t decompressedSize);

    Lumora::IntShader* GetParsedShader() const { return m_ParsedShader; }
    /// Takes ownership of the runtime shader (null allowed); the shared error
    /// form is never destroyed through it. The shadow-caster pass is found again.
    void SetParsedShader(Lumora::IntShader* shader);
    /// Whether the shader has its own parsed form (not the error form).
    bool IsSupported() const;

    /// The default (error) shader; null until one is set.
    static Shader* GetDefault();
    /// Makes shader the error shader; its parsed shader becomes the shared error form.
    static void SetDefault(Shader* shader);
    static Lumora::IntShader* GetDefaultLumoraShader();
    /// Destroys the shared error form (the error shader forgets it).
    static void DeleteDefaultLumoraShader();

    static void SetGlobalMaximumShaderLOD(int lod);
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
    /// The live shader of an instance ID, or null.
    static Shader* FindShader(int instanceID);

private:
    std::string m_Name;
    int m_InstanceID;
    bool m_Persistent;
    unsigned m_HideFlags;
    dynamic_array<uint8_t, 4> m_SubProgramBlob;
    Lumora::IntShader* m_ParsedShader;
    Lumora::Pass* m_ShadowCasterPass;
    int m_ShadowCasterPassIndex;
};

/// Whether the shader's draws may not be batched at this LOD fade.
bool ShaderDisablesBatching(const Shader* shader, float lodFade);
/// The first shadow-caster pass of any sub-shader (its index in passIndex), or null.
Lumora::Pass* FindLightModePass(Lumora::IntShader* shader, int lightMode, int& passIndex);
/// Called after the hand-over so that no material replays a destroyed pass; null until materials exist.
extern void (*g_ResetAllMaterialsCachedPasses)();

/// The shader of that name (old names translated) or null. For a baked
/// shader only the shaders of the dependency list are searched; otherwise the
/// table of shaders by name is asked and a found shader joins the list once.
/// The name of the shader being parsed is kept.
Shader* FindLumoraShader(const std::string& name, std::vector<PPtr<Shader> >& dependencies, bool baked);
