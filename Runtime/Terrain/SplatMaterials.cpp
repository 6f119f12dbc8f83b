/*
 * Builds a terrain's runtime materials and keeps them in step with its template material, its
 * layers and its alphamaps. Changes funnel into UpdateMaterials, which compares the template's
 * checksum and shader with the last ones seen, reloads shaders if they differ, then refreshes the
 * pass materials and after them the base-map material. That order matters, because the base-map
 * step and the property queries look at the pass materials to learn what their shaders offer. The
 * answers go back to the SplatDatabase as its smoothness and metallic requirements. The object
 * owns the materials it creates, but not the shaders, the terrain data or the template.
 */
#include "Runtime/Terrain/SplatMaterials.h"

#include <cstring>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/ShaderKeywordSet.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/TextureFormats/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"

using Orvel::Material;

// Doubles as the flag that the whole set of names is interned: InitializePropertyNames returns at
// once while this one is valid.
Lumora::FastPropertyName SplatMaterials::kSLPropMainTex;

namespace SplatMaterials_Static
{
Lumora::FastPropertyName kSLPropControl;
// In this and the next four arrays the index is a layer slot within a pass, not a layer number.
Lumora::FastPropertyName kSLSplat[4];
Lumora::FastPropertyName kSLSplatNormal[4];
Lumora::FastPropertyName kSLSplatSpecular[4];
Lumora::FastPropertyName kSLSplatMetallic[4];
Lumora::FastPropertyName kSLSplatSmoothness[4];
// The base-map material takes its second texture under one of these two names, chosen in
// UpdateBaseMapMaterials.
Lumora::FastPropertyName kSLPropSpecularTex;
Lumora::FastPropertyName kSLPropMetallicTex;
Lumora::FastPropertyName kSLPropSpecColor;
Lumora::FastPropertyName kSLPropShininess;
}

using namespace SplatMaterials_Static;

namespace
{
// Each table is in the order LoadSplatShaders indexes it: first pass, add pass, base map.
const char* kStandardShaders[3] = {"Nature/Terrain/Standard", "Hidden/TerrainEngine/Splatmap/Standard-AddPass",
                                   "Diffuse"};
const char* kDiffuseShaders[3] = {"Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass",
                                  "Diffuse"};
const char* kSpecularShaders[3] = {"Nature/Terrain/Specular", "Hidden/TerrainEngine/Splatmap/Specular-AddPass",
                                   "Hidden/TerrainEngine/Splatmap/Specular-Base"};
const char* kMissingTerrainShaders =
    "Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics "
    "settings.";
const int kRuntimeMaterialHideFlags = 61;

// The property names are interned once, when the runtime starts.
RegisterRuntimeInitializeAndCleanup s_SplatPropertyNames(&SplatMaterials::InitializePropertyNames,
                                                         &SplatMaterials::CleanupPropertyNames, 0);

// The keyword is created on the first call and cached, so nothing is registered during static
// initialisation.
int TerrainNormalMapKeyword()
{
    static int keyword = keywords::Create("_TERRAIN_NORMAL_MAP");
    return keyword;
}

Shader* FindNamedShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper != nullptr && name != nullptr ? mapper->FindShader(name) : nullptr;
}

// Takes the pointer by reference and nulls it, because a null slot is what tells the update
// methods to create a new material.
void DestroySplatMaterial(Material*& material)
{
    if (material != nullptr)
        DestroySingleObject(material);
    material = nullptr;
}

// Property writes that skip properties the material's shader lacks.
void SetSplatTexture(Material& m, const Lumora::FastPropertyName& name, Texture* texture)
{
    if (m.HasProperty(name.index))
        m.SetTexture(name.index, texture);
}
void SetSplatColor(Material& m, const Lumora::FastPropertyName& name, const ColorRGBAf& color)
{
    if (m.HasProperty(name.index))
        m.SetColor(name.index, color);
}
void SetSplatFloat(Material& m, const Lumora::FastPropertyName& name, float value)
{
    if (m.HasProperty(name.index))
        m.SetFloat(name.index, value);
}

// A layer without a texture counts as having no alpha, so it keeps its own smoothness value in
// SetupSplatMaterial.
bool LayerTextureHasAlpha(Texture2D* texture)
{
    if (texture == nullptr)
        return false;
    int format = (int)texture->GetDataFormat();
    // A format of zero or below is judged as ARGB32, which has alpha.
    if (format <= 0)
        format = kTexFormatARGB32;
    return HasAlphaTextureFormat((TextureFormat)format);
}
}

