/*
 * Starts each projector with a perspective frustum and a zero ignore mask, then supplies the
 * class's object-system definitions through the macro.
 */
#include "Runtime/Graphics/Projector.h"

#include "Runtime/Objects/ObjectImplement.h"

Projector::Projector(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_NearClipPlane(0.1f)
    , m_FarClipPlane(100.0f)
    , m_FieldOfView(60.0f)
    , m_AspectRatio(1.0f)
    , m_Orthographic(false)
    , m_OrthographicSize(10.0f)
    , m_IgnoreLayers(0)
{
}

Projector::~Projector()
{
}

IMPLEMENT_OBJECT_CLASS(Projector, Projector)
