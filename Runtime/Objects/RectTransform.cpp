#include "Runtime/Objects/RectTransform.h"

#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/AllowNameConversions.h"

UI::RectTransform::RectTransform(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_AnchoredPosition(0.0f, 0.0f), m_RectDirty(false)
{
}

UI::RectTransform::~RectTransform()
{
}

void UI::RectTransform::InitializeClass()
{
    RegisterAllowNameConversion("RectTransform", "m_Position", "m_AnchoredPosition");
}

void UI::RectTransform::CleanupClass()
{
}

void UI::RectTransform::GetWorldSpace(Vector3f& position, Rectf& rect) const
{
    position = GetPosition();
    rect = Rectf();
}

void UI::RectTransform::SetWorldSpace(const Vector3f&, const Rectf&)
{
}

template<class TransferFunction>
void UI::RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(UI::RectTransform, RectTransform)
IMPLEMENT_OBJECT_SERIALIZE(UI::RectTransform)
