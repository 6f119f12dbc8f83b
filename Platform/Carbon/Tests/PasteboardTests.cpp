#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <string>

#include "Platform/Carbon/Pasteboard.h"
#include "Platform/Carbon/Tests/XEventWait.h"
#include "Platform/Quartz/Tests/XvfbServer.h"

// The X CLIPBOARD owner against requestors that go away while it answers.

namespace
{
/// Another X client asking for the clipboard through windows of its own.
class Requestor
{
public:
    Requestor() : m_X(XOpenDisplay(nullptr))
    {
        if (m_X == nullptr)
            return;
        m_Clipboard = XInternAtom(m_X, "CLIPBOARD", False);
        m_UTF8 = XInternAtom(m_X, "UTF8_STRING", False);
        m_Incr = XInternAtom(m_X, "INCR", False);
        m_Property = XInternAtom(m_X, "TEST_REQUESTOR", False);
    }
    ~Requestor()
    {
        if (m_X != nullptr)
            XCloseDisplay(m_X);
    }
    bool Connected() const { return m_X != nullptr; }

    /// Asks for the text into a new window and destroys the window in the same
    /// server grab, so the owner only sees the request once the window is gone.
    void AskAndVanish()
    {
        const Window window = NewWindow();
        XGrabServer(m_X);
        XConvertSelection(m_X, m_Clipboard, m_UTF8, m_Property, window, CurrentTime);
        XDestroyWindow(m_X, window);
        XUngrabServer(m_X);
        XSync(m_X, False);
    }

    /// Starts an incremental transfer, asks for its first piece and vanishes
    /// before the owner can write it. False when the owner did not announce one.
    bool VanishInTheMiddleOfAnIncrementalTransfer()
    {
        const Window window = NewWindow();
        XSelectInput(m_X, window, PropertyChangeMask);
        XConvertSelection(m_X, m_Clipboard, m_UTF8, m_Property, window, CurrentTime);
        XEvent event;
        if (!Wait(event, [&](const XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == window; }))
            return false;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(m_X, window, m_Property, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                           &data);
        if (data != nullptr)
            XFree(data);
        if (type != m_Incr)
            return false;
        XGrabServer(m_X);
        XDeleteProperty(m_X, window, m_Property); // asks for the first piece
        XDestroyWindow(m_X, window);
        XUngrabServer(m_X);
        XSync(m_X, False);
        return true;
    }

    /// The owner's text, read whole into a window that stays; false without an answer.
    bool Read(std::string& text)
    {
        text.clear();
        const Window window = NewWindow();
        XSelectInput(m_X, window, PropertyChangeMask);
        XConvertSelection(m_X, m_Clipboard, m_UTF8, m_Property, window, CurrentTime);
        XEvent event;
        const bool answered =
            Wait(event, [&](const XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == window; });
        bool ok = answered && event.xselection.property != None;
        if (ok)
        {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            ok = XGetWindowProperty(m_X, window, m_Property, 0, 0x7FFFFFFF / 4, True, AnyPropertyType, &type, &format,
                                    &count, &after, &data) == Success &&
                 type == m_UTF8;
            if (ok && data != nullptr)
                text.assign(reinterpret_cast<const char*>(data), count);
            if (data != nullptr)
                XFree(data);
        }
        XDestroyWindow(m_X, window);
        XSync(m_X, False);
        return ok;
    }

private:
    Window NewWindow() { return XCreateSimpleWindow(m_X, DefaultRootWindow(m_X), 0, 0, 1, 1, 0, 0, 0); }

    template <typename Match>
    bool Wait(XEvent& event, Match match)
    {
        XFlush(m_X);
        return WaitForXEvent(m_X, event, match, std::chrono::seconds(10));
    }

    ::Display* m_X;
    Atom m_Clipboard = None;
    Atom m_UTF8 = None;
    Atom m_Incr = None;
    Atom m_Property = None;
};

void Publish(PasteboardRef pasteboard, const std::string& text)
{
    ASSERT_EQ(noErr, PasteboardClear(pasteboard));
    ASSERT_EQ(noErr, PasteboardPutItemFlavor(pasteboard, 1, kUTTypeUTF8PlainText, text.data(), text.size(), 0));
}
}

// Without its own handling of X errors the owner's writes to a vanished window
// would reach Xlib's default handler, which ends the process.
TEST(PasteboardX, RequestorsThatVanishLeaveTheOwnerServing)
{
    if (!XvfbServer::Shared().Running())
        GTEST_SKIP() << "Xvfb is not available";
    PasteboardRef pasteboard = nullptr;
    ASSERT_EQ(noErr, PasteboardCreate(kPasteboardClipboard, &pasteboard));
    Requestor requestor;
    ASSERT_TRUE(requestor.Connected());

    std::string large;
    while (large.size() < 600 * 1024)
        large += "a line of clipboard text that the owner sends in pieces\n";
    struct Case
    {
        const char* what;
        const std::string text;
        bool incremental;
    } cases[] = {
        { "a plain answer", "small text", false },
        { "the announcement of an incremental transfer", large, false },
        { "a piece of an incremental transfer", large, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Publish(pasteboard, c.text);
        if (c.incremental)
            ASSERT_TRUE(requestor.VanishInTheMiddleOfAnIncrementalTransfer());
        else
            requestor.AskAndVanish();
        // The process is still there, and so is the owner.
        const std::string next = std::string("still serving after ") + c.what;
        Publish(pasteboard, next);
        std::string read;
        ASSERT_TRUE(requestor.Read(read));
        EXPECT_EQ(next, read);
    }
    PasteboardRelease(pasteboard);
}
