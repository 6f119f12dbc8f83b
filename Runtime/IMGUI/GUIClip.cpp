// The GUI clip stack: every push cuts the new area to its parent and rewrites
// the event's mouse values into the new top's coordinates; on a repaint it also
// loads the projection that draws the top's coordinates at their pixels and
// the clip rectangle the GUI shaders cut against.

#include "Runtime/IMGUI/GUIClip.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Takes the line from the caller, because __LINE__ written here would report this helper for every
// message.
void LogError(const char* message, int line)
{
    DebugStringToFile(message, 0, __FILE__, line, 1);
}

bool ActiveTargetIsBackBuffer(GfxDevice& device)
{
    const RenderSurfaceHandle color = device.GetActiveRenderColorSurface(0);
    // An invalid handle counts as the back buffer, and testing it first keeps color.object from
    // being read in that case.
    return !color.IsValid() || color.object->backBuffer;
}

/// Hands the projection to the device with texel offsets and an identity view.
void LoadProjection(Matrix4x4f projection)
{
    GfxDevice& device = GetGfxDevice();
    ApplyTexelOffsetsToPixelMatrix(true, projection, ActiveTargetIsBackBuffer(device));
    device.SetProjectionMatrix(projection);
    // The GUI matrix is already multiplied into the projection, so the view must add nothing.
    device.SetViewMatrix(Matrix4x4f());
}

// In a * b, b acts first on a point; Apply relies on this order.
Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f result = a;
    result *= b;
    return result;
}
}

// Maps a point at z 0 through a column-major matrix, with the translation in elements 12 and 13,
// and divides by w. A scale of 2 and a translation of 10 take x 3 to 16. When w is almost zero the
// result is (0, 0) instead of a huge or infinite value.
Vector2f ProjectGUIPoint(const Matrix4x4f& m, const Vector2f& p)
{
    const float x = m[0] * p.x + m[4] * p.y + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[13];
    const float w = m[3] * p.x + m[7] * p.y + m[15];
    if (std::fabs(w) > 1e-7f)
        return Vector2f(x / w, y / w);
    return Vector2f(0.0f, 0.0f);
}

GUIClipState::GUIClipState() : m_Enabled(0)
{
}

void GUIClipState::BeginOnGUI(InputEvent& event)
{
    // These two absolute positions are the source of all later mouse values. Each push or pop
    // recomputes from them instead of adjusting the event again, so nothing accumulates.
    m_AbsoluteMousePosition = event.mousePosition;
    m_AbsoluteLastMousePosition = event.mousePosition - event.delta;
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_GUIClips.clear();
    // The root spans -10000 to 30000, and its scroll offset of 10000 cancels its corner of -10000.
    // A mouse x of 50 becomes 50 - 10000 + 10000 = 50, so root coordinates equal the absolute
    // ones.
    const RectT<float> root(-10000.0f, -10000.0f, 40000.0f, 40000.0f);
    m_GUIClips.push_back(GUIClip(root, root, Vector2f(10000.0f, 10000.0f), Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f)));
    Apply(event, m_GUIClips.back());
}

void GUIClipState::EndOnGUI(InputEvent& event)
{
    // An event that was used or ignored may leave the stack unbalanced without an error being
    // logged.
    if (event.type != InputEvent::kIgnore && event.type != InputEvent::kUsed)
    {
        if (m_GUIClips.empty())
        {
            LogError("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)",
                     __LINE__);
            return;
        }
        if (m_GUIClips.size() > 1)
            LogError("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)",
                     __LINE__);
    }
    if (!m_GUIClips.empty())
        m_GUIClips.pop_back();
    // Gives the caller back the values from BeginOnGUI. A mouse x of 100 with delta 4 was stored
    // as 100 and 96, which yields 4 again.
    event.delta = m_AbsoluteMousePosition - m_AbsoluteLastMousePosition;
    event.mousePosition = m_AbsoluteMousePosition;
}

void GUIClipState::EndThroughException()
{
    m_GUIClips.clear();
}

