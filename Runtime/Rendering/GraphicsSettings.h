#pragma once

// The global settings of the render paths (class 30, manager-context slot 6):
// the replaceable shaders of the deferred shading, deferred reflections and
// legacy deferred paths, the shaders every build includes, the shader variant
// collections warmed up at start and the platform's screen-space shadows.

#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

class Shader;
class ShaderVariantCollection;
namespace Orvel
{
class Material;
}

/// One replaceable built-in shader: the shader and its mode.
struct BuiltinShaderSettings
{
    enum BuiltinShaderMode
    {
        kBuiltinShaderModeDisabled = 0,
        kBuiltinShaderModeBuiltin = 1,
        kBuiltinShaderModeCustom = 2
    };

    PPtr<Shader> m_Shader;
    int m_Mode = kBuiltinShaderModeBuiltin;

    /// Makes *material from the shader when the shader's active sub-shader has at
    /// least minPassCount passes (or gives an existing material the shader); logs
    /// an error and leaves *material alone otherwise.
    void CreateMaterialIfNeeded(Orvel::Material** material, int minPassCount) const;

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    /// The mode, then the shader (the reverse of the memory order).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Shader, "m_Shader");
    }
};

struct PlatformShaderSettings
{
    bool useScreenSpaceShadows = false;

    static const char* GetTypeString() { return "PlatformShaderSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(useScreenSpaceShadows, "useScreenSpaceShadows");
        transfer.Align();
    }
};

class GraphicsSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum BuiltinShaderType
    {
        kDeferredShading = 0,
        kDeferredReflections = 1,
        kLegacyDeferredLighting = 2
    };

    GraphicsSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~GraphicsSettings() override;

    /// The render manager lives as long as the graphics settings class.
    static void InitializeClass();
    static void CleanupClass();

    void SmartReset() override;

    /// 1 the deferred reflections, 2 the legacy deferred lighting, anything else deferred shading.
    BuiltinShaderSettings& GetBuiltinShaderSettings(int type);
    const BuiltinShaderSettings& GetBuiltinShaderSettings(int type) const;
    bool IsAlwaysIncludedShader(PPtr<Shader> shader) const;
    /// Warms up each preloaded collection that resolves, in order.
    void WarmupPreloadedShaders();

    std::vector<PPtr<Shader> >& GetAlwaysIncludedShaders() { return m_AlwaysIncludedShaders; }
    std::vector<PPtr<ShaderVariantCollection> >& GetPreloadedShaders() { return m_PreloadedShaders; }
    bool GetUseScreenSpaceShadows() const { return m_ShaderSettings.useScreenSpaceShadows; }
    void SetUseScreenSpaceShadows(bool use) { m_ShaderSettings.useScreenSpaceShadows = use; }

private:
    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_LegacyDeferred;
    std::vector<PPtr<Shader> > m_AlwaysIncludedShaders;
    /// Shader variant collections.
    std::vector<PPtr<ShaderVariantCollection> > m_PreloadedShaders;
    PlatformShaderSettings m_ShaderSettings;
};

GraphicsSettings& GetGraphicsSettings();
GraphicsSettings* GetGraphicsSettingsPtr();
/// Warms up object when it is a shader variant collection.
void WarmupShaderVariantCollection(Object& collection);
