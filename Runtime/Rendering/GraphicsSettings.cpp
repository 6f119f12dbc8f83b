/*
 * Turns the replaceable shaders of the deferred paths into hidden materials, resets and serializes
 * the settings, and warms up shader variant collections. Class start-up and clean-up also drive
 * those of the render manager. Shader and collection references stay instance IDs until a material
 * or a warm-up needs the object, so lookups by ID load nothing. Other code reaches the one
 * instance through its manager-context slot.
 */
#include "Runtime/Rendering/GraphicsSettings.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"

namespace
{
/// Hide flags of materials the engine makes for itself.
const int kHiddenMaterialFlags = 61;

/// The pass count of the shader's active sub-shader, -1 without one.
int ActiveSubShaderPassCount(const Shader& shader)
{
    const Lumora::IntShader* parsed = shader.GetParsedShader();
    if (parsed == nullptr || parsed->GetSubShaders().empty())
        return -1;
    const int active = parsed->GetActiveSubShaderIndex();
    // The sign is tested first, because a negative index cast to size_t would become a huge
    // number.
    if (active < 0 || (size_t)active >= parsed->GetSubShaders().size())
        return -1;
    return parsed->GetSubShaders()[active]->GetValidPassCount();
}
}

void BuiltinShaderSettings::CreateMaterialIfNeeded(Orvel::Material** material, int minPassCount) const
{
    // An unset reference is a normal state, so it returns without a message, as does one that no
    // longer resolves.
    if (m_Shader.GetInstanceID() == 0)
        return;
    Shader* shader = m_Shader;
    if (shader == nullptr)
        return;
    // A shader without an active sub-shader counts as -1 and so fails even a minimum of 0. With a
    // minimum of 2, a shader of 1 pass logs the error and one of 3 passes gets its material.
    if (ActiveSubShaderPassCount(*shader) >= minPassCount)
    {
        if (*material == nullptr)
            *material = Orvel::Material::CreateMaterial(shader, kHiddenMaterialFlags);
        else if ((*material)->GetShader() != shader)
            (*material)->SetShader(shader);
        return;
    }
    DebugStringToFile(Format("This custom render path shader needs to have at least %i passes.", minPassCount).c_str(),
                      0, __FILE__, __LINE__, 1, shader->GetInstanceID());
}

GraphicsSettings::GraphicsSettings(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

GraphicsSettings::~GraphicsSettings()
{
}

void GraphicsSettings::InitializeClass()
{
    RenderManager::InitializeClass();
}

void GraphicsSettings::CleanupClass()
{
    RenderManager::CleanupClass();
}

void GraphicsSettings::SmartReset()
{
    // Only the modes and the shadow flag are reset; the shader references and both lists keep
    // their contents.
    Super::SmartReset();
    m_Deferred.m_Mode = BuiltinShaderSettings::kBuiltinShaderModeBuiltin;
    m_DeferredReflections.m_Mode = BuiltinShaderSettings::kBuiltinShaderModeBuiltin;
    m_LegacyDeferred.m_Mode = BuiltinShaderSettings::kBuiltinShaderModeBuiltin;
    m_ShaderSettings.useScreenSpaceShadows = false;
}

BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type)
{
    if (type == kDeferredReflections)
        return m_DeferredReflections;
    if (type == kLegacyDeferredLighting)
        return m_LegacyDeferred;
    return m_Deferred;
}

const BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type) const
{
    // The cast is sound because the other overload only picks a member and writes nothing.
    return const_cast<GraphicsSettings*>(this)->GetBuiltinShaderSettings(type);
}

bool GraphicsSettings::IsAlwaysIncludedShader(PPtr<Shader> shader) const
{
    // Comparing IDs avoids resolving the shaders; an empty reference matches only an empty entry.
    for (const PPtr<Shader>& included : m_AlwaysIncludedShaders)
        if (included.GetInstanceID() == shader.GetInstanceID())
            return true;
    return false;
}

void GraphicsSettings::WarmupPreloadedShaders()
{
    for (const PPtr<ShaderVariantCollection>& entry : m_PreloadedShaders)
    {
        if (entry.GetInstanceID() == 0)
            continue;
        // The reference names its class without checking it: resolve as an object.
        PPtr<Object> object;
        object.SetInstanceID(entry.GetInstanceID());
        if (Object* collection = object)
            WarmupShaderVariantCollection(*collection);
    }
}

void WarmupShaderVariantCollection(Object& object)
{
    // Objects of another class are ignored, which lets the preload loop pass whatever its
    // references resolve to.
    if (ShaderVariantCollection* collection = dynamic_cast<ShaderVariantCollection*>(&object))
        collection->WarmupShaders();
}

template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    // Base data goes first, then the fields in a fixed order; a transfer that relies on position
    // needs that order kept.
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    transfer.Transfer(m_ShaderSettings, "m_ShaderSettings");
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    return dynamic_cast<GraphicsSettings*>(GetManagerPtrFromContext(ManagerContext::kGraphicsSettings));
}

GraphicsSettings& GetGraphicsSettings()
{
    // Needs the manager to exist; code that may run without it should test the pointer form
    // instead.
    return *GetGraphicsSettingsPtr();
}

IMPLEMENT_OBJECT_CLASS(GraphicsSettings, GraphicsSettings)
IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)