void SplatMaterials::InitializePropertyNames(void*)
{
    if (kSLPropMainTex.IsValid())
        return;
    kSLPropMainTex.Init("_MainTex");
    kSLPropControl.Init("_Control");
    // Names wait for the name registry by pointer: literals only.
    static const char* const kSplat[4] = {"_Splat0", "_Splat1", "_Splat2", "_Splat3"};
    static const char* const kNormal[4] = {"_Normal0", "_Normal1", "_Normal2", "_Normal3"};
    static const char* const kSpecular[4] = {"_Specular0", "_Specular1", "_Specular2", "_Specular3"};
    static const char* const kMetallic[4] = {"_Metallic0", "_Metallic1", "_Metallic2", "_Metallic3"};
    static const char* const kSmoothness[4] = {"_Smoothness0", "_Smoothness1", "_Smoothness2", "_Smoothness3"};
    for (int j = 0; j < 4; ++j)
    {
        kSLSplat[j].Init(kSplat[j]);
        kSLSplatNormal[j].Init(kNormal[j]);
        kSLSplatSpecular[j].Init(kSpecular[j]);
        kSLSplatMetallic[j].Init(kMetallic[j]);
        kSLSplatSmoothness[j].Init(kSmoothness[j]);
    }
    kSLPropSpecularTex.Init("_SpecularTex");
    kSLPropMetallicTex.Init("_MetallicTex");
    kSLPropSpecColor.Init("_SpecColor");
    kSLPropShininess.Init("_Shininess");
}

// kSLPropMainTex has to be reset with the rest; left valid, it would make InitializePropertyNames
// skip the whole set.
void SplatMaterials::CleanupPropertyNames(void*)
{
    // A later start interns them again in the new registry.
    kSLPropMainTex = kSLPropControl = kSLPropSpecularTex = kSLPropMetallicTex = kSLPropSpecColor = kSLPropShininess =
        Lumora::FastPropertyName();
    for (int j = 0; j < 4; ++j)
        kSLSplat[j] = kSLSplatNormal[j] = kSLSplatSpecular[j] = kSLSplatMetallic[j] = kSLSplatSmoothness[j] =
            Lumora::FastPropertyName();
}

const Lumora::FastPropertyName& SplatMaterials::GetMainTexPropertyName()
{
    InitializePropertyNames();
    return kSLPropMainTex;
}

// Hands out a static table, so callers may keep the pointers; SplatMaterials stores them without
// copying the text.
const char** GetDefaultShaderNames(int materialType)
{
    switch (materialType)
    {
        case 0: return kStandardShaders;
        case 2: return kSpecularShaders;
        default: return kDiffuseShaders;
    }
}

bool ContainsProperty(Material* const (&materials)[SplatMaterials::kMaxPasses], const Lumora::FastPropertyName& name)
{
    for (Material* material : materials)
        if (material != nullptr && material->HasProperty(name.index))
            return true;
    return false;
}

SplatMaterials::SplatMaterials(const PPtr<TerrainData>& terrainData, const PPtr<Material>& templateMaterial,
                               const char** shaderNames, const ColorRGBA32& specular, float shininess)
    : m_TerrainData(terrainData),
      m_TemplateMaterial(templateMaterial),
      m_TemplateCRC(0xFFFFFFFFu),
      m_TemplateShader(0),
      m_LegacySpecular(specular),
      m_LegacyShininess(shininess),
      m_BaseMapShader(nullptr),
      m_FirstPassShader(nullptr),
      m_AddPassShader(nullptr),
      m_BaseMapMaterial(nullptr)
{
    InitializePropertyNames();
    for (int i = 0; i < 3; ++i)
        m_ShaderNames[i] = shaderNames[i];
    // The slots must be null before UpdateMaterials runs, or it would take uninitialised pointers
    // for existing materials.
    for (Material*& material : m_PassMaterials)
        material = nullptr;
    // Without a template, UpdateMaterials sees shader ID 0 on both sides and loads no shaders
    // itself, so they have to be loaded first.
    LoadSplatShaders();
    UpdateMaterials();
}

// Shaders are looked up rather than owned, so their pointers are simply dropped, while the
// materials created here are destroyed.
SplatMaterials::~SplatMaterials()
{
    m_BaseMapShader = m_FirstPassShader = m_AddPassShader = nullptr;
    m_TerrainData = PPtr<TerrainData>();
    DestroyMaterials();
}

void SplatMaterials::DestroyMaterials()
{
    for (Material*& material : m_PassMaterials)
        DestroySplatMaterial(material);
    DestroySplatMaterial(m_BaseMapMaterial);
    // Forgetting the checksum makes the next UpdateMaterials treat the template as changed, so
    // that recreated materials get its properties copied in again.
    m_TemplateCRC = 0xFFFFFFFFu;
}

