/*
 * Keeps a material in two halves: the saved property values, keyword text and tags, and a
 * reference-counted runtime block with the built property sheet, keyword set and hashes. Setters
 * write both halves and raise dirty flags; the next pass setup or acquisition does the deferred
 * work, so a run of changes costs one update. The runtime block is copied before a write whenever
 * someone else holds it. Setting a pass looks up a display list by pass and keyword set, and
 * otherwise applies the pass and tries to record one. Global counters and a list of materials with
 * recordings let a shader reload throw those recordings away.
 */
#include "Runtime/Shaders/Material.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/threaded/ThreadedObjects.h"
#include "Runtime/Objects/GarbageCollector.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/OrvelPropertySheetTransfer.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/LowerResBlitTexture.h"
#include "Runtime/Textures/Texture.h"

namespace
{
/// The screen's blit objects are internal: hidden, not saved, not unloaded.
const int kBlitObjectHideFlags = 61;

// Makes the texture by hand in the order other objects are made here: allocate, assign the
// instance ID, reset, awaken, and then hide.
LowerResBlitTexture* CreateScreenBlitTexture()
{
    LowerResBlitTexture* texture =
        new (kMemBaseObject, 16, __FILE__, __LINE__) LowerResBlitTexture(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->SetHideFlags(kBlitObjectHideFlags);
    return texture;
}

// The caller keeps the material through the reference. The texture is bound only when the material
// is made, so later calls must pass the same texture; size and texel size are refreshed on each
// call.
const ChannelAssigns* SetScreenBlitMaterial(LowerResBlitTexture& texture, int width, int height,
                                            Orvel::Material*& material)
{
    texture.SetSize(width, height);
    texture.SetTexelSize(1.0f / (float)width, 1.0f / (float)height);
    if (material == nullptr)
    {
        Object* resource = GetBuiltinResourceManager().GetResource(ClassTraits_Shader::kClassID, "Internal-BlitCopy.shader");
        // The class is checked before the cast. If the resource is missing or of another class the
        // shader is null, which CreateMaterial accepts, and the pass then comes from the default
        // shader.
        Shader* shader = resource != nullptr && resource->IsDerivedFrom(ClassTraits_Shader::kClassID)
                             ? static_cast<Shader*>(resource)
                             : nullptr;
        material = Orvel::Material::CreateMaterial(shader, kBlitObjectHideFlags);
        material->SetTexture(Lumora::GetFastPropertyIndexByName("_MainTex"), &texture);
    }
    // The last argument keeps this draw out of the pass cache, so no display list is recorded for
    // the blit.
    return material->SetPassSlow(0, *g_SharedPassContext, 0, false);
}

// The screen makes its blit texture and material through these; installed before main.
const bool s_ScreenBlitInstalled = (SetScreenBlitHooks({&CreateScreenBlitTexture, &SetScreenBlitMaterial}), true);
}

namespace
{
typedef ListNode<Orvel::Material> MaterialNode;
typedef List<MaterialNode> MaterialList;

// Counts the global resets. A material compares it with its own copy to learn that its cached pass
// pointers are out of date.
int s_ResetAllCachedPassesCount = 0;
Orvel::Material* s_DefaultMaterial = nullptr;
Orvel::Material* s_DefaultDiffuseMaterial = nullptr;
// Materials that have inserted at least one display list since the last reset. The nodes live
// inside the materials, so the list owns none of them.
MaterialList* s_AllCachedMaterials = nullptr;

MaterialList& AllCachedMaterials()
{
    if (s_AllCachedMaterials == nullptr)
        s_AllCachedMaterials = ORVEL_NEW(MaterialList, kMemShader)();
    return *s_AllCachedMaterials;
}

// GetMatrix returns a reference, so the value for a missing property needs storage that outlives
// the call.
const Matrix4x4f& IdentityMatrix()
{
    static const Matrix4x4f identity = Matrix4x4f::identity;
    return identity;
}

Lumora::FastPropertyName Name(int index)
{
    Lumora::FastPropertyName name;
    name.index = index;
    return name;
}

// Each component outside 0 to 2 maps to alpha, so a caller must check the range first;
// SetColorIndexed does.
float& ColorComponent(ColorRGBAf& color, int component)
{
    switch (component)
    {
        case 0: return color.r;
        case 1: return color.g;
        case 2: return color.b;
        default: return color.a;
    }
}

/// A new material with its instance ID, reset and awakened as made by code.
Orvel::Material* ProduceMaterial()
{
    // Reset already builds properties from the default shader and may save its defaults in the new
    // material. Callers that copy another material must therefore overwrite the saved maps
    // afterwards.
    Orvel::Material* material = static_cast<Orvel::Material*>(
        Object::Produce(ClassTraits_Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    material->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return material;
}

void MarkMaterialFields(Object& object, GarbageCollectorThreadState& state)
{
    static_cast<Orvel::Material&>(object).MarkDependencies(state);
}
}

// With no flag set the sheet counts as not built, so the first reader goes through
// BuildProperties.
SharedMaterialData::SharedMaterialData()
    : ThreadSharedObject(kMemMaterial), m_ResolvedShader(nullptr), m_Properties(kMemMaterial), m_ShadowCasterHash(0),
      m_StateKeyHash(0), m_Flags(0)
{
}

// The base is constructed anew instead of copied, so the copy has its own reference count. The
// flags do come along: a built sheet stays built in the copy, and pending work stays pending.
SharedMaterialData::SharedMaterialData(const SharedMaterialData& other)
    : ThreadSharedObject(kMemMaterial), m_ResolvedShader(other.m_ResolvedShader),
      m_Properties(kMemMaterial, other.m_Properties), m_ShaderKeywordSet(other.m_ShaderKeywordSet),
      m_ShadowCasterHash(other.m_ShadowCasterHash), m_StateKeyHash(other.m_StateKeyHash), m_Flags(other.m_Flags)
{
}

namespace Orvel
{
ProceduralMaterialCloneFunction g_ProceduralMaterialClone = nullptr;

// ---------------------------------------------------------------------------
// The pass cache.

void Material::CachedShaderEntry::Release()
{
    // Clearing the pointer makes a second call harmless, which the clean-up path relies on. The
    // keyword set stays behind, so the slot's kInUse mark must also go or be rewritten before the
    // next look-up.
    if (m_DisplayList != nullptr)
        m_DisplayList->Release();
    m_DisplayList = nullptr;
    m_ChannelAssigns = nullptr;
}

// Searches from the most recently used slot on. Slots in use come before the free ones in the
// order, because InsertEntry puts new ones in front, so the first index without kInUse ends the
// search.
Material::CachedShaderEntry* Material::CachedShaderPass::FindEntry(const ShaderKeywordSet& keywords)
{
    for (int position = 0; position < kSlotCount; ++position)
    {
        const uint8_t index = m_MRUIndices[position];
        if ((index & kInUse) == 0)
            return nullptr;
        CachedShaderEntry& slot = m_Slots[index & kSlotMask];
        if (slot.m_KeywordSet == keywords)
        {
            // Moves the hit to the front and keeps the order of the rest: with A, B, C in use, a
            // hit on C gives C, A, B. The loop runs backwards so that no index is overwritten
            // before it has been moved.
            for (int i = position; i > 0; --i)
                m_MRUIndices[i] = m_MRUIndices[i - 1];
            m_MRUIndices[0] = index;
            return &slot;
        }
    }
    return nullptr;
}

// The last index is a free slot while there is one, and otherwise the least recently used slot.
// There is no check for a duplicate keyword set; SetPassFast inserts only after FindEntry has
// missed.
void Material::CachedShaderPass::InsertEntry(const CachedShaderEntry& entry)
{
    const int victim = m_MRUIndices[kSlotCount - 1] & kSlotMask;
    CachedShaderEntry& slot = m_Slots[victim];
    // The previous list must be released before the assignment overwrites the only pointer the
    // slot has to it.
    slot.Release();
    slot = entry;
    for (int i = kSlotCount - 1; i > 0; --i)
        m_MRUIndices[i] = m_MRUIndices[i - 1];
    m_MRUIndices[0] = (uint8_t)(victim | kInUse);
}

// The indices run downwards so that slot 0 is filled first. With four slots the order would be 3,
// 2, 1, 0; the first insertion takes 0 and leaves 0, 3, 2, 1, so the next takes 1. Writing plain
// indices also clears each kInUse mark.
void Material::CachedShaderPass::ResetMRUIndices()
{
    for (int i = 0; i < kSlotCount; ++i)
        m_MRUIndices[i] = (uint8_t)(kSlotCount - 1 - i);
}

void Material::CachedShaderPass::ReleaseAll()
{
    for (CachedShaderEntry& slot : m_Slots)
        slot.Release();
    // The marks must go together with the lists, or FindEntry would return a slot whose display
    // list is null.
    ResetMRUIndices();
}

// ---------------------------------------------------------------------------
// Construction, class set-up and clean-up.

Material::Material(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_CachedPassKeys(kMemDynamicArray), m_CachedPasses(kMemDynamicArray),
      m_CachedPassesResetCount(s_ResetAllCachedPassesCount), m_CachedMaterialsNode(this), m_CustomRenderQueue(-1),
      m_OwnerInstanceID(0), m_LightmapFlags(5), m_SharedMaterialData(nullptr)
{
}

Material::~Material()
{
    // Releases the lists and the runtime block even if no earlier clean-up ran. DropCachedPasses
    // below releases the slots again, which does nothing by then, and frees the caches themselves.
    ThreadedCleanup();
    m_CachedMaterialsNode.RemoveFromList();
    DropCachedPasses();
    m_CachedPasses.clear_dealloc();
    m_CachedPassKeys.clear_dealloc();
}

// Keys and caches are parallel arrays with matching indices, so they are emptied together. Unlike
// InvalidateDisplayLists, this also forgets which passes were seen.
void Material::DropCachedPasses()
{
    for (CachedShaderPass* cache : m_CachedPasses)
    {
        cache->ReleaseAll();
        ORVEL_DELETE(cache, kMemDynamicArray);
    }
    m_CachedPasses.clear();
    m_CachedPassKeys.clear();
}

void Material::InitializeClass()
{
    AllCachedMaterials();
    RegisterGarbageCollectorMarkFields(ClassTraits_Material::kClassID, &MarkMaterialFields);
}

void Material::CleanupClass()
{
    // The pointers are only forgotten; the default materials themselves are not destroyed here.
    s_DefaultMaterial = nullptr;
    s_DefaultDiffuseMaterial = nullptr;
    if (s_AllCachedMaterials != nullptr)
    {
        MaterialList& list = *s_AllCachedMaterials;
        // The nodes belong to materials that may outlive the list. Each is unlinked first, so that
        // its later RemoveFromList does not touch a deleted list.
        while (!list.empty())
            list.root().GetPrev()->RemoveFromList();
        ORVEL_DELETE(s_AllCachedMaterials, kMemShader);
        s_AllCachedMaterials = nullptr;
    }
}

// Gives up this material's reference only. A holder that got the block from
// AcquireSharedMaterialData keeps it alive until its own Release.
void Material::ReleaseSharedMaterialData()
{
    if (m_SharedMaterialData == nullptr)
        return;
    m_SharedMaterialData->Release();
    m_SharedMaterialData = nullptr;
}

void Material::MainThreadCleanup()
{
    ReleaseSharedMaterialData();
    m_CachedMaterialsNode.RemoveFromList();
    Super::MainThreadCleanup();
}

void Material::ThreadedCleanup()
{
    // The display lists go first; the runtime half is normally gone already.
    for (CachedShaderPass* cache : m_CachedPasses)
        cache->ReleaseAll();
    ReleaseSharedMaterialData();
}

size_t Material::GetRuntimeMemorySize() const
{
    size_t size = Super::GetRuntimeMemorySize();
    // An unbuilt sheet adds nothing, and asking for the size does not build it.
    if (m_SharedMaterialData != nullptr && m_SharedMaterialData->GetFlag(SharedMaterialData::kPropertiesBuilt))
        size += m_SharedMaterialData->m_Properties.GetSerializeSize() + 176;
    return size;
}

// ---------------------------------------------------------------------------
// Creation and copies.

Material* Material::CreateMaterial(Shader* shader, int hideFlags, bool)
{
    // A null shader is allowed: the name is then empty and BuildProperties falls back to the
    // default shader.
    Material* material = ProduceMaterial();
    material->SetHideFlags(hideFlags);
    material->SetName(shader != nullptr ? shader->GetName() : "");
    material->m_Shader = shader;
    material->UnshareMaterialData();
    material->GetSharedMaterialData().m_ResolvedShader = material->ResolveShader();
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterial(Material& source, int hideFlags, bool)
{
    Material* material = ProduceMaterial();
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->UnshareMaterialData();
    material->GetSharedMaterialData().m_ResolvedShader = material->ResolveShader();
    // The copy takes the source's values, not those its own creation saved
    // from the default shader (a "_Color" of white, say).
    material->m_SavedProperties.m_TexEnvs = source.m_SavedProperties.m_TexEnvs;
    material->m_SavedProperties.m_Floats = source.m_SavedProperties.m_Floats;
    material->m_SavedProperties.m_Colors = source.m_SavedProperties.m_Colors;
    // The sheet is built after the saved maps are replaced, because it is made from the shader's
    // defaults with those maps laid over them.
    material->BuildProperties();
    material->CopySettingsFromOther(source);
    return material;
}

// Makes a shader object from the source text and a material that uses it, both with the same hide
// flags. Null text counts as empty text.
Material* Material::CreateMaterialFromString(const char* source, int hideFlags, bool unused)
{
    Shader* shader =
        static_cast<Shader*>(Object::Produce(ClassTraits_Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    shader->Reset();
    shader->SetHideFlags(hideFlags);
    shader->SetScript(OrvelStr(source != nullptr ? source : ""));
    shader->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return CreateMaterial(shader, hideFlags, unused);
}

// Made on first use. No shader is assigned, so its properties come from the default shader and
// GetShader returns that one.
Material* Material::GetDefault()
{
    if (s_DefaultMaterial == nullptr)
    {
        s_DefaultMaterial = ProduceMaterial();
        s_DefaultMaterial->SetHideFlags(61);
    }
    return s_DefaultMaterial;
}

Material* Material::GetDefaultDiffuseMaterial()
{
    if (s_DefaultDiffuseMaterial == nullptr)
    {
        // This can be asked for while no script mapper exists. In that case, or when the name is
        // not found, the default shader is used.
        Shader* shader = GetScriptMapperPtr() != nullptr ? GetScriptMapper().FindShader("Standard") : nullptr;
        if (shader == nullptr)
            shader = Shader::GetDefault();
        s_DefaultDiffuseMaterial = CreateMaterial(shader, 61);
    }
    return s_DefaultDiffuseMaterial;
}

// Copies keywords, queue, tags and lightmap flags, but neither the shader nor property values. The
// keyword text and the keyword set are two forms of one thing and are copied together.
void Material::CopySettingsFromOther(Material& other)
{
    m_ShaderKeywords = other.m_ShaderKeywords;
    m_CustomRenderQueue = other.m_CustomRenderQueue;
    if (&other != this)
        m_OverrideTags = other.m_OverrideTags;
    m_LightmapFlags = other.m_LightmapFlags;
    // Unsharing leaves a missing block missing, and GetSharedMaterialData then creates it. After
    // the pair of calls the block belongs to this material alone, whether it was missing, shared
    // or already its own.
    UnshareMaterialData();
    const ShaderKeywordSet keywords = other.GetSharedMaterialData().m_ShaderKeywordSet;
    GetSharedMaterialData().m_ShaderKeywordSet = keywords;
}

// Takes over values and settings but keeps this material's shader. The runtime sheet is copied
// whole, so values that exist only there, such as matrices, come along too.
void Material::CopyPropertiesFromMaterial(Material& other)
{
    if (&other != this)
    {
        m_SavedProperties.m_TexEnvs = other.m_SavedProperties.m_TexEnvs;
        m_SavedProperties.m_Floats = other.m_SavedProperties.m_Floats;
        m_SavedProperties.m_Colors = other.m_SavedProperties.m_Colors;
    }
    UnshareMaterialData();
    // The other material's sheet is built on demand; copying an unbuilt one would miss its values.
    if (!other.GetSharedMaterialData().GetFlag(SharedMaterialData::kPropertiesBuilt))
        other.BuildProperties();
    SharedMaterialData& data = GetSharedMaterialData();
    if (&other != this)
        data.m_Properties.CopyFrom(other.GetSharedMaterialData().m_Properties);
    data.SetFlag(SharedMaterialData::kPropertiesBuilt, true);
    // Recorded lists were made with the old values. The flag has the next pass setup release them
    // before it looks anything up.
    data.SetFlag(SharedMaterialData::kDisplayListsDirty, true);
    CopySettingsFromOther(other);
    if (m_SharedMaterialData != nullptr)
    {
        UnshareMaterialData();
        // The hashes depend on the values and keywords just copied. They are marked last and
        // recomputed at the next pass setup or acquisition.
        m_SharedMaterialData->SetFlag(SharedMaterialData::kHashesDirty, true);
    }
}

// ---------------------------------------------------------------------------
// Shader and queue.

Shader* Material::ResolveShader() const
{
    // Looks the shader up by instance ID each time and gives null if it is not found. It has no
    // fallback, so callers can tell a missing shader from the default one.
    return Shader::FindShader(m_Shader.GetInstanceID());
}

// The shader to draw with: the assigned one or, if that cannot be found, the default. It can still
// be null when no default exists, so callers check.
Shader* Material::GetShader() const
{
    Shader* shader = ResolveShader();
    return shader != nullptr ? shader : Shader::GetDefault();
}

void Material::SetShader(Shader* shader)
{
    // The caches belong to the passes of the shader the material had.
    DropCachedPasses();
    m_Shader = shader;
    // The saved values now mean what the new shader makes of them.
    m_SavedProperties.MarkWritten();
    UnshareMaterialData();
    GetSharedMaterialData().m_ResolvedShader = shader;
    // With null the change ends here: the property sheet and the render queue stay as they were.
    if (shader == nullptr)
        return;
    // Saved values are laid over the new shader's defaults, so a value saved under a name that
    // both shaders have carries over.
    BuildProperties();
    Lumora::IntShader* parsed = shader->GetParsedShader();
    // The queue of the new shader replaces a custom queue set earlier; -1 means that the material
    // has none of its own.
    m_CustomRenderQueue = parsed != nullptr ? parsed->GetRenderQueue() : -1;
    // The caches are already gone, so what this call does here is clear the dirty flag.
    InvalidateDisplayLists();
}

// A shader that cannot be found counts as an error, although drawing would fall back to the
// default shader.
bool Material::ShaderHasErrors() const
{
    Shader* shader = ResolveShader();
    return shader == nullptr || !shader->IsSupported();
}

int Material::GetActualRenderQueue() const
{
    // Zero is a valid custom queue and only negative values defer to the shader: with a shader
    // queue of 3000, -1 gives 3000 and 0 gives 0.
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetParsedShader() == nullptr)
        return 2000;
    return shader->GetParsedShader()->GetRenderQueue();
}

int Material::GetPassCount() const
{
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetParsedShader() == nullptr)
        return 0;
    const Lumora::IntShader& parsed = *shader->GetParsedShader();
    const int active = parsed.GetActiveSubShaderIndex();
    // The sign is tested before the cast, since -1 as size_t would be a huge index. Without an
    // active sub-shader there are no passes.
    if (active < 0 || (size_t)active >= parsed.GetSubShaders().size())
        return 0;
    return parsed.GetSubShaders()[(size_t)active]->GetValidPassCount();
}

// ---------------------------------------------------------------------------
// The runtime half.

SharedMaterialData& Material::GetSharedMaterialData()
{
    // The block is created on demand and may be shared. Writers call UnshareMaterialData first and
    // take the reference afterwards, because unsharing can replace the block and leave an older
    // reference pointing at the previous one.
    if (m_SharedMaterialData == nullptr)
        m_SharedMaterialData = ORVEL_NEW(SharedMaterialData, kMemMaterial)();
    return *m_SharedMaterialData;
}

// Copies before a write when someone else holds the block. If the material and one acquirer hold
// it, the count is 2: the material moves to a copy with count 1, and the acquirer goes on reading
// unchanged values in the old block, now at count 1.
void Material::UnshareMaterialData()
{
    if (m_SharedMaterialData == nullptr || m_SharedMaterialData->GetRefCount() == 1)
        return;
    SharedMaterialData* copy = ORVEL_NEW(SharedMaterialData, kMemMaterial)(*m_SharedMaterialData);
    // The old block is released only after the copy is made, since the other holder may have let
    // go meanwhile and this could be the last reference.
    m_SharedMaterialData->Release();
    m_SharedMaterialData = copy;
}

// Brings the block up to date and adds a reference that the caller must release. The block is
// fetched anew at each step because building, hashing and invalidating can each replace it. Later
// writes by the material go to a copy while this reference is held.
SharedMaterialData* Material::AcquireSharedMaterialData()
{
    if (!GetSharedMaterialData().GetFlag(SharedMaterialData::kPropertiesBuilt))
        BuildProperties();
    if (GetSharedMaterialData().GetFlag(SharedMaterialData::kHashesDirty))
        UpdateHashes();
    if (GetSharedMaterialData().GetFlag(SharedMaterialData::kDisplayListsDirty))
        InvalidateDisplayLists();
    SharedMaterialData& data = GetSharedMaterialData();
    data.AddRef();
    // Still null when BuildProperties found no shader it could use; the look-up is tried once more
    // for the assigned shader.
    if (data.m_ResolvedShader == nullptr)
        data.m_ResolvedShader = ResolveShader();
    return &data;
}

ShaderPropertySheet& Material::GetWritableProperties()
{
    // The sheet must be built before the caller writes to it. A build that came later would start
    // from the shader's defaults and overwrite the new value.
    if (!GetSharedMaterialData().GetFlag(SharedMaterialData::kPropertiesBuilt))
        BuildProperties();
    UnshareMaterialData();
    SharedMaterialData& data = GetSharedMaterialData();
    // Marked before the write takes place, so whoever takes this reference to change a value need
    // not think of the recorded lists.
    data.SetFlag(SharedMaterialData::kDisplayListsDirty, true);
    return data.m_Properties;
}

// Not const because the first read may build the sheet. The reference is good until the material
// next replaces or rebuilds its block.
const ShaderPropertySheet& Material::GetProperties()
{
    if (!GetSharedMaterialData().GetFlag(SharedMaterialData::kPropertiesBuilt))
        BuildProperties();
    return GetSharedMaterialData().m_Properties;
}

// Layers the values: the shader's defaults first, then the saved values over them. With a default
// of 0.5 and a saved value of 0.8 the sheet ends up with 0.8.
void Material::BuildProperties()
{
    Shader* shader = ResolveShader();
    if (shader == nullptr)
        shader = Shader::GetDefault();
    // Returning here leaves kPropertiesBuilt unset, so the next reader tries again once a parsed
    // shader is there.
    if (shader == nullptr || shader->GetParsedShader() == nullptr)
        return;
    const Lumora::IntShader& parsed = *shader->GetParsedShader();
    UnshareMaterialData();
    SharedMaterialData& data = GetSharedMaterialData();
    if (parsed.GetDefaultProperties() != nullptr)
    {
        data.m_Properties.CopyFrom(*parsed.GetDefaultProperties());
        m_SavedProperties.AddNewLumoraProps(*parsed.GetDefaultProperties());
    }
    else
        data.m_Properties.Clear(false);
    m_SavedProperties.AssignDefinedPropertiesTo(data.m_Properties);
    data.m_ResolvedShader = shader;
    // The flag must be set before UpdateHashes, which leaves both hashes at zero for an unbuilt
    // sheet.
    data.SetFlag(SharedMaterialData::kPropertiesBuilt, true);
    UpdateHashes();
}

// Drops only the runtime values. The saved half stays and refills the sheet at the next build, but
// what was written to the sheet alone, such as a matrix or a compute buffer, is lost.
void Material::ClearProperties()
{
    UnshareMaterialData();
    SharedMaterialData& data = GetSharedMaterialData();
    data.m_Properties.Clear(false);
    data.SetFlag(SharedMaterialData::kPropertiesBuilt, false);
    data.SetFlag(SharedMaterialData::kDisplayListsDirty, true);
}

// Derives the keyword set from the stored text; DidModifyShaderKeywordSet goes the other way.
void Material::BuildShaderKeywordSet()
{
    UnshareMaterialData();
    keywords::StringToKeywordSet(m_ShaderKeywords, GetSharedMaterialData().m_ShaderKeywordSet);
}

void Material::UpdateHashes()
{
    UnshareMaterialData();
    SharedMaterialData& data = GetSharedMaterialData();
    // The flag is cleared and the hashes zeroed before the early returns, so a material without a
    // shader does not come back here at each pass setup.
    data.SetFlag(SharedMaterialData::kHashesDirty, false);
    data.m_ShadowCasterHash = 0;
    data.m_StateKeyHash = 0;
    Shader* shader = ResolveShader();
    if (shader == nullptr || !data.GetFlag(SharedMaterialData::kPropertiesBuilt))
        return;
    // The global properties take part because a state value may refer to a property that the
    // material's own sheet lacks.
    const ShaderPropertySheet* globals = &g_SharedPassContext->properties;
    if (Lumora::Pass* caster = shader->GetShadowCasterPass())
        data.m_ShadowCasterHash =
            caster->ComputePassValuesHash(data.m_ShaderKeywordSet, &data.m_Properties, globals, shader);
    Lumora::IntShader* parsed = shader->GetParsedShader();
    if (parsed == nullptr)
        return;
    // The key is computed from the values of the properties that affect state blocks. Materials of
    // one shader that agree in those values get the same key and so use the same state blocks.
    data.m_StateKeyHash =
        Lumora::ComputeStateBlockValuesHash(parsed->GetPropsAffectingStateBlocks(), &data.m_Properties, globals);
    // Device states exist only with a device; a material built before it gets them at its first pass.
    if (IsGfxDevice())
        parsed->CreateStateBlocksForKey(data.m_StateKeyHash, &data.m_Properties, globals);
}

// Marks the hashes dirty only if the changed property takes part in one of them. Most of the cost
// of a property change is avoided this way, as the recomputation also visits the state blocks.
void Material::UpdateHashesOnPropertyChange(int name)
{
    Shader* shader = ResolveShader();
    // With no built sheet there is nothing to mark, since BuildProperties computes the hashes
    // itself.
    if (shader == nullptr || m_SharedMaterialData == nullptr ||
        !m_SharedMaterialData->GetFlag(SharedMaterialData::kPropertiesBuilt))
        return;
    UnshareMaterialData();
    SharedMaterialData& data = GetSharedMaterialData();
    data.m_ResolvedShader = shader;
    if (const Lumora::Pass* caster = shader->GetShadowCasterPass())
    {
        const PropertyNamesSet& names = caster->GetPropertyNames();
        // The binary search needs the pass's property names to be sorted by index.
        auto found = std::lower_bound(names.begin(), names.end(), name);
        if (found != names.end() && *found == name)
        {
            data.SetFlag(SharedMaterialData::kHashesDirty, true);
            return;
        }
    }
    if (const Lumora::IntShader* parsed = shader->GetParsedShader())
    {
        for (int affecting : parsed->GetPropsAffectingStateBlocks())
            if (affecting == name)
            {
                data.SetFlag(SharedMaterialData::kHashesDirty, true);
                return;
            }
    }
}

// Lets a material whose sheet was not built be written with its shader's defaults. A built sheet
// needs nothing, because BuildProperties has added them already.
void Material::AddDefaultShaderPropertiesToSavedProperties()
{
    if (m_SharedMaterialData != nullptr && m_SharedMaterialData->GetFlag(SharedMaterialData::kPropertiesBuilt))
        return;
    Shader* shader = ResolveShader();
    if (shader == nullptr || shader->GetParsedShader() == nullptr ||
        shader->GetParsedShader()->GetDefaultProperties() == nullptr)
        return;
    m_SavedProperties.AddNewLumoraProps(*shader->GetParsedShader()->GetDefaultProperties());
}

// ---------------------------------------------------------------------------
// Reset and load.

void Material::ResetWithShader(Shader* shader)
{
    m_CustomRenderQueue = -1;
    // The runtime sheet and the saved maps are both emptied, so the build at the end starts from
    // the shader's defaults alone.
    ClearProperties();
    m_SavedProperties.m_TexEnvs.clear();
    m_SavedProperties.m_Floats.clear();
    m_SavedProperties.m_Colors.clear();
    UnshareMaterialData();
    GetSharedMaterialData().m_ResolvedShader = shader;
    if (shader == nullptr && Shader::GetDefault() == nullptr)
        return;
    UnshareMaterialData();
    // The keyword set must be ready before BuildProperties, whose call to UpdateHashes feeds it
    // into the shadow caster hash.
    keywords::StringToKeywordSet(m_ShaderKeywords, GetSharedMaterialData().m_ShaderKeywordSet);
    BuildProperties();
}

void Material::Reset()
{
    Super::Reset();
    ResetWithShader(ResolveShader());
}

namespace
{
/// A loaded material whose shader reference names an object its file does not
/// hold (a build that left the shader out) draws with the error shader; the
/// log says which shader it lacks and names the material. A reference into a
/// file that is not there (yet) says nothing: that file may still bring the
/// shader. Whether the file is there is asked of the file itself, opened if
/// need be, not of its stream being open now: the loading thread closes
/// unused streams whenever it unloads unused assets, also between the shader's
/// look-up (which opened the file) and this report.
void ReportMissingShader(const Orvel::Material& material, int shaderID)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent == nullptr)
        return;
    const std::string path = persistent->GetPathName(shaderID);
    if (path.empty() || persistent->GetSerializedFileInternal(path) == nullptr)
        return;
    ErrorStringObject(Format("The material \"%s\" refers to a shader the build does not hold (path ID %lld of \"%s\"): "
                             "it draws with the error shader.",
                             material.GetName(), (long long)persistent->GetLocalFileID(shaderID), path.c_str()),
                      material.GetInstanceID());
}
}

void Material::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UnshareMaterialData();
    keywords::StringToKeywordSet(m_ShaderKeywords, GetSharedMaterialData().m_ShaderKeywordSet);
    // Loading may have replaced the saved values under a sheet built earlier, so the sheet is
    // thrown away and built again. The keyword set comes first because the build hashes it.
    ClearProperties();
    BuildProperties();
    // An ID of 0 means that no shader was assigned and is not reported; only a reference that
    // leads nowhere is.
    if (m_Shader.GetInstanceID() != 0 && ResolveShader() == nullptr)
        ReportMissingShader(*this, m_Shader.GetInstanceID());
}

// ---------------------------------------------------------------------------
// Properties.

void Material::SetColor(int name, const ColorRGBAf& color)
{
    // The saved map is updated only if it already has the name. Otherwise the value goes to the
    // sheet alone, and a rebuild from the saved half does not bring it back.
    auto saved = m_SavedProperties.m_Colors.find(Name(name));
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = color;
    const float value[4] = { color.r, color.g, color.b, color.a };
    // The order matters. Getting the sheet may build it and hash the values as they are before
    // this write; marking afterwards makes the hashes follow the new value. Marking first would do
    // nothing on an unbuilt sheet.
    GetWritableProperties().SetVector(name, value, false);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetColorIndexed(int name, int component, float value)
{
    auto saved = m_SavedProperties.m_Colors.find(Name(name));
    // The range test is needed because ColorComponent would take a component of 7 for alpha.
    if (saved != m_SavedProperties.m_Colors.end() && component >= 0 && component < 4)
        ColorComponent(saved->second, component) = value;
    GetWritableProperties().SetVectorIndexed(name, component, value, Vector4f(0.0f, 0.0f, 0.0f, 0.0f), false);
    UpdateHashesOnPropertyChange(name);
}

ColorRGBAf Material::GetColor(int name)
{
    const ShaderPropertySheet& sheet = GetProperties();
    const int index = sheet.FindPropertyIndex(name, ShaderPropertySheet::kVector);
    // A missing colour reads as transparent black, with alpha 0. HasProperty tells that apart from
    // a colour that was set so.
    if (index < 0)
        return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector4f v = sheet.GetVectorValueInsRGBSpace(index);
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}

void Material::SetFloat(int name, float value)
{
    auto saved = m_SavedProperties.m_Floats.find(Name(name));
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    GetWritableProperties().SetFloat(name, value, false);
    UpdateHashesOnPropertyChange(name);
}

float Material::GetFloat(int name)
{
    const ShaderPropertySheet& sheet = GetProperties();
    const int index = sheet.FindPropertyIndex(name, ShaderPropertySheet::kFloat);
    return index < 0 ? 0.0f : sheet.GetFloatValueInsRGBSpace(index);
}

// The saved half has no map for matrices, so the value lasts only as long as the runtime sheet.
void Material::SetMatrix(int name, const Matrix4x4f& matrix)
{
    GetWritableProperties().SetMatrix(name, matrix);
    UpdateHashesOnPropertyChange(name);
}

// Returns a reference into the sheet, to be used before the material is changed again. A missing
// matrix reads as identity.
const Matrix4x4f& Material::GetMatrix(int name)
{
    const ShaderPropertySheet& sheet = GetProperties();
    const int offset = sheet.FindPropertyOffset(name, ShaderPropertySheet::kMatrix);
    return offset < 0 ? IdentityMatrix() : *sheet.GetMatrixAt(offset);
}

void Material::SetTexture(int name, Texture* texture)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(Name(name));
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = texture;
    Shader* shader = ResolveShader();
    // Without a parsed shader there is no sheet to build, so only the saved reference changes; a
    // later build picks it up from there.
    if (shader != nullptr && shader->GetParsedShader() != nullptr)
        GetWritableProperties().SetTexture(name, texture);
    UpdateHashesOnPropertyChange(name);
}

// Reads the saved half, unlike GetColor and GetFloat. A texture set under a name that was not
// saved is therefore not found here.
Texture* Material::GetTexture(int name) const
{
    auto saved = m_SavedProperties.m_TexEnvs.find(Name(name));
    if (saved == m_SavedProperties.m_TexEnvs.end())
        return nullptr;
    // The reference is resolved only for a nonzero ID, and the class is checked because a stored
    // ID may lead to an object that is not a texture.
    Object* object = saved->second.m_Texture.GetInstanceID() != 0 ? (Texture*)saved->second.m_Texture : nullptr;
    return object != nullptr && object->IsDerivedFrom(ClassTraits_Texture::kClassID) ? static_cast<Texture*>(object)
                                                                                      : nullptr;
}

void Material::SetTextureScaleAndOffset(int name, const Vector2f& scale, const Vector2f& offset)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(Name(name));
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        saved->second.m_Scale = scale;
        saved->second.m_Offset = offset;
    }
    GetWritableProperties().SetTextureScaleAndOffset(name, scale, offset);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetTextureScaleAndOffsetIndexed(int name, int component, float value)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(Name(name));
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        OrvelPropertySheet::OrvelTexEnv& slot = saved->second;
        // Components 0 and 1 are the scale in x and y, 2 and 3 the offset in x and y. Others leave
        // the saved value as it is.
        switch (component)
        {
            case 0: slot.m_Scale.x = value; break;
            case 1: slot.m_Scale.y = value; break;
            case 2: slot.m_Offset.x = value; break;
            case 3: slot.m_Offset.y = value; break;
            default: break;
        }
    }
    GetWritableProperties().SetTextureScaleAndOffsetIndexed(name, component, value);
    UpdateHashesOnPropertyChange(name);
}

