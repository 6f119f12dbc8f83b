#pragma once

// The materials one terrain draws its ground with: one per splat pass (four
// layers under one alphamap each) and one drawing the pre-blended base map at
// a distance, built from a template material or from default shader names.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ShaderNames/FastPropertyName.h"

class Shader;
class TerrainData;
namespace Orvel
{
class Material;
}

class SplatMaterials
{
public:
    enum { kMaxPasses = 8 };

    SplatMaterials(const PPtr<TerrainData>& terrainData, const PPtr<Orvel::Material>& templateMaterial,
                   const char** shaderNames, const ColorRGBA32& specular, float shininess);
    ~SplatMaterials();
    SplatMaterials(const SplatMaterials&) = delete;
    SplatMaterials& operator=(const SplatMaterials&) = delete;

    void DestroyMaterials();
    void SetTerrainData(const PPtr<TerrainData>& terrainData);
    void SetTemplateMaterial(const PPtr<Orvel::Material>& templateMaterial, const char** shaderNames);
    void SetSpecular(const ColorRGBA32& specular, float shininess);

    void LoadSplatShaders();
    void UpdateMaterials();
    void UpdateSplatMaterials(Orvel::Material* copyFrom, bool legacy);
    void UpdateBaseMapMaterials(Orvel::Material* copyFrom, bool legacy);

    /// The pass materials in pass order, up to the first empty slot.
    void GetMaterials(dynamic_array<Orvel::Material*>& materials) const;
    Orvel::Material* GetSplatBaseMaterial() const { return m_BaseMapMaterial; }
    Orvel::Material* GetPassMaterial(int pass) const { return m_PassMaterials[pass]; }
    bool HasSpecular() const;
    bool HasMetallic() const;
    bool HasSmoothness() const;

    Shader* GetFirstPassShader() const { return m_FirstPassShader; }
    Shader* GetAddPassShader() const { return m_AddPassShader; }
    Shader* GetBaseMapShader() const { return m_BaseMapShader; }

    /// Interns the property names (at runtime start, else on first use).
    static void InitializePropertyNames(void* = nullptr);
    static void CleanupPropertyNames(void* = nullptr);
    /// "_MainTex": the base-map material's main texture.
    static const Lumora::FastPropertyName& GetMainTexPropertyName();
    static Lumora::FastPropertyName kSLPropMainTex;

private:
    void SetupSplatMaterial(Orvel::Material& material, int pass, TerrainData* terrainData);
    void SetLegacyProperties(Orvel::Material& material);

    PPtr<TerrainData> m_TerrainData;
    PPtr<Orvel::Material> m_TemplateMaterial;
    uint32_t m_TemplateCRC;
    int m_TemplateShader;
    const char* m_ShaderNames[3];
    ColorRGBA32 m_LegacySpecular;
    float m_LegacyShininess;
    Shader* m_BaseMapShader;
    Shader* m_FirstPassShader;
    Shader* m_AddPassShader;
    Orvel::Material* m_PassMaterials[kMaxPasses];
    Orvel::Material* m_BaseMapMaterial;
};

/// True when at least one non-null pass material has the property.
bool ContainsProperty(Orvel::Material* const (&materials)[SplatMaterials::kMaxPasses],
                      const Lumora::FastPropertyName& name);

/// The three default shader names (first pass, add pass, base map) of a
/// terrain material type; values other than 0-3 use those of type 1.
const char** GetDefaultShaderNames(int materialType);