// Keeps the materials and refills them from the new data; UpdateSplatMaterials then adds or drops
// passes to match its alphamap count.
void SplatMaterials::SetTerrainData(const PPtr<TerrainData>& terrainData)
{
    if (terrainData == m_TerrainData)
        return;
    m_TerrainData = terrainData;
    UpdateMaterials();
}

void SplatMaterials::SetTemplateMaterial(const PPtr<Material>& templateMaterial, const char** shaderNames)
{
    bool namesDiffer = false;
    // Names are compared as pointers, not as text. This works for the static tables of
    // GetDefaultShaderNames, where the same type yields the same pointers. Two types may share a
    // table, and switching between them then counts as no change.
    for (int i = 0; i < 3; ++i)
        namesDiffer = namesDiffer || m_ShaderNames[i] != shaderNames[i];
    if (templateMaterial == m_TemplateMaterial && !namesDiffer)
        return;
    m_TemplateMaterial = templateMaterial;
    for (int i = 0; i < 3; ++i)
        m_ShaderNames[i] = shaderNames[i];
    // Updates reuse a slot that is not null, so materials made with the old shaders must go before
    // the new shaders can take effect.
    DestroyMaterials();
    m_TemplateCRC = 0xFFFFFFFFu;
    m_TemplateShader = 0;
    LoadSplatShaders();
    UpdateMaterials();
}

// Unchanged values return early, because an update computes the template's checksum and rewrites
// the materials. The values reach the materials just while there is no template.
void SplatMaterials::SetSpecular(const ColorRGBA32& specular, float shininess)
{
    if (std::memcmp(&specular, &m_LegacySpecular, sizeof(ColorRGBA32)) == 0 && shininess == m_LegacyShininess)
        return;
    m_LegacySpecular = specular;
    m_LegacyShininess = shininess;
    UpdateMaterials();
}

// Each shader is sought in steps. The first pass comes from the template, else from name 0; the
// other two come from the first-pass shader's declared dependencies, else from names 1 and 2.
// Whatever is still missing becomes "Diffuse".
void SplatMaterials::LoadSplatShaders()
{
    Material* templateMaterial = m_TemplateMaterial;
    Shader* first = nullptr;
    if (templateMaterial != nullptr)
    {
        Shader* shader = templateMaterial->GetShaderPPtr();
        first = shader;
    }
    if (first == nullptr)
        first = FindNamedShader(m_ShaderNames[0]);
    Shader* addPass = nullptr;
    Shader* baseMap = nullptr;
    if (first != nullptr)
    {
        addPass = first->GetDependency("AddPassShader");
        baseMap = first->GetDependency("BaseMapShader");
    }
    if (addPass == nullptr)
        addPass = FindNamedShader(m_ShaderNames[1]);
    if (baseMap == nullptr)
        baseMap = FindNamedShader(m_ShaderNames[2]);

    // Dependencies were queried above, so a first pass that falls back here does not supply the
    // other two shaders. However many slots need the fallback, one error is logged.
    bool neededFallback = false;
    Shader** slots[3] = {&baseMap, &first, &addPass};
    for (Shader** slot : slots)
        if (*slot == nullptr)
        {
            *slot = FindNamedShader("Diffuse");
            neededFallback = true;
        }
    if (neededFallback)
        ErrorString(kMissingTerrainShaders);
    m_FirstPassShader = first;
    m_AddPassShader = addPass;
    m_BaseMapShader = baseMap;
}

// Safe to call repeatedly: with an unchanged template it copies nothing from it and just rewrites
// the terrain's own values. With no template, both checksum and shader ID are 0.
void SplatMaterials::UpdateMaterials()
{
    Material* templateMaterial = m_TemplateMaterial;
    uint32_t crc = 0;
    int shaderID = 0;
    if (templateMaterial != nullptr)
    {
        crc = templateMaterial->ComputeCRC();
        shaderID = templateMaterial->GetShaderPPtr().GetInstanceID();
    }
    bool changed = crc != m_TemplateCRC;
    if (shaderID != m_TemplateShader)
    {
        // A material keeps the shader it was created with, so a template with another shader means
        // starting over.
        DestroyMaterials();
        LoadSplatShaders();
        changed = true;
    }
    // A null copyFrom tells the two update steps to keep the properties from the last copy.
    Material* copyFrom = changed ? templateMaterial : nullptr;
    const bool legacy = templateMaterial == nullptr;
    // Pass materials come first: the base-map step and the queries below inspect them for
    // properties, and would see stale or empty slots otherwise.
    UpdateSplatMaterials(copyFrom, legacy);
    UpdateBaseMapMaterials(copyFrom, legacy);
    if (TerrainData* terrainData = m_TerrainData)
    {
        terrainData->GetSplatDatabase().SetMaterialRequiresSmoothness(HasSmoothness());
        terrainData->GetSplatDatabase().SetMaterialRequiresMetallic(HasMetallic());
    }
    // Stored last, since DestroyMaterials above may have reset the checksum.
    m_TemplateCRC = crc;
    m_TemplateShader = shaderID;
}