// Positions the new area relative to the parent's scrolled content, cuts it to the parent's
// physical rectangle and makes it the top. An area entirely outside gets size zero but is still
// pushed, so the matching Pop stays valid.
void GUIClipState::Push(InputEvent& event, const RectT<float>& screenRect, Vector2f scrollOffset,
                        const Vector2f& renderOffset, bool resetOffset)
{
    if (m_GUIClips.empty())
    {
        LogError("GUIClip pushing empty stack not allowed.", __LINE__);
        return;
    }
    const GUIClip& parent = m_GUIClips.back();
    const Vector2f parentPos(parent.physicalRect.x, parent.physicalRect.y);
    Vector2f pos = Vector2f(screenRect.x, screenRect.y) + parentPos + parent.scrollOffset;
    // The far corner is fixed before the near one is cut; taken afterwards, it would move along
    // and the area would keep its full size.
    Vector2f far = pos + Vector2f(screenRect.width, screenRect.height);
    if (pos.x < parentPos.x)
    {
        // Cutting the near edge must not shift the content, so the scroll offset takes up the
        // difference. With the parent at x 100 and unscrolled, an area at -20 of width 50 starts
        // at 80: it is cut to 100 with width 30, and the scroll offset drops by 20. Local x at
        // absolute 100 is then 100 + 20 - 100 = 20, the part cut off.
        scrollOffset.x += pos.x - parentPos.x;
        pos.x = parentPos.x;
    }
    if (pos.y < parentPos.y)
    {
        scrollOffset.y += pos.y - parentPos.y;
        pos.y = parentPos.y;
    }
    far.x = std::min(far.x, parentPos.x + parent.physicalRect.width);
    far.y = std::min(far.y, parentPos.y + parent.physicalRect.height);
    Vector2f size(far.x > pos.x ? far.x - pos.x : 0.0f, far.y > pos.y ? far.y - pos.y : 0.0f);

    // Built in a local first, because push_back may move the storage that parent refers to.
    GUIClip clip;
    if (!resetOffset)
    {
        clip = GUIClip(screenRect, RectT<float>(pos.x, pos.y, size.x, size.y), scrollOffset,
                       parent.renderOffset + renderOffset, parent.globalScrollOffset + scrollOffset);
    }
    else
    {
        // Undoes the matrix's scale for this area; the small addend avoids dividing by a scale of
        // exactly zero. With scale 2 and a size of 100 at position 0, the position becomes 25 and
        // the size 50, so the area shrinks about its centre.
        const Vector2f inv(1.0f / (m_Matrix.Get(0, 0) + 0.000001f), 1.0f / (m_Matrix.Get(1, 1) + 0.000001f));
        pos.x += (1.0f - inv.x) * size.x * 0.5f;
        pos.y += (1.0f - inv.y) * size.y * 0.5f;
        size = Vector2f(inv.x * size.x, inv.y * size.y);
        const Vector2f scroll(inv.x * m_Matrix.Get(0, 3), inv.y * m_Matrix.Get(1, 3));
        clip = GUIClip(screenRect, RectT<float>(pos.x, pos.y, size.x, size.y), scroll, renderOffset + pos + scroll,
                       parent.globalScrollOffset + scroll);
    }
    m_GUIClips.push_back(clip);
    Apply(event, m_GUIClips.back());
}

// Keeps the root in place, which EndOnGUI removes. Applying the uncovered clip returns the event,
// and on a repaint the projection, to the parent's coordinates.
void GUIClipState::Pop(InputEvent& event)
{
    if (m_GUIClips.size() <= 1)
    {
        LogError("Invalid GUIClip stack popping", __LINE__);
        return;
    }
    m_GUIClips.pop_back();
    Apply(event, m_GUIClips.back());
}

void GUIClipState::CalculateMouseValues(InputEvent& event)
{
    if (m_GUIClips.empty())
        return;
    const GUIClip& top = m_GUIClips.back();
    const Vector2f topPos(top.physicalRect.x, top.physicalRect.y);
    // The inverse matrix comes first, because clip rectangles are kept in the space before the GUI
    // matrix. With the top at 100 and a scroll offset of -20, a mouse at 130 becomes 130 + 20 -
    // 100 = 50.
    const Vector2f p = ProjectGUIPoint(m_InverseMatrix, m_AbsoluteMousePosition);
    event.mousePosition = p - top.scrollOffset - topPos;
    const RectT<float>& r = top.physicalRect;
    // The far edges are excluded, so two areas sharing an edge never both contain the mouse, and
    // an empty area never does.
    m_Enabled = p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
    // A wheel event's delta is the scroll amount, not mouse movement, so it stays as it came. For
    // other events both end points are mapped and subtracted, so under a scale of 2 a move of 10
    // becomes 5.
    if (event.type != InputEvent::kScrollWheel)
    {
        const Vector2f q = ProjectGUIPoint(m_InverseMatrix, m_AbsoluteLastMousePosition) - top.scrollOffset - topPos;
        event.delta = event.mousePosition - q;
    }
}

