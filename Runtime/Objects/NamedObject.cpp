/*
 * Keeps an object's name as an interned string that starts empty, is released with the object and
 * is serialized as a hidden field after the base class's fields.
 */
#include "Runtime/Objects/NamedObject.h"

#include <cstring>

#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/ObjectTransfer.h"

NamedObject::NamedObject(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_Name.create_empty();
}

NamedObject::~NamedObject()
{
    m_Name.cleanup();
}

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    // An unchanged text isn't interned again; null has become "" by now because strcmp needs a
    // real string.
    if (std::strcmp(name, m_Name.c_str()) == 0)
        return;
    m_Name.assign(name, GetMemoryLabel());
}

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Names read from data are held under String, not under the object's label.
    TransferConstantString(m_Name, "m_Name", kHiddenFieldFlag, kMemString, transfer);
}

IMPLEMENT_OBJECT_CLASS(NamedObject, NamedObject)
IMPLEMENT_OBJECT_SERIALIZE(NamedObject)