void SplatMaterials::UpdateSplatMaterials(Material* copyFrom, bool legacy)
{
    TerrainData* terrainData = m_TerrainData;
    int passCount = 1;
    // One pass is kept even without alphamaps. With three alphamaps, slots 0 to 2 are filled and
    // slots 3 to 7 are destroyed.
    if (terrainData != nullptr)
        passCount = std::max(1, terrainData->GetSplatDatabase().GetAlphaTextureCount());
    for (int i = 0; i < kMaxPasses; ++i)
    {
        Material*& material = m_PassMaterials[i];
        if (i >= passCount)
        {
            DestroySplatMaterial(material);
            continue;
        }
        if (material == nullptr)
        {
            Shader* shader = i == 0 ? m_FirstPassShader : m_AddPassShader;
            // Without even the fallback shader the slot stays empty.
            if (shader == nullptr)
                continue;
            material = Material::CreateMaterial(shader, kRuntimeMaterialHideFlags);
            // Raising the queue by the pass index makes later passes draw after earlier ones: if
            // the shader's queue is 2000, pass 3 gets 2003.
            material->SetCustomRenderQueue(material->GetActualRenderQueue() + i);
        }
        if (copyFrom != nullptr)
        {
            // The queue holds the pass order set at creation, so it is put back after the copy in
            // case the template brings its own.
            const int queue = material->GetCustomRenderQueue();
            material->CopyPropertiesFromMaterial(*copyFrom);
            material->SetCustomRenderQueue(queue);
        }
        SetupSplatMaterial(*material, i, terrainData);
        if (legacy)
            SetLegacyProperties(*material);
    }
}

void SplatMaterials::SetupSplatMaterial(Material& material, int pass, TerrainData* terrainData)
{
    // With no terrain data the texture slots are emptied, so the material holds on to no texture
    // of the previous terrain. Colours, floats and keywords stay as they were.
    if (terrainData == nullptr)
    {
        SetSplatTexture(material, kSLPropMainTex, nullptr);
        SetSplatTexture(material, kSLPropControl, nullptr);
        for (int j = 0; j < 4; ++j)
        {
            SetSplatTexture(material, kSLSplat[j], nullptr);
            SetSplatTexture(material, kSLSplatNormal[j], nullptr);
        }
        return;
    }
    SplatDatabase& splats = terrainData->GetSplatDatabase();
    const Vector3f size = terrainData->GetHeightmap().GetSize();
    const std::vector<SplatPrototype>& layers = splats.GetSplatPrototypes();
    const int layerCount = (int)layers.size();
    SetSplatTexture(material, kSLPropMainTex, splats.GetBasemap());
    // The check is needed because pass 0 is set up even when the database has no alphamap at all.
    SetSplatTexture(material, kSLPropControl,
                    pass < splats.GetAlphaTextureCount() ? splats.GetAlphaTexture(pass) : nullptr);

    ShaderKeywordSet keywordSet = material.GetShaderKeywordSet();
    const int normalKeyword = TerrainNormalMapKeyword();
    // Starting from the material's own set keeps its other keywords. This one is switched off
    // first, so that removing a pass's last normal map also removes the keyword; one normal map
    // among the four layers turns it on for the pass.
    keywordSet.Disable(normalKeyword);
    for (int j = 0; j < 4; ++j)
    {
        // Pass 1, slot 2 is layer 6. With six layers, pass 1 fills slots 0 and 1 and clears slots
        // 2 and 3 below.
        const int l = 4 * pass + j;
        if (l >= layerCount)
        {
            SetSplatTexture(material, kSLSplat[j], nullptr);
            SetSplatTexture(material, kSLSplatNormal[j], nullptr);
            SetSplatColor(material, kSLSplatSpecular[j], ColorRGBAf(0, 0, 0, 0));
            SetSplatFloat(material, kSLSplatMetallic[j], 0.0f);
            continue;
        }
        const SplatPrototype& p = layers[(size_t)l];
        Texture2D* texture = p.texture;
        SetSplatTexture(material, kSLSplat[j], texture);
        if (material.HasProperty(kSLSplat[j].index))
        {
            // The terrain's texture coordinates run 0 to 1 over its full size, so the scale is the
            // number of repeats: 600 units with 15-unit tiles give 40. The offset reduces to
            // tileOffset / tileSize, so 3 units become 3 / 600 * 40 = 0.2 of a tile.
            const Vector2f scale(size.x / p.tileSize.x, size.z / p.tileSize.y);
            const Vector2f offset(p.tileOffset.x / size.x * scale.x, p.tileOffset.y / size.z * scale.y);
            material.SetTextureScaleAndOffset(kSLSplat[j].index, scale, offset);
        }
        Texture2D* normalMap = p.normalMap;
        SetSplatTexture(material, kSLSplatNormal[j], normalMap);
        if (normalMap != nullptr)
            keywordSet.Enable(normalKeyword);
        // specularMetallic packs two things: x, y and z are the specular colour and w is the
        // metallic value.
        SetSplatColor(material, kSLSplatSpecular[j],
                      ColorRGBAf(p.specularMetallic.x, p.specularMetallic.y, p.specularMetallic.z, 0.0f));
        SetSplatFloat(material, kSLSplatMetallic[j], p.specularMetallic.w);
        // A texture with an alpha channel gets 1 here, whatever smoothness the layer itself
        // stores.
        SetSplatFloat(material, kSLSplatSmoothness[j], LayerTextureHasAlpha(texture) ? 1.0f : p.smoothness);
    }
    material.SetShaderKeywords(keywordSet);
}

