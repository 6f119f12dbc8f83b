/*
 * Chooses between a platform cursor built from a texture and a cursor the engine draws itself, and
 * remembers the choice in one shared manager. SetCursor finds or builds a cache entry and copies
 * it into the manager's current fields, which ResetCursor and RenderSoftwareCursor read later.
 * InitializeCursors fills the default fields that a null texture falls back to; it is reached
 * through a settings hook installed during static initialisation.
 */
#include "Runtime/Player/Cursors.h"

#include <cmath>
#include <memory>
#include <vector>

#include "Platform/AppKit/NSCursor.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Settings/SettingsHooks.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/legacy-gui/DrawGUITexture.h"

namespace
{
Cursors::CursorManager* s_CursorManager = nullptr;
Texture2D* gDefaultCursor = nullptr;

bool SameHotspot(const Vector2f& a, const Vector2f& b)
{
    // The tolerance absorbs rounding noise, so a hotspot that is practically unchanged does not
    // force a new cursor.
    return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f;
}

Texture2D* SoftwareTexture(int instanceID)
{
    // Zero stands for "no software cursor". Other ids are resolved at each call, so a destroyed
    // texture gives null instead of a dangling pointer.
    if (instanceID == 0)
        return nullptr;
    PPtr<Texture2D> texture;
    texture.SetInstanceID(instanceID);
    return texture;
}

void MakeDefaultCurrent(Cursors::CursorManager& m)
{
    // Cursor, software texture and hotspot belong together and are switched as one; mixing them
    // would draw the wrong image or shift the click point.
    m.currentCursor = m.defaultCursor;
    m.currentSoftwareTexture = m.defaultSoftwareTexture;
    m.currentHotspot = m.defaultHotspot;
    if (m.currentCursor)
        m.currentCursor->set();
}

// The built-in black texture's look (4 x 4, every channel 0), as pixels.
std::shared_ptr<NSCursor> InvisibleCursor()
{
    Texture2D* black = builtintex::GetBlackTexture();
    if (black != nullptr)
        return Cursors::CreateNSCursor(black, Vector2f(0, 0));
    // 4 x 4 pixels of 4 channels make 64 zero bytes; with alpha 0 nothing is visible.
    const std::vector<uint8_t> clear(4 * 4 * 4, 0);
    return NSCursor::fromRGBA(4, 4, clear.data(), 0, 0);
}
} // namespace

