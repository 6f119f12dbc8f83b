#include "Runtime/Shaders/Material.h"

#include "Runtime/GfxDevice/threaded/ThreadedObjects.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectImplement.h"

namespace
{
int s_ResetAllCachedPassesCount = 0;
Orvel::Material* s_DefaultMaterial = nullptr;
}

Orvel::Material::Material(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_SharedMaterialData(ORVEL_NEW(SharedMaterialData, kMemMaterial)(kMemMaterial))
{
}

Orvel::Material::~Material()
{
    m_SharedMaterialData->Release();
}

void Orvel::Material::InitializeClass()
{
}

void Orvel::Material::CleanupClass()
{
    DestroySingleObject(s_DefaultMaterial);
    s_DefaultMaterial = nullptr;
}

SharedMaterialData* Orvel::Material::AcquireSharedMaterialData()
{
    m_SharedMaterialData->AddRef();
    return m_SharedMaterialData;
}

int Orvel::Material::GetOverrideTag(int) const
{
    return -1;
}

Orvel::Material* Orvel::Material::GetDefault()
{
    if (s_DefaultMaterial == nullptr)
    {
        s_DefaultMaterial = static_cast<Material*>(
            Object::Produce(ClassTraits_Material::kClassID, 0, kMemMaterial, kCreateObjectDefault));
        s_DefaultMaterial->Reset();
        s_DefaultMaterial->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    return s_DefaultMaterial;
}

template<class TransferFunction>
void Orvel::Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(Orvel::Material, Material)
IMPLEMENT_OBJECT_SERIALIZE(Orvel::Material)

namespace Orvel
{
void Material::CachedShaderEntry::Release()
{
    if (m_DisplayList != nullptr)
        m_DisplayList->Release();
    m_DisplayList = nullptr;
    m_ChannelAssigns = nullptr;
}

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
            for (int i = position; i > 0; --i)
                m_MRUIndices[i] = m_MRUIndices[i - 1];
            m_MRUIndices[0] = index;
            return &slot;
        }
    }
    return nullptr;
}

void Material::CachedShaderPass::InsertEntry(const CachedShaderEntry& entry)
{
    const int victim = m_MRUIndices[kSlotCount - 1] & kSlotMask;
    CachedShaderEntry& slot = m_Slots[victim];
    slot.Release();
    slot = entry;
    for (int i = kSlotCount - 1; i > 0; --i)
        m_MRUIndices[i] = m_MRUIndices[i - 1];
    m_MRUIndices[0] = (uint8_t)(victim | kInUse);
}

void Material::CachedShaderPass::ResetMRUIndices()
{
    for (int i = 0; i < kSlotCount; ++i)
        m_MRUIndices[i] = (uint8_t)(kSlotCount - 1 - i);
}

void Material::CachedShaderPass::ReleaseAll()
{
    for (CachedShaderEntry& slot : m_Slots)
        slot.Release();
    ResetMRUIndices();
}

void Material::ResetAllMaterialsCachedPasses()
{
    ++s_ResetAllCachedPassesCount;
}

int Material::GetResetAllMaterialsCachedPassesCount()
{
    return s_ResetAllCachedPassesCount;
}
}