// Asks the sheet first, then the saved half, and ends with scale 1 and offset 0, which leaves
// texture coordinates unchanged.
Vector4f Material::GetTextureScaleAndOffset(int name)
{
    const ShaderPropertySheet& sheet = GetProperties();
    const int offset = sheet.FindPropertyOffset(name, ShaderPropertySheet::kTexture);
    if (offset >= 0)
    {
        const int st = sheet.GetTextureAt(offset)->scaleOffsetOffset;
        // A negative offset means that the texture has no scale and offset vector in the sheet.
        return st >= 0 ? *sheet.GetVectorAt(st) : Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
    const OrvelPropertySheet::TexEnvMap& texEnvs = m_SavedProperties.m_TexEnvs;
    auto saved = texEnvs.find(Name(name));
    if (saved != texEnvs.end())
        return Vector4f(saved->second.m_Scale.x, saved->second.m_Scale.y, saved->second.m_Offset.x,
                        saved->second.m_Offset.y);
    return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
}

void Material::SetComputeBuffer(int name, ComputeBufferID buffer)
{
    // The buffer is held by the sheet alone and is gone after ClearProperties.
    GetWritableProperties().SetComputeBuffer(name, buffer);
}

bool Material::HasProperty(int name)
{
    return GetProperties().HasProperty(name);
}

// ---------------------------------------------------------------------------
// Keywords.

void Material::EnableKeyword(const std::string& name)
{
    UnshareMaterialData();
    const int index = keywords::Create(name.c_str());
    ShaderKeywordSet& set = GetSharedMaterialData().m_ShaderKeywordSet;
    // Returning early for a keyword that is already on keeps the text and the hashes untouched.
    if (set.IsEnabled(index))
        return;
    set.Enable(index);
    DidModifyShaderKeywordSet();
}

void Material::DisableKeyword(const std::string& name)
{
    UnshareMaterialData();
    const int index = keywords::Create(name.c_str());
    ShaderKeywordSet& set = GetSharedMaterialData().m_ShaderKeywordSet;
    if (!set.IsEnabled(index))
        return;
    set.Disable(index);
    DidModifyShaderKeywordSet();
}

bool Material::IsKeywordEnabled(const char* name)
{
    const int index = keywords::Create(name);
    return GetSharedMaterialData().m_ShaderKeywordSet.IsEnabled(index);
}

void Material::SetShaderKeywords(const ShaderKeywordSet& keywordSet)
{
    UnshareMaterialData();
    SharedMaterialData& data = GetSharedMaterialData();
    if (data.m_ShaderKeywordSet == keywordSet)
        return;
    data.m_ShaderKeywordSet = keywordSet;
    DidModifyShaderKeywordSet();
}

// The stored text is not this argument but is written back from the set, and only if the set
// differs from the current one.
void Material::SetShaderKeywords(const OrvelStr& text)
{
    ShaderKeywordSet set;
    keywords::StringToKeywordSet(text, set);
    SetShaderKeywords(set);
}

void Material::GetShaderKeywordNames(std::vector<std::string>& names)
{
    keywords::KeywordSetToKeywordNames(GetSharedMaterialData().m_ShaderKeywordSet, names);
}

void Material::SetShaderKeywordNames(const std::vector<std::string>& names)
{
    OrvelStr text;
    keywords::KeywordNamesToString(names, text);
    SetShaderKeywords(text);
}

// Call this after each change of the set: the text is what gets serialized and what AwakeFromLoad
// reads the set from. The shadow caster hash depends on the set and is marked. The display lists
// can stay, because they are looked up by keyword set.
void Material::DidModifyShaderKeywordSet()
{
    keywords::KeywordSetToString(GetSharedMaterialData().m_ShaderKeywordSet, m_ShaderKeywords);
    UnshareMaterialData();
    GetSharedMaterialData().SetFlag(SharedMaterialData::kHashesDirty, true);
}

// ---------------------------------------------------------------------------
// Tags.

int Material::GetTag(int tag, bool currentSubShaderOnly) const
{
    // The material's own override wins over the shader's tag. IDs from 0 up are valid, and -1
    // means that neither has the tag.
    const int overrideValue = GetOverrideTag(tag);
    if (overrideValue >= 0)
        return overrideValue;
    Shader* shader = ResolveShader();
    if (shader == nullptr || shader->GetParsedShader() == nullptr)
        return -1;
    return shader->GetParsedShader()->GetTag(tag, currentSubShaderOnly);
}

std::string Material::GetTag(const std::string& tag, bool currentSubShaderOnly, const std::string& defaultValue) const
{
    const int value = GetTag(shadertag::GetShaderTagID(tag.c_str()), currentSubShaderOnly);
    return value < 0 ? defaultValue : std::string(shadertag::GetShaderTagName(value));
}

int Material::GetOverrideTag(int tag) const
{
    auto found = m_OverrideTags.find(tag);
    return found != m_OverrideTags.end() ? found->second : -1;
}

void Material::SetOverrideTag(const std::string& tag, const std::string& value)
{
    // An empty value becomes -1, which the other overload takes as a request to erase the
    // override.
    const int valueID = value.empty() ? -1 : shadertag::GetShaderTagID(value.c_str());
    SetOverrideTag(shadertag::GetShaderTagID(tag.c_str()), valueID);
}

void Material::SetOverrideTag(int tag, int value)
{
    if (value < 0)
        m_OverrideTags.erase(tag);
    else
        m_OverrideTags[tag] = value;
}

// ---------------------------------------------------------------------------
// Other.

uint32_t Material::ComputeCRC()
{
    // Little-endian bytes of each value; this engine runs on little-endian machines only.
    uint32_t crc = CRCBegin();
    // The values are fed one by one in a fixed order, so padding in the structures cannot reach
    // the checksum. Property names enter as their indices, and textures and the shader as instance
    // IDs. Queue, tags and lightmap flags take no part.
    const int shaderID = m_Shader.GetInstanceID();
    crc = CRCFeed(crc, &shaderID, 4);
    const ShaderKeywordSet& set = GetSharedMaterialData().m_ShaderKeywordSet;
    const uint64_t words[2] = { set.GetWord(0), set.GetWord(1) };
    crc = CRCFeed(crc, words, 16);
    for (const auto& entry : std::as_const(m_SavedProperties).m_TexEnvs)
    {
        const int textureID = entry.second.m_Texture.GetInstanceID();
        const float values[4] = { entry.second.m_Scale.x, entry.second.m_Scale.y, entry.second.m_Offset.x,
                                  entry.second.m_Offset.y };
        crc = CRCFeed(crc, &entry.first.index, 4);
        crc = CRCFeed(crc, values, 16);
        crc = CRCFeed(crc, &textureID, 4);
    }
    for (const auto& entry : std::as_const(m_SavedProperties).m_Floats)
    {
        crc = CRCFeed(crc, &entry.first.index, 4);
        crc = CRCFeed(crc, &entry.second, 4);
    }
    for (const auto& entry : std::as_const(m_SavedProperties).m_Colors)
    {
        const float values[4] = { entry.second.r, entry.second.g, entry.second.b, entry.second.a };
        crc = CRCFeed(crc, &entry.first.index, 4);
        crc = CRCFeed(crc, values, 16);
    }
    return CRCDone(crc);
}

void Material::MarkDependencies(GarbageCollectorThreadState& state)
{
    // Keeps the shader and the saved textures alive during a collection. The IDs are marked as
    // they stand, without resolving the references.
    MarkInstanceIDAsRoot(m_Shader.GetInstanceID(), state);
    for (const auto& entry : std::as_const(m_SavedProperties).m_TexEnvs)
        MarkInstanceIDAsRoot(entry.second.m_Texture.GetInstanceID(), state);
}

// ---------------------------------------------------------------------------
// Serialization.

template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    // Adds the shader's defaults before anything is written, so the stored data has them even if
    // the material was not used yet.
    if constexpr (TransferFunction::IsWriting())
        AddDefaultShaderPropertiesToSavedProperties();
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    // This kind of transfer visits object references only, so numbers, keywords and tags are left
    // out.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Shader, "m_Shader");
        for (auto& entry : m_SavedProperties.m_TexEnvs)
            transfer.Transfer(entry.second.m_Texture, "m_Texture");
    }
    else
    {
        transfer.Transfer(m_Shader, "m_Shader");
        transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
        transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
        transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
        // Tag overrides are stored by text, in the byte order of the tag names.
        std::map<std::string, std::string> tags;
        if constexpr (!TransferFunction::IsReading())
        {
            for (const auto& entry : m_OverrideTags)
                tags[shadertag::GetShaderTagName(entry.first)] = shadertag::GetShaderTagName(entry.second);
        }
        transfer.Transfer(tags, "stringTagMap");
        if constexpr (TransferFunction::IsReading())
        {
            // Cleared first, or overrides from before the read would survive next to the loaded
            // ones.
            m_OverrideTags.clear();
            for (const auto& entry : tags)
                m_OverrideTags[shadertag::GetShaderTagID(entry.first.c_str())] =
                    shadertag::GetShaderTagID(entry.second.c_str());
        }
        // Reading fills the saved half only; AwakeFromLoad must follow to rebuild the sheet and
        // the keyword set from it.
        transfer.Transfer(m_SavedProperties, "m_SavedProperties");
    }
}

