#include "Runtime/Serialize/PreloadData.h"

#include "Runtime/Objects/ObjectImplement.h"

PreloadData::PreloadData(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_Assets(label)
{
}

PreloadData::~PreloadData()
{
}

void PreloadData::GetInstanceIDArray(dynamic_array<int>& out) const
{
    out.clear();
    out.reserve(m_Assets.size());
    for (size_t i = 0; i < m_Assets.size(); ++i)
        out.push_back(m_Assets[i].GetInstanceID());
}

IMPLEMENT_OBJECT_CLASS(PreloadData, PreloadData)
