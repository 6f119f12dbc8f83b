#include "Runtime/Player/Cursors.h"

namespace
{
Texture2D* gDefaultCursor = nullptr;
Vector2f gDefaultHotspot;
}

namespace Cursors
{
void InitializeCursors(Texture2D* texture, const Vector2f& hotspot)
{
    gDefaultCursor = texture;
    gDefaultHotspot = hotspot;
}

void ResetCursor() {}

Texture2D* GetDefaultCursorTexture()
{
    return gDefaultCursor;
}

Vector2f GetDefaultCursorHotspot()
{
    return gDefaultHotspot;
}
}