// ---------------------------------------------------------------------------
// Pass setup.

const ChannelAssigns* Material::SetPassFast(Lumora::Pass* pass, ShaderPassContext& context, Shader* shader,
                                            int passIndex, bool useCache)
{
    // The material's keywords are merged into the caller's context for this pass only, so each way
    // out must restore the saved set. With A on in the context and B in the material, the pass is
    // looked up and applied with both.
    const ShaderKeywordSet savedKeywords = context.keywords;
    context.keywords |= GetSharedMaterialData().m_ShaderKeywordSet;

    if (!GetSharedMaterialData().GetFlag(SharedMaterialData::kPropertiesBuilt))
        BuildProperties();
    if (GetSharedMaterialData().GetFlag(SharedMaterialData::kHashesDirty))
        UpdateHashes();
    // Must come before the look-up below, which could otherwise replay a list recorded with old
    // property values.
    if (GetSharedMaterialData().GetFlag(SharedMaterialData::kDisplayListsDirty))
        InvalidateDisplayLists();

    GfxDevice& device = GetGfxDevice();
    device.AddSetPassStat();

    CachedShaderPass* cache = nullptr;
    bool recording = false;
    if (useCache)
    {
        // Shaders were parsed again or destroyed since these keys were made:
        // their passes are freed, and a new pass may sit at an old key's address.
        if (m_CachedPassesResetCount != s_ResetAllCachedPassesCount)
        {
            DropCachedPasses();
            m_CachedPassesResetCount = s_ResetAllCachedPassesCount;
        }
        size_t key = 0;
        while (key < m_CachedPassKeys.size() && m_CachedPassKeys[key] != pass)
            ++key;
        if (key == m_CachedPassKeys.size())
        {
            // Both arrays grow together, so the index of a key is also the index of its cache.
            m_CachedPassKeys.push_back(pass);
            m_CachedPasses.push_back(ORVEL_NEW(CachedShaderPass, kMemDynamicArray)());
        }
        cache = m_CachedPasses[key];
        if (CachedShaderEntry* entry = cache->FindEntry(context.keywords))
        {
            // A hit replays the recorded commands with the context's current properties and skips
            // ApplyPass altogether.
            entry->m_DisplayList->Call(context.properties);
            context.keywords = savedKeywords;
            return entry->m_ChannelAssigns;
        }
        // Grab passes are not recorded. Nor are passes whose state depends on undeclared
        // properties: such values can change outside this material, and its dirty flag would not
        // notice.
        if (pass->GetPassType() != Lumora::Pass::kPassGrab && !pass->GetState().DependsOnUndeclaredProperties())
            recording = device.BeginRecording();
    }

    // Taken only now, because the updates at the top may have replaced the block.
    SharedMaterialData& data = GetSharedMaterialData();
    const ChannelAssigns* result = pass->ApplyPass(data.m_StateKeyHash, &data.m_Properties, context, shader, passIndex);

    if (recording)
    {
        GfxDisplayList* list = nullptr;
        // If recording fails nothing is cached, the result of ApplyPass is still returned, and the
        // next call tries again.
        if (device.EndRecording(&list, context.properties) && list != nullptr)
        {
            CachedShaderEntry entry;
            entry.m_DisplayList = list;
            entry.m_ChannelAssigns = result;
            // The key is the merged set, so it must be read before the caller's keywords are
            // restored below.
            entry.m_KeywordSet = context.keywords;
            cache->InsertEntry(entry);
            AddToAllCachedMaterials();
        }
    }
    context.keywords = savedKeywords;
    return result;
}

