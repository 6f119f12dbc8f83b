#pragma once

// Platform cursors over Xcursor: an image cursor from 8-bit RGBA rows (top
// row first) with a hotspot from the top-left corner, or the system arrow;
// set() makes one the cursor of every window of ours. Without an X server a
// cursor keeps its image and hotspot but has no X cursor.

#include <cstdint>
#include <memory>
#include <vector>

class NSCursor
{
public:
    /// A cursor of width x height pixels, RGBA rows from the top, hotspot from the top-left.
    static std::shared_ptr<NSCursor> fromRGBA(int width, int height, const uint8_t* rgba, double hotX, double hotY);
    static std::shared_ptr<NSCursor> arrowCursor();
    ~NSCursor();
    NSCursor(const NSCursor&) = delete;
    NSCursor& operator=(const NSCursor&) = delete;

    /// The window system's cursor from now on (on every window of ours).
    void set();
    bool isArrow() const { return m_Arrow; }
    int width() const { return m_Width; }
    int height() const { return m_Height; }
    double hotSpotX() const { return m_HotX; }
    double hotSpotY() const { return m_HotY; }
    /// RGBA rows from the top.
    const std::vector<uint8_t>& pixels() const { return m_Pixels; }
    unsigned long xCursor() const { return m_XCursor; }

    /// The cursor last set, and how many image cursors were ever made (tests).
    static NSCursor* currentCursor();
    static int imageCursorsMadeForTests();

private:
    NSCursor() = default;
    bool m_Arrow = false;
    int m_Width = 0, m_Height = 0;
    double m_HotX = 0, m_HotY = 0;
    std::vector<uint8_t> m_Pixels;
    unsigned long m_XCursor = 0;
};

/// Hides or shows the pointer over the player's windows (XFixes).
void AppKitSetCursorHidden(bool hidden);
