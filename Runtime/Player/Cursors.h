#pragma once

// The player's mouse cursor: a texture with a hotspot becomes a hardware
// cursor (a platform cursor made of its pixels, cached per texture) or a
// software cursor the engine draws at the end of each frame while the system
// shows an invisible one. The player settings' default is installed at start.

#include <map>
#include <memory>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class NSCursor;
class Texture2D;

/// 0 a hardware cursor, 1 forced software; other values make a software cursor.
typedef int CursorMode;
enum { kCursorModeAuto = 0, kCursorModeForceSoftware = 1 };

namespace Cursors
{
/// Installs texture as the default cursor with its hotspot; null gives the system arrow.
void InitializeCursors(Texture2D* texture, const Vector2f& hotspot);
/// Changes the cursor; a null texture makes the default current again.
void SetCursor(Texture2D* texture, const Vector2f& hotspot, CursorMode mode);
/// Makes the current cursor the system's cursor again (once per frame).
void ResetCursor();
/// The software cursor's texture, or null (none, or no longer existing).
Texture2D* GetSoftwareCursor();
Vector2f GetCursorHotspot();
std::shared_ptr<NSCursor> GetHardwareCursor();
/// Draws the software cursor at the mouse position while the cursor is shown.
void RenderSoftwareCursor();
/// Releases every cursor and the manager.
void CleanupCursors();
/// A platform cursor from the texture's pixels (rows reversed: the texture's
/// first row is its bottom one); a texture whose pixels cannot be read gives
/// a fully transparent cursor of its size.
std::shared_ptr<NSCursor> CreateNSCursor(Texture2D* texture, const Vector2f& hotspot);

/// The default cursor last installed (null: the system arrow) and its hotspot.
Texture2D* GetDefaultCursorTexture();
Vector2f GetDefaultCursorHotspot();

/// A cache entry: the platform cursor, the software texture (0: hardware) and the hotspot.
struct OrvelCursor
{
    std::shared_ptr<NSCursor> cursor;
    int softwareTexture = 0;
    Vector2f hotspot;
};

class CursorManager
{
public:
    std::shared_ptr<NSCursor> defaultCursor;
    int defaultSoftwareTexture = 0;
    Vector2f defaultHotspot;
    std::shared_ptr<NSCursor> currentCursor;
    int currentSoftwareTexture = 0;
    Vector2f currentHotspot;
    std::map<TextureID, OrvelCursor> cache;
};
/// The manager, made on first use (tests).
CursorManager& GetCursorManager();
}