// Checks the indices and resolves the shader, with the default as fallback, before handing over to
// SetPassFast. A bad index or an unparsed shader gives null and leaves the device untouched.
const ChannelAssigns* Material::SetPassSlow(int passIndex, ShaderPassContext& context, int subShaderIndex,
                                            bool useCache)
{
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetParsedShader() == nullptr)
        return nullptr;
    const std::vector<Lumora::SubShader*>& subShaders = shader->GetParsedShader()->GetSubShaders();
    if (subShaderIndex < 0 || (size_t)subShaderIndex >= subShaders.size())
        return nullptr;
    const Lumora::SubShader& sub = *subShaders[(size_t)subShaderIndex];
    if (passIndex < 0 || passIndex >= sub.GetValidPassCount())
        return nullptr;
    return SetPassFast(sub.GetPass(passIndex), context, shader, passIndex, useCache);
}

// Releases the recordings but keeps the caches and their keys, since the passes are still the
// same. Clearing the flag here is what ends the pending invalidation.
void Material::InvalidateDisplayLists()
{
    for (CachedShaderPass* cache : m_CachedPasses)
        cache->ReleaseAll();
    if (m_SharedMaterialData != nullptr)
    {
        UnshareMaterialData();
        m_SharedMaterialData->SetFlag(SharedMaterialData::kDisplayListsDirty, false);
    }
}

