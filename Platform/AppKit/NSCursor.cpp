/*
 * Makes X cursors from pixels or from the cursor font and applies them, or the hidden state, to
 * the existing windows with a nonzero window number. The current cursor is held as a raw pointer
 * that owns nothing, so whoever calls set() must keep the cursor alive for as long as it is
 * wanted.
 */
#include "Platform/AppKit/NSCursor.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>

#include "Platform/AppKit/NSWindow.h"

namespace
{
NSCursor* s_Current = nullptr;
int s_ImageCursors = 0;
bool s_Hidden = false;
} // namespace

std::shared_ptr<NSCursor> NSCursor::fromRGBA(int width, int height, const uint8_t* rgba, double hotX, double hotY)
{
    std::shared_ptr<NSCursor> cursor(new NSCursor());
    cursor->m_Width = std::max(width, 0);
    cursor->m_Height = std::max(height, 0);
    cursor->m_HotX = hotX;
    cursor->m_HotY = hotY;
    // The copy comes before the display check, so the image is kept without a server too. A
    // negative size was clamped to 0 and copies nothing; otherwise rgba must hold width * height *
    // 4 bytes.
    cursor->m_Pixels.assign(rgba, rgba + (size_t)cursor->m_Width * cursor->m_Height * 4);
    ++s_ImageCursors;
    ::Display* x = static_cast<::Display*>(AppKitXDisplay());
    if (x != nullptr && width > 0 && height > 0)
    {
        XcursorImage* image = XcursorImageCreate(width, height);
        if (image != nullptr)
        {
            // The hotspot has to lie inside the image: at width 32, a hotX of 40 becomes 31 and -3
            // becomes 0. m_HotX and m_HotY keep the values as given.
            image->xhot = (XcursorDim)std::min(std::max(hotX, 0.0), (double)(width - 1));
            image->yhot = (XcursorDim)std::min(std::max(hotY, 0.0), (double)(height - 1));
            // Premultiplied ARGB words.
            for (int i = 0; i < width * height; ++i)
            {
                const uint8_t* p = rgba + i * 4;
                const unsigned a = p[3];
                // Integer division rounds down: red 100 at alpha 128 becomes 12800 / 255 = 50.
                image->pixels[i] = (a << 24) | ((p[0] * a / 255) << 16) | ((p[1] * a / 255) << 8) | (p[2] * a / 255);
            }
            cursor->m_XCursor = XcursorImageLoadCursor(x, image);
            XcursorImageDestroy(image);
        }
    }
    return cursor;
}

std::shared_ptr<NSCursor> NSCursor::arrowCursor()
{
    std::shared_ptr<NSCursor> cursor(new NSCursor());
    cursor->m_Arrow = true;
    if (::Display* x = static_cast<::Display*>(AppKitXDisplay()))
        cursor->m_XCursor = XCreateFontCursor(x, XC_left_ptr);
    return cursor;
}

NSCursor::~NSCursor()
{
    // Otherwise currentCursor() would return a pointer to a destroyed object.
    if (s_Current == this)
        s_Current = nullptr;
    if (m_XCursor != 0)
        if (::Display* x = static_cast<::Display*>(AppKitXDisplay()))
            XFreeCursor(x, m_XCursor);
}

void NSCursor::set()
{
    s_Current = this;
    ::Display* x = static_cast<::Display*>(AppKitXDisplay());
    if (x == nullptr || m_XCursor == 0)
        return;
    for (NSWindow* window : NSWindow::windows())
        if (window->windowNumber() != 0)
            XDefineCursor(x, window->windowNumber(), m_XCursor);
    // Xlib buffers requests, so the flush makes the change show without waiting for later X
    // traffic.
    XFlush(x);
}

NSCursor* NSCursor::currentCursor()
{
    return s_Current;
}

int NSCursor::imageCursorsMadeForTests()
{
    return s_ImageCursors;
}

void AppKitSetCursorHidden(bool hidden)
{
    ::Display* x = static_cast<::Display*>(AppKitXDisplay());
    // A call that repeats the current state sends nothing to the server.
    if (x == nullptr || hidden == s_Hidden)
        return;
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(x, &eventBase, &errorBase))
        return;
    // Stored only once XFixes is known to be present, so a failed call leaves the state as it was.
    s_Hidden = hidden;
    for (NSWindow* window : NSWindow::windows())
        if (window->windowNumber() != 0)
        {
            if (hidden)
                XFixesHideCursor(x, window->windowNumber());
            else
                XFixesShowCursor(x, window->windowNumber());
        }
    XFlush(x);
}
