/*
 * Implements the life cycle, serialization and texture lookups of procedural materials. Transfer
 * is one template for all kinds of transfer: a reference remap visits only the object references,
 * while the others pass the full set of fields in a fixed order and convert older stored forms on
 * the way. The class set-up starts the substance system and installs the hooks through which other
 * code reaches this class, and the clean-up takes them away again.
 */
#include "Runtime/Procedural/ProceduralMaterial.h"

#include <type_traits>
#include <utility>

#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Runtime/Serialize/TransferFunctions/SerializeHash128.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

ProceduralMaterial::ProceduralMaterial(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_BusyCount(0)
    , m_Width(9)
    , m_Height(9)
    , m_GenerateMipmaps(true)
    , m_AnimationUpdateRate(42)
    , m_LastAnimationTime(0.0f)
{
}

ProceduralMaterial::~ProceduralMaterial()
{
}

namespace
{
// The cast is unchecked, so the hook must only be given materials that really are of this class.
Orvel::Material* CloneProceduralMaterial(Orvel::Material& source)
{
    return static_cast<ProceduralMaterial&>(source).Clone();
}
} // namespace

void ProceduralMaterial::InitializeClass()
{
}

// The procedural-texture system lives from the class's post-initialisation to
// its clean-up; the texture and material code reach this class through hooks.
void ProceduralMaterial::PostInitializeClass()
{
    SubstanceSystem::Initialize();
    Orvel::g_ProceduralMaterialClone = &CloneProceduralMaterial;
    ProceduralMaterialHooks::SetReloadAll(&ProceduralMaterial::ReloadAll);
}

void ProceduralMaterial::CleanupClass()
{
    // Undoes the set-up in reverse order: the hooks go first, so that nobody can come in through
    // them once the system is shut down.
    ProceduralMaterialHooks::SetReloadAll(nullptr);
    Orvel::g_ProceduralMaterialClone = nullptr;
    SubstanceSystem::Shutdown();
}

template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    constexpr bool kSafeRead = std::is_same_v<TransferFunction, SafeBinaryRead>;

    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        for (TextureReference& texture : m_Textures)
            transfer.Transfer(texture, "data");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        for (SubstanceInput& input : m_Data.m_Inputs)
            transfer.Transfer(input.value.texture, "texture");
        m_Data.m_Flags &= ~(uint32_t)kProceduralInputChangedSinceLoad;
    }
    else
    {
        // Objects stored before the two sizes had one size for both.
        if (kSafeRead && transfer.IsVersionSmallerOrEqual(2))
        {
            int maximumSize = 0;
            transfer.Transfer(maximumSize, "m_MaximumSize");
            if constexpr (kSafeRead)
            {
                // Both sizes take the single stored one, so a stored 10 gives 10 by 10. If the
                // property was not read, width and height keep their values instead of becoming 0.
                if (transfer.DidReadLastProperty())
                {
                    m_Width = maximumSize;
                    m_Height = maximumSize;
                }
            }
        }
        else
        {
            transfer.Transfer(m_Width, "m_Width");
            transfer.Transfer(m_Height, "m_Height");
        }
        if constexpr (kSafeRead)
            m_GenerateMipmaps = true;
        transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
        transfer.Align();
        transfer.Transfer(m_Textures, "m_Textures");
        transfer.Transfer(m_Data.m_Flags, "m_Flags");
        // The input-changed bit is run-time state: a write has stored the word
        // as it was, memory ends without it.
        m_Data.m_Flags &= ~(uint32_t)kProceduralInputChangedSinceLoad;
        // Needs the flags just read and must precede the transfer of m_LoadingBehavior: the old
        // flag bit supplies a starting value, 1 if set and 0 if not, which a stored
        // m_LoadingBehavior can then replace. The bit is cleared so that it does not live on
        // beside the new field.
        if constexpr (TransferFunction::IsReading())
        {
            m_Data.m_LoadingBehavior = (m_Data.m_Flags & kProceduralLegacyGenerateAtLoad) != 0 ? 1 : 0;
            m_Data.m_Flags &= ~(uint32_t)kProceduralLegacyGenerateAtLoad;
        }
        // Passing through a local fixes the transferred type at 32 bits; the copy back is what
        // makes a read take effect.
        int32_t loadingBehavior = m_Data.m_LoadingBehavior;
        transfer.Transfer(loadingBehavior, "m_LoadingBehavior");
        m_Data.m_LoadingBehavior = loadingBehavior;
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        transfer.Transfer(m_Data.m_Inputs, "m_Inputs");
        transfer.Transfer(m_Data.m_PrototypeName, "m_PrototypeName");
        transfer.Align();
    }

    // Shared by both branches above, so a remap also fills in an empty prototype name.
    if (m_Data.m_PrototypeName.empty())
        m_Data.m_PrototypeName = GetName();

    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
        transfer.Transfer(m_Data.m_Hash, "m_Hash");
    }
}

// The first texture with a matching name wins. References that yield no texture are passed over,
// and null means that none matched.
ProceduralTexture* ProceduralMaterial::GetGeneratedTexture(const std::string& name) const
{
    for (const TextureReference& reference : m_Textures)
    {
        ProceduralTexture* texture = reference;
        if (texture != nullptr && name == texture->GetName())
            return texture;
    }
    return nullptr;
}

// Works in two passes: the matching property names are gathered first and set afterwards, so
// SetTexture does not run while the saved properties are being iterated. Each property that shows
// the texture ID is replaced, and those without a texture are left alone.
void ProceduralMaterial::ReplaceTextureProperties(TextureID textureID, Texture* texture)
{
    std::vector<int> names;
    for (const auto& entry : std::as_const(GetSavedProperties()).m_TexEnvs)
    {
        const Texture* current = entry.second.m_Texture;
        if (current != nullptr && current->GetTextureID() == textureID)
            names.push_back(entry.first.index);
    }
    for (int name : names)
        SetTexture(name, texture);
}

IMPLEMENT_OBJECT_CLASS(ProceduralMaterial, ProceduralMaterial)
IMPLEMENT_OBJECT_SERIALIZE(ProceduralMaterial)