void GUIClipState::Apply(InputEvent& event, GUIClip& clip)
{
    CalculateMouseValues(event);
    // The physical rectangle seen in local coordinates: a scroll offset of -20 and a width of 30
    // show x 20 to 50.
    m_VisibleRect = RectT<float>(-clip.scrollOffset.x, -clip.scrollOffset.y, clip.physicalRect.width,
                                 clip.physicalRect.height);
    // Other events need the mouse values and visible area alone, so they leave the device state
    // untouched.
    if (event.type != InputEvent::kRepaint)
        return;

    float screenWidth, screenHeight;
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        screenWidth = (float)active->GetWidth();
        screenHeight = (float)active->GetHeight();
    }
    else
    {
        screenWidth = (float)GetScreenManager().GetWidth();
        screenHeight = (float)GetScreenManager().GetHeight();
    }
    const float width = clip.physicalRect.width;
    const float height = clip.physicalRect.height;
    // Shrinks by the clip's share of the target, which the pixel matrix below reverses by
    // stretching a clip-sized rectangle over the whole target. For a 200 wide clip on 800 pixels,
    // x 40 becomes 10, and the factor 800 / 200 brings it back to 40.
    const Vector2f s(std::max(width, 0.0f) / screenWidth, std::max(height, 0.0f) / screenHeight);
    const Vector2f t = ProjectGUIPoint(
        m_Matrix, Vector2f(clip.physicalRect.x, clip.physicalRect.y) - clip.renderOffset);
    Matrix4x4f trs;
    trs.SetTRS(Vector3f(t.x * s.x, t.y * s.y, 0.0f), Quaternionf::identity(), Vector3f(s.x, s.y, 1.0f));
    SetGLViewport(RectT<float>(0.0f, 0.0f, screenWidth, screenHeight));

    const Vector2f q = ProjectGUIPoint(m_Matrix, -clip.scrollOffset);
    const float ppp = GetGUIState().m_PixelsPerPoint;
    // The negative height makes y run downwards. Dividing by the pixels per point shrinks the
    // mapped rectangle, so at 2 each GUI unit covers two pixels.
    const RectT<float> r(s.x * q.x, s.y * q.y + height / ppp, width / ppp, -height / ppp);
    Matrix4x4f pixel;
    CalcPixelMatrix(r, pixel);
    // A vertex passes through the GUI matrix first, then the clip's scale and offset, then the
    // pixel mapping; another order would scale the clip offset wrongly.
    LoadProjection(Multiply(Multiply(pixel, trs), m_Matrix));
    GUIStyle::SetGUIClipRect(m_VisibleRect);
}

void GUIClipState::Reapply(InputEvent& event)
{
    if (!m_GUIClips.empty())
        Apply(event, m_GUIClips.back());
}

void GUIClipState::SetMatrix(InputEvent& event, const Matrix4x4f& matrix)
{
    // Inverts into a local, so a matrix that cannot be inverted leaves the current pair unchanged.
    // The two members must always be each other's inverse: drawing uses one and mouse mapping the
    // other.
    Matrix4x4f inverse;
    if (!InvertMatrix4x4_Full(matrix.GetPtr(), inverse.GetPtr()))
    {
        LogError("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale "
                 "by 0 on Z-axis?",
                 __LINE__);
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    // Mouse values and projection depend on the matrix, so the current top has to be applied
    // again.
    Reapply(event);
}

// The same mapping that CalculateMouseValues uses for the event, for any absolute point.
Vector2f GUIClipState::Clip(const Vector2f& absolute) const
{
    if (m_GUIClips.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClip& top = m_GUIClips.back();
    return ProjectGUIPoint(m_InverseMatrix, absolute) - top.scrollOffset -
           Vector2f(top.physicalRect.x, top.physicalRect.y);
}

Vector2f GUIClipState::Unclip(const Vector2f& local) const
{
    if (m_GUIClips.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClip& top = m_GUIClips.back();
    return ProjectGUIPoint(m_Matrix, local) + top.scrollOffset + Vector2f(top.physicalRect.x, top.physicalRect.y);
}

// Rectangles are only moved: the GUI matrix plays no part, and width and height pass through
// unchanged.
RectT<float> GUIClipState::Clip(const RectT<float>& absolute) const
{
    if (m_GUIClips.empty())
        return RectT<float>();
    const GUIClip& top = m_GUIClips.back();
    return RectT<float>(absolute.x - top.globalScrollOffset.x - top.physicalRect.x,
                        absolute.y - top.globalScrollOffset.y - top.physicalRect.y, absolute.width, absolute.height);
}

RectT<float> GUIClipState::Unclip(const RectT<float>& local) const
{
    if (m_GUIClips.empty())
        return RectT<float>();
    const GUIClip& top = m_GUIClips.back();
    return RectT<float>(local.x + top.scrollOffset.x + top.physicalRect.x,
                        local.y + top.scrollOffset.y + top.physicalRect.y, local.width, local.height);
}

// The rectangle as it was given to Push, before any cutting to the parent.
RectT<float> GUIClipState::GetTopRect() const
{
    return m_GUIClips.empty() ? RectT<float>() : m_GUIClips.back().screenRect;
}

// Distance from the first clip above the root to the top, measured between their cut corners: (10,
// 20) and (30, 50) give (20, 30). With fewer than three entries there is no clip beyond the first,
// so it is zero.
Vector2f GUIClipState::GetOffset() const
{
    if (m_GUIClips.size() < 3)
        return Vector2f(0.0f, 0.0f);
    const RectT<float>& top = m_GUIClips.back().physicalRect;
    const RectT<float>& first = m_GUIClips[1].physicalRect;
    return Vector2f(top.x - first.x, top.y - first.y);
}

void GUIClipState::LoadPixelMatrix(float left, float right, float bottom, float top, const Matrix4x4f& matrix)
{
    Matrix4x4f pixel;
    // A bottom of 600 and a top of 0 give y 600 and height -600, the same downward y that Apply
    // sets up.
    CalcPixelMatrix(RectT<float>(left, bottom, right - left, top - bottom), pixel);
    LoadProjection(Multiply(pixel, matrix));
}
