/*
 * Serializes a list of object references and a list of bundle names, and flattens the references
 * into plain instance IDs for a caller's array.
 */
#include "Runtime/Serialize/PreloadData.h"

#include "Runtime/Objects/ObjectImplement.h"

PreloadData::PreloadData(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_Assets(MemLabel(label)), m_Dependencies(MemLabel(label))
{
}

PreloadData::~PreloadData()
{
}

void PreloadData::GetInstanceIDArray(dynamic_array<int>& out) const
{
    // Cleared first, so a reused array ends up with exactly one ID per entry of m_Assets, repeats
    // included.
    out.clear();
    out.reserve(m_Assets.size());
    for (size_t i = 0; i < m_Assets.size(); ++i)
        out.push_back(m_Assets[i].GetInstanceID());
}

template<class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
    // Bundle names hold no reference.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Transfer(m_Dependencies, "m_Dependencies");
}

IMPLEMENT_OBJECT_CLASS(PreloadData, PreloadData)
IMPLEMENT_OBJECT_SERIALIZE(PreloadData)