void Material::AddToAllCachedMaterials()
{
    // A material joins once, however many lists it records; the node can be in the list only one
    // time.
    if (!m_CachedMaterialsNode.IsInList())
        AllCachedMaterials().push_back(m_CachedMaterialsNode);
}

void Material::ResetAllMaterialsCachedPasses()
{
    // The counter reaches materials that have cached pass keys but no recording and so are not in
    // the list: they drop their caches at their next cached pass setup.
    ++s_ResetAllCachedPassesCount;
    if (s_AllCachedMaterials == nullptr)
        return;
    MaterialList& list = *s_AllCachedMaterials;
    while (!list.empty())
    {
        MaterialNode* node = list.root().GetPrev();
        Material& material = *node->GetData();
        material.InvalidateDisplayLists();
        material.DropCachedPasses();
        // This material is already up to date, so SetPassFast need not drop its caches again.
        material.m_CachedPassesResetCount = s_ResetAllCachedPassesCount;
        // Removing the node is what lets the loop end.
        node->RemoveFromList();
    }
}

int Material::GetResetAllMaterialsCachedPassesCount()
{
    return s_ResetAllCachedPassesCount;
}

// Walks the whole list, so the cost grows with the number of cached materials.
int Material::GetAllCachedMaterialsCount()
{
    if (s_AllCachedMaterials == nullptr)
        return 0;
    int count = 0;
    for (MaterialNode& node : *s_AllCachedMaterials)
    {
        (void)node;
        ++count;
    }
    return count;
}