void SplatMaterials::SetLegacyProperties(Material& material)
{
    // Bytes become fractions of 255, so a channel of 127 is written as about 0.498.
    SetSplatColor(material, kSLPropSpecColor,
                  ColorRGBAf(m_LegacySpecular.r / 255.0f, m_LegacySpecular.g / 255.0f, m_LegacySpecular.b / 255.0f,
                             m_LegacySpecular.a / 255.0f));
    SetSplatFloat(material, kSLPropShininess, m_LegacyShininess);
}

void SplatMaterials::UpdateBaseMapMaterials(Material* copyFrom, bool legacy)
{
    TerrainData* terrainData = m_TerrainData;
    // A base map cannot be drawn without data or shader, so an existing material is destroyed
    // rather than left showing old textures.
    if (terrainData == nullptr || m_BaseMapShader == nullptr)
    {
        DestroySplatMaterial(m_BaseMapMaterial);
        return;
    }
    if (m_BaseMapMaterial == nullptr)
        m_BaseMapMaterial = Material::CreateMaterial(m_BaseMapShader, kRuntimeMaterialHideFlags);
    Material& material = *m_BaseMapMaterial;
    // Slot 0 of the pass shaders decides: if one has "_Metallic0" the blended map is bound as
    // metallic, else as specular.
    const Lumora::FastPropertyName& mapProperty =
        ContainsProperty(m_PassMaterials, kSLSplatMetallic[0]) ? kSLPropMetallicTex : kSLPropSpecularTex;
    if (copyFrom != nullptr)
    {
        material.CopyPropertiesFromMaterial(*copyFrom);
        OrvelPropertySheet::TexEnvMap& saved = material.GetSavedProperties().m_TexEnvs;
        // The copy takes over the template's saved properties, so entries for the two textures
        // bound below are added to them.
        saved.insert(std::make_pair(kSLPropMainTex, OrvelPropertySheet::OrvelTexEnv()));
        saved.insert(std::make_pair(mapProperty, OrvelPropertySheet::OrvelTexEnv()));
    }
    SplatDatabase& splats = terrainData->GetSplatDatabase();
    SetSplatTexture(material, kSLPropMainTex, splats.GetBasemap());
    SetSplatTexture(material, mapProperty, splats.GetSpecularMetallicMap());
    if (legacy)
        SetLegacyProperties(material);
}

// Appends without clearing the array, so the caller decides whether it starts empty.
void SplatMaterials::GetMaterials(dynamic_array<Material*>& materials) const
{
    for (Material* material : m_PassMaterials)
    {
        if (material == nullptr)
            break;
        materials.push_back(material);
    }
}

// Slot 0 stands for all four, so a shader has to declare "_Specular0" to be recognised; the next
// two queries work the same way.
bool SplatMaterials::HasSpecular() const
{
    return ContainsProperty(m_PassMaterials, kSLSplatSpecular[0]);
}

bool SplatMaterials::HasMetallic() const
{
    return ContainsProperty(m_PassMaterials, kSLSplatMetallic[0]);
}

bool SplatMaterials::HasSmoothness() const
{
    return ContainsProperty(m_PassMaterials, kSLSplatSmoothness[0]);
}
