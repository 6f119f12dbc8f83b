#include "Runtime/Graphics/TrailRenderer.h"

#include "Runtime/Objects/ObjectImplement.h"

TrailRenderer::TrailRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(kRendererTrail, label, mode)
    , m_Time(5.0f)
    , m_StartWidth(1.0f)
    , m_EndWidth(1.0f)
    , m_Autodestruct(false)
    
{
}

TrailRenderer::~TrailRenderer()
{
}

void TrailRenderer::Clear()
{
    m_Points.clear_dealloc();
}

IMPLEMENT_OBJECT_CLASS(TrailRenderer, TrailRenderer)