void Material::ReleaseAllMaterialsPropertySheets()
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(ClassTraits_Material::kClassID, materials, false);
    // Only the runtime sheets are emptied; each material builds its own again from the saved half
    // when it is next used.
    for (Object* object : materials)
        static_cast<Material*>(object)->ClearProperties();
}

// Gives an owner its private copy. A material of owner 0 asked for by owner 42 yields a copy
// marked 42, and passing that copy in again returns it unchanged, so the caller must keep the
// result to avoid a new copy each time.
Material* Material::GetInstantiatedMaterial(Material* material, Object& owner, bool allowInEditMode)
{
    Material* source = material != nullptr ? material : GetDefaultDiffuseMaterial();
    if (source->m_OwnerInstanceID == owner.GetInstanceID())
        return source;
    // This only warns; the copy is made all the same.
    if (!allowInEditMode && !IsWorldPlaying())
        DebugStringToFile("Instantiating material due to calling renderer.material during edit mode. This will leak "
                          "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                          0, __FILE__, __LINE__, 1, owner.GetInstanceID());
    // Built before the block is copied below, so the copy starts with a finished sheet and
    // matching hashes.
    if (!source->GetSharedMaterialData().GetFlag(SharedMaterialData::kPropertiesBuilt))
        source->BuildProperties();

    Material* copy = nullptr;
    if (source->GetClassID() == ClassTraits_ProceduralMaterial::kClassID && g_ProceduralMaterialClone != nullptr)
        copy = g_ProceduralMaterialClone(*source);
    // Also reached when the clone function returns null; the copy is then a plain material.
    if (copy == nullptr)
        copy = ProduceMaterial();

    std::string name = source->GetName();
    name += " (Instance)";
    copy->SetName(name.c_str());
    copy->m_Shader = source->m_Shader;
    copy->m_OwnerInstanceID = owner.GetInstanceID();

    // Copying the block instead of rebuilding it also keeps values that only the sheet has, such
    // as matrices.
    SharedMaterialData* data = ORVEL_NEW(SharedMaterialData, kMemMaterial)(source->GetSharedMaterialData());
    // ProduceMaterial has already given the copy a block of its own, which would leak if the
    // pointer were simply overwritten.
    copy->ReleaseSharedMaterialData();
    copy->m_SharedMaterialData = data;

    copy->CopySettingsFromOther(*source);
    // The saved maps are replaced as well, or a later rebuild would bring back the values from the
    // copy's own creation.
    copy->m_SavedProperties.m_TexEnvs = source->m_SavedProperties.m_TexEnvs;
    copy->m_SavedProperties.m_Floats = source->m_SavedProperties.m_Floats;
    copy->m_SavedProperties.m_Colors = source->m_SavedProperties.m_Colors;
    return copy;
}
}

// Marks instead of recomputing, so each material pays at its next pass setup or acquisition.
// Materials are matched by instance ID without resolving their shader, and one without a runtime
// block is skipped, as its hashes are computed when the sheet is built.
void InvalidateStateHashesOnMaterialsWithShader(Shader* shader)
{
    if (shader == nullptr)
        return;
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(ClassTraits_Material::kClassID, materials, false);
    for (Object* object : materials)
    {
        Orvel::Material& material = *static_cast<Orvel::Material*>(object);
        if (material.GetShaderPPtr().GetInstanceID() != shader->GetInstanceID() ||
            material.GetSharedMaterialDataIfExists() == nullptr)
            continue;
        material.UnshareMaterialData();
        material.GetSharedMaterialData().SetFlag(SharedMaterialData::kHashesDirty, true);
    }
}

IMPLEMENT_OBJECT_CLASS(Orvel::Material, Material)
IMPLEMENT_OBJECT_SERIALIZE(Orvel::Material)
