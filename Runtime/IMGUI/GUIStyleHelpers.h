#pragma once

// Small helpers the style code shares. The GUI holds textures, fonts and skins
// by instance ID and resolves them on every use.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/PPtr.h"

namespace IMGUI
{
/// The object of the instance ID (loaded when needed), or null.
template<class T>
T* Resolve(int instanceID)
{
    PPtr<Object> reference;
    reference.SetInstanceID(instanceID);
    return dynamic_cast<T*>(static_cast<Object*>(reference));
}

/// Component-wise product.
inline ColorRGBAf MultiplyColors(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

/// The rectangle shrunk by the padding.
template<class Offset>
RectT<float> PaddedRect(const Offset& padding, const RectT<float>& rect)
{
    return RectT<float>(rect.x + padding.m_Left, rect.y + padding.m_Top, rect.width - padding.m_Left - padding.m_Right,
                        rect.height - padding.m_Top - padding.m_Bottom);
}

/// Left and top edges inclusive, right and bottom exclusive.
inline bool RectContains(const RectT<float>& rect, const Vector2f& p)
{
    return p.x >= rect.x && p.x < rect.x + rect.width && p.y >= rect.y && p.y < rect.y + rect.height;
}
}
