#pragma once

#include "Runtime/Math/Vector2.h"

class Texture2D;

namespace Cursors
{
/// Installs texture as the default cursor with its hot spot; null gives the
/// system arrow. Until the platform cursors exist the choice is only recorded.
void InitializeCursors(Texture2D* texture, const Vector2f& hotspot);

/// Makes the current cursor the system's cursor again (once per frame).
void ResetCursor();

/// The default cursor last installed (null: the system arrow) and its hot spot.
Texture2D* GetDefaultCursorTexture();
Vector2f GetDefaultCursorHotspot();
}
