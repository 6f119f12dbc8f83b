/*
 * Gives a new flare component brightness 1, fade speed 3 and white, and keeps its flare asset by
 * instance ID, 0 for none.
 */
#include "Runtime/Graphics/LensFlare.h"

#include "Runtime/Objects/ObjectImplement.h"

LensFlare::LensFlare(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Brightness(1.0f), m_FadeSpeed(3.0f), m_Color(1.0f, 1.0f, 1.0f, 1.0f)
{
}

LensFlare::~LensFlare()
{
}

void LensFlare::SetFlare(Object* flare)
{
    m_Flare.SetInstanceID(flare != nullptr ? flare->GetInstanceID() : 0);
}

IMPLEMENT_OBJECT_CLASS(LensFlare, LensFlare)
