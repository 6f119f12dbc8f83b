#pragma once

// The shader asset as far as the shader runtime needs it: its parsed runtime
// shader, its blob of compiled programs, its name and identity, the default
// (error) shader and the failure marks. The full asset (class 48, its
// serialized form, loading and selection) replaces this form.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"

namespace Lumora
{
class IntShader;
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

    /// The byte range of entry index of the decompressed blob; false when the
    /// blob has no such entry (or its table or entry lies outside the blob).
    bool GetBlobData(int index, const uint8_t** data, size_t* size) const;
    dynamic_array<uint8_t, 4>& GetSubProgramBlob() { return m_SubProgramBlob; }

    Lumora::IntShader* GetParsedShader() const { return m_ParsedShader; }
    /// Takes ownership of the runtime shader (null allowed).
    void SetParsedShader(Lumora::IntShader* shader);

    /// The default (error) shader; null until one is set.
    static Shader* GetDefault();
    static void SetDefault(Shader* shader);
    static void MarkShaderHasErrors(Shader* shader);
    static void MarkShaderStateNotSupported(Shader* shader);
    /// The shaders marked so far (each once), for the frame's error handling.
    static std::vector<Shader*>& GetShadersWithErrors();
    static std::vector<Shader*>& GetShadersWithUnsupportedState();

private:
    std::string m_Name;
    int m_InstanceID;
    bool m_Persistent;
    dynamic_array<uint8_t, 4> m_SubProgramBlob;
    Lumora::IntShader* m_ParsedShader;
};

/// The shader of that name or null. With dependenciesGiven set only the
/// shaders of the dependency list are searched; otherwise the registry of
/// shaders by name is asked and a found shader joins the list.
Shader* FindLumoraShader(const std::string& name, std::vector<PPtr<Shader> >& dependencies, bool dependenciesGiven);
/// Registers a shader under a name in the registry of shaders by name (null removes it).
void RegisterShaderForLookup(const std::string& name, Shader* shader);
void ClearShaderLookup();
