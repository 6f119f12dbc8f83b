#pragma once

#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class InputEvent;

/// One clip area of the GUI clip stack.
struct GUIClip
{
    GUIClip() {}
    GUIClip(const RectT<float>& inScreenRect, const RectT<float>& inPhysicalRect, const Vector2f& inScrollOffset,
            const Vector2f& inRenderOffset, const Vector2f& inGlobalScrollOffset)
        : physicalRect(inPhysicalRect), screenRect(inScreenRect), scrollOffset(inScrollOffset),
          globalScrollOffset(inGlobalScrollOffset), renderOffset(inRenderOffset)
    {
    }

    /// The rectangle in absolute coordinates, cut to the parent's.
    RectT<float> physicalRect;
    /// The rectangle as pushed, in the parent's coordinates.
    RectT<float> screenRect;
    /// The own scroll offset, shifted where the rectangle was cut on its left or top.
    Vector2f scrollOffset;
    /// The scroll offsets of the clip and its parents added up.
    Vector2f globalScrollOffset;
    /// The origin of the render target the GUI draws into, accumulated.
    Vector2f renderOffset;
};

/// The clip stack, the GUI matrix and the absolute mouse values of one GUI
/// state. Changing the top or the matrix rewrites the event's mouse values into
/// the top clip's coordinates and, on a repaint, loads its projection.
class GUIClipState
{
public:
    GUIClipState();

    /// Start of an OnGUI call: identity matrices, the root clip pushed and applied.
    void BeginOnGUI(InputEvent& event);
    /// End of an OnGUI call: the balance check, the root removed, absolute mouse values restored.
    void EndOnGUI(InputEvent& event);
    /// Empties the stack after a managed exception; nothing logged or restored.
    void EndThroughException();
    void Push(InputEvent& event, const RectT<float>& screenRect, Vector2f scrollOffset, const Vector2f& renderOffset,
              bool resetOffset);
    void Pop(InputEvent& event);
    void Apply(InputEvent& event, GUIClip& clip);
    void Reapply(InputEvent& event);
    /// Takes an invertible matrix; any other is refused with an error.
    void SetMatrix(InputEvent& event, const Matrix4x4f& matrix);
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    void CalculateMouseValues(InputEvent& event);

    /// Absolute point to top-clip point.
    Vector2f Clip(const Vector2f& absolute) const;
    /// Top-clip point to absolute point.
    Vector2f Unclip(const Vector2f& local) const;
    /// Subtracts the accumulated scroll offset (not the inverse of the rectangle Unclip).
    RectT<float> Clip(const RectT<float>& absolute) const;
    /// Adds the top's own scroll offset.
    RectT<float> Unclip(const RectT<float>& local) const;
    RectT<float> GetTopRect() const;
    /// The top's physical rectangle; the stack must not be empty.
    RectT<float> GetTopMostPhysicalRect() const { return m_GUIClips.back().physicalRect; }
    Vector2f GetOffset() const;
    const RectT<float>& GetVisibleRect() const { return m_VisibleRect; }
    bool GetEnabled() const { return m_Enabled != 0; }
    int GetCount() const { return (int)m_GUIClips.size(); }
    void SetAbsoluteMousePosition(const Vector2f& position) { m_AbsoluteMousePosition = position; }
    const Vector2f& GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }

    /// Loads the pixel matrix of the rectangle times the matrix as the device projection.
    static void LoadPixelMatrix(float left, float right, float bottom, float top, const Matrix4x4f& matrix);

    std::vector<GUIClip> m_GUIClips;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_AbsoluteLastMousePosition;
    RectT<float> m_VisibleRect;
    int m_Enabled;
};

/// p through the matrix, divided by w; (0, 0) when |w| <= 1e-7.
Vector2f ProjectGUIPoint(const Matrix4x4f& matrix, const Vector2f& p);