namespace Cursors
{
CursorManager& GetCursorManager()
{
    if (s_CursorManager == nullptr)
        s_CursorManager = new CursorManager();
    return *s_CursorManager;
}

std::shared_ptr<NSCursor> CreateNSCursor(Texture2D* texture, const Vector2f& hotspot)
{
    // Negative sizes are clamped to 0, which keeps the buffer size below from wrapping to a huge
    // value.
    const int width = texture->GetGLWidth() > 0 ? texture->GetGLWidth() : 0;
    const int height = texture->GetGLHeight() > 0 ? texture->GetGLHeight() : 0;
    // Unreadable pixels leave the image cleared: a transparent cursor.
    std::vector<uint8_t> image((size_t)width * height * 4, 0);
    if (width > 0 && height > 0)
    {
        // The reference wraps the vector's memory without owning it, with tightly packed rows of
        // width * 4 bytes, so the extraction writes straight into image.
        ImageReference reference(width, height, width * 4, kTexFormatRGBA32, image.data());
        texture->ExtractImageImpl(&reference, ImageReference::kBlitBilinearScale, true, 0);
    }
    // The texture's first row is its bottom row; the cursor's is its top row.
    std::vector<uint8_t> rows(image.size());
    // With a height of 4, y = 0 copies source row 3 and y = 3 copies source row 0.
    for (int y = 0; y < height; ++y)
        std::copy(image.begin() + (size_t)(height - 1 - y) * width * 4, image.begin() + (size_t)(height - y) * width * 4,
                  rows.begin() + (size_t)y * width * 4);
    return NSCursor::fromRGBA(width, height, rows.data(), hotspot.x, hotspot.y);
}

void InitializeCursors(Texture2D* texture, const Vector2f& hotspot)
{
    gDefaultCursor = texture;
    CursorManager& m = GetCursorManager();
    if (texture != nullptr)
    {
        m.defaultCursor = CreateNSCursor(texture, hotspot);
        m.defaultHotspot = hotspot;
    }
    else
        m.defaultCursor = NSCursor::arrowCursor();
    m.defaultSoftwareTexture = 0;
    MakeDefaultCurrent(m);
}

void SetCursor(Texture2D* texture, const Vector2f& hotspot, CursorMode mode)
{
    CursorManager& m = GetCursorManager();
    if (texture == nullptr)
    {
        // Hotspot and mode are ignored here, and the cache is left alone.
        MakeDefaultCurrent(m);
        return;
    }
    const TextureID id = texture->GetTextureID();
    std::map<TextureID, OrvelCursor>::iterator found = m.cache.find(id);
    if (found != m.cache.end())
    {
        const OrvelCursor& entry = found->second;
        // Automatic mode needs a hardware entry, and forced software needs a software entry whose
        // texture still exists. Any other mode takes the entry as it is, of either kind.
        bool reusable;
        if (mode == kCursorModeForceSoftware)
            reusable = entry.softwareTexture != 0 && SoftwareTexture(entry.softwareTexture) != nullptr;
        else if (mode == kCursorModeAuto)
            reusable = entry.softwareTexture == 0 && entry.cursor != nullptr;
        else
            reusable = true;
        // The hotspot is built into the platform cursor, so a changed hotspot needs a new entry as
        // much as a changed kind does.
        if (!reusable || !SameHotspot(hotspot, entry.hotspot))
        {
            m.cache.erase(found);
            found = m.cache.end();
        }
    }
    if (found == m.cache.end())
    {
        OrvelCursor entry;
        // A hardware entry leaves softwareTexture at 0, and that zero is what later marks it as
        // hardware.
        if (mode == kCursorModeAuto)
            entry.cursor = CreateNSCursor(texture, hotspot);
        else
        {
            // The system shows this invisible cursor so that just the one drawn by
            // RenderSoftwareCursor is seen.
            entry.cursor = InvisibleCursor();
            entry.softwareTexture = texture->GetInstanceID();
        }
        entry.hotspot = hotspot;
        found = m.cache.insert(std::make_pair(id, entry)).first;
    }
    const OrvelCursor& entry = found->second;
    if (entry.cursor)
        entry.cursor->set();
    // The shared pointer keeps the cursor alive even if its cache entry is erased by a later call.
    m.currentCursor = entry.cursor;
    m.currentSoftwareTexture = entry.softwareTexture;
    m.currentHotspot = entry.hotspot;
}

void ResetCursor()
{
    CursorManager& m = GetCursorManager();
    if (m.currentCursor)
        m.currentCursor->set();
}

Texture2D* GetSoftwareCursor()
{
    return SoftwareTexture(GetCursorManager().currentSoftwareTexture);
}

Vector2f GetCursorHotspot()
{
    return GetCursorManager().currentHotspot;
}

std::shared_ptr<NSCursor> GetHardwareCursor()
{
    return GetCursorManager().currentCursor;
}

void RenderSoftwareCursor()
{
    // A hardware cursor ends here, since its software texture id is 0.
    Texture2D* texture = GetSoftwareCursor();
    if (texture == nullptr)
        return;
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr || !screen->GetShowCursor())
        return;
    if (!IsGfxDevice())
        return;
    // Drawn in screen pixels; the device's matrices are as before afterwards.
    DeviceMVPMatricesState savedMatrices(GetGfxDevice());
    SetupPixelCorrectCoordinates();
    const InputManager* input = GetInputManagerPtr();
    const Vector2f mouse = input != nullptr ? input->GetMousePosition() : Vector2f(0, 0);
    const Vector2f hotspot = GetCursorHotspot();
    // The negative height runs the rectangle downwards from its top edge. With the mouse at (100,
    // 200), hotspot (8, 4) and a 32 x 32 texture, it starts at x 92 and spans y 204 to 172, which
    // puts the hotspot exactly on the mouse. The int casts drop fractions to keep the image on
    // whole pixels.
    const RectT<float> rect((float)(int)(mouse.x - hotspot.x), (float)(int)(mouse.y + hotspot.y), (float)texture->GetGLWidth(),
                            -(float)texture->GetGLHeight());
    DrawGUITexture(rect, texture, ColorRGBA32(128, 128, 128, 128), nullptr);
}

void CleanupCursors()
{
    // Deleting the manager drops its references to the default, current and cached cursors; a
    // caller still holding one from GetHardwareCursor keeps it alive. The next GetCursorManager
    // call starts with an empty manager.
    delete s_CursorManager;
    s_CursorManager = nullptr;
    gDefaultCursor = nullptr;
}

Texture2D* GetDefaultCursorTexture()
{
    return gDefaultCursor;
}

Vector2f GetDefaultCursorHotspot()
{
    return GetCursorManager().defaultHotspot;
}
} // namespace Cursors

namespace
{
// The player settings' default cursor.
void InitializeDefaultCursors(const PPtr<Texture2D>& texture, const Vector2f& hotspot)
{
    Cursors::InitializeCursors(texture, hotspot);
}

// The comma expression stores the hook and then yields true. The constant exists just to run that
// assignment during static initialisation.
[[maybe_unused]] const bool gDefaultCursorHookInstalled =
    (gSettingsHooks.initializeDefaultCursors = &InitializeDefaultCursors, true);
}
