#include "Runtime/Graphics/LineRenderer.h"

#include "Runtime/Objects/ObjectImplement.h"

LineRenderer::LineRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(kRendererLine, label, mode)
    , m_StartWidth(1.0f)
    , m_EndWidth(1.0f)
    , m_StartColor(255, 255, 255, 255)
    , m_EndColor(255, 255, 255, 255)
    
    , m_UseWorldSpace(true)
{
    m_Positions.resize_initialized(2, Vector3f(0.0f, 0.0f, 0.0f));
    m_Positions[1] = Vector3f(0.0f, 0.0f, 1.0f);
}

LineRenderer::~LineRenderer()
{
}

void LineRenderer::SetVertexCount(int count)
{
    m_Positions.resize_initialized(count > 0 ? (size_t)count : 0, Vector3f(0.0f, 0.0f, 0.0f));
    BoundsChanged();
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    if (index < 0 || (size_t)index >= m_Positions.size())
        return;
    m_Positions[index] = position;
    BoundsChanged();
}

void LineRenderer::SetPositions(const Vector3f* positions, int count)
{
    m_Positions.assign(positions, positions + (count > 0 ? count : 0));
    BoundsChanged();
}

void LineRenderer::SetUseWorldSpace(bool useWorldSpace)
{
    m_UseWorldSpace = useWorldSpace;
    BoundsChanged();
}

IMPLEMENT_OBJECT_CLASS(LineRenderer, LineRenderer)
