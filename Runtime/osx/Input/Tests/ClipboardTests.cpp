/*
 * Checks the copy buffer at two levels. In-process pasteboards cover the choice of item and
 * flavor, the UTF-8 check and the cut at a zero byte without any display. The X tests put a second
 * client on an Xvfb server beside the code under test and pass text both ways, whole and in
 * increments; they are skipped when Xvfb is not running. That client first reads and then owns the
 * clipboard, since its owner thread takes over its connection.
 */
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "Platform/Carbon/Tests/XEventWait.h"
#include "Platform/Quartz/Tests/XvfbServer.h"
#include "Runtime/osx/Input/Clipboard.h"

namespace
{
// Owns a pasteboard for one scope. A copy would release the same reference twice, so keep it a
// local that is not copied.
struct InProcessPasteboard
{
    InProcessPasteboard() { PasteboardCreateInProcess(&pasteboard); }
    ~InProcessPasteboard() { PasteboardRelease(pasteboard); }
    void Put(PasteboardItemID item, const char* flavor, const std::string& data)
    {
        // Passes data.size(), so zero bytes inside a std::string reach the pasteboard; a plain
        // literal given as data already ends at its first zero.
        PasteboardPutItemFlavor(pasteboard, item, flavor, data.data(), data.size(), kPasteboardFlavorNoFlags);
    }
    PasteboardRef pasteboard = nullptr;
};

// A second X client: reads the clipboard as UTF8_STRING, or owns it and
// answers requests from a thread of its own until destroyed.
class ClipboardClient
{
public:
    ClipboardClient()
    {
        m_X = XOpenDisplay(nullptr);
        if (m_X == nullptr)
            return;
        // The window is never mapped. It exists to own the selection and to receive properties and
        // events.
        m_Window = XCreateSimpleWindow(m_X, DefaultRootWindow(m_X), 0, 0, 1, 1, 0, 0, 0);
        m_Clipboard = XInternAtom(m_X, "CLIPBOARD", False);
        m_UTF8 = XInternAtom(m_X, "UTF8_STRING", False);
    }
    ~ClipboardClient()
    {
        // The order matters: the thread uses m_X until it sees the flag, so the display may be
        // closed only after the join. The thread's poll timeout of 50 ms keeps the wait short.
        m_Stop = true;
        if (m_Server.joinable())
            m_Server.join();
        if (m_X != nullptr)
            XCloseDisplay(m_X);
    }
    bool Connected() const { return m_X != nullptr; }

    /// Reads the clipboard as UTF8_STRING, following an incremental transfer
    /// (incremental tells whether the owner sent one).
    bool Read(std::string& text, bool* incremental = nullptr)
    {
        const Atom property = XInternAtom(m_X, "TEST_CLIP", False);
        const Atom incr = XInternAtom(m_X, "INCR", False);
        if (incremental != nullptr)
            *incremental = false;
        // Selected before the request, so that no property change of an incremental transfer is
        // missed.
        XSelectInput(m_X, m_Window, PropertyChangeMask);
        XConvertSelection(m_X, m_Clipboard, m_UTF8, property, m_Window, CurrentTime);
        XFlush(m_X);
        XEvent event;
        if (!Wait(event, [](const XEvent& e) { return e.type == SelectionNotify; }))
            return false;
        // None means that the request was refused or that nobody owns the clipboard.
        if (event.xselection.property == None)
            return false;
        Atom type = None;
        // Reading also deletes the property. In an incremental transfer that deletion is the
        // signal for the owner to send the first piece.
        TakeProperty(property, type, text);
        if (type != incr)
            return type == m_UTF8;
        if (incremental != nullptr)
            *incremental = true;
        // The INCR property held a size and not text, so what was read from it is dropped.
        text.clear();
        for (;;)
        {
            // Our own deletions raise PropertyNotify as well; the PropertyNewValue test lets
            // through just the owner's writes.
            if (!Wait(event, [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
                }))
                return false;
            std::string piece;
            TakeProperty(property, type, piece);
            if (type != m_UTF8)
                return false;
            // A piece of length zero marks the end of the transfer.
            if (piece.empty())
                return true;
            text += piece;
        }
    }

    /// Owns the clipboard; with pieceSize > 0 the text goes incrementally in pieces of that size.
    void Own(const std::string& text, size_t pieceSize = 0)
    {
        // Call this once per client and after any Read. The thread started below takes every event
        // from the connection, so a later Read could lose its reply, and assigning to a
        // std::thread that is still joinable ends the program.
        XSetSelectionOwner(m_X, m_Clipboard, m_Window, CurrentTime);
        XFlush(m_X);
        // The text is captured by value because the thread outlives this call.
        m_Server = std::thread([this, text, pieceSize] {
            const Atom incr = XInternAtom(m_X, "INCR", False);
            Window requestor = None;
            Atom requestorProperty = None;
            size_t offset = 0;
            bool sending = false;
            while (!m_Stop)
            {
                while (XPending(m_X) > 0)
                {
                    XEvent event;
                    XNextEvent(m_X, &event);
                    // The requestor deletes the property when it has taken a piece, which asks for
                    // the next one.
                    if (event.type == PropertyNotify && sending && event.xproperty.window == requestor &&
                        event.xproperty.atom == requestorProperty && event.xproperty.state == PropertyDelete)
                    {
                        // With 10 bytes and a pieceSize of 4 the sizes are 4, 4, 2 and 0. The
                        // empty last piece tells the requestor that the text is complete, counts
                        // in piecesSent and ends sending.
                        const size_t size = std::min(pieceSize, text.size() - offset);
                        XChangeProperty(m_X, requestor, requestorProperty, m_UTF8, 8, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(text.data() + offset), static_cast<int>(size));
                        offset += size;
                        ++piecesSent;
                        sending = size > 0;
                        XFlush(m_X);
                        continue;
                    }
                    if (event.type != SelectionRequest)
                        continue;
                    if (pieceSize > 0 && event.xselectionrequest.target == m_UTF8)
                    {
                        const XSelectionRequestEvent& request = event.xselectionrequest;
                        requestor = request.requestor;
                        requestorProperty = request.property;
                        offset = 0;
                        sending = true;
                        // Must happen before the INCR property is announced, or the deletion that
                        // starts the transfer could go unseen.
                        XSelectInput(m_X, requestor, PropertyChangeMask);
                        // Xlib takes format 32 data as an array of long, even where long has 64
                        // bits.
                        const long size = static_cast<long>(text.size());
                        XChangeProperty(m_X, requestor, requestorProperty, incr, 32, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(&size), 1);
                        XSelectionEvent reply;
                        std::memset(&reply, 0, sizeof(reply));
                        reply.type = SelectionNotify;
                        reply.requestor = requestor;
                        reply.selection = request.selection;
                        reply.target = request.target;
                        reply.time = request.time;
                        reply.property = requestorProperty;
                        // With an event mask of 0 the event goes to the client that created the
                        // requestor window.
                        XSendEvent(m_X, requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
                        XFlush(m_X);
                        continue;
                    }
                    const XSelectionRequestEvent& request = event.xselectionrequest;
                    XSelectionEvent reply;
                    std::memset(&reply, 0, sizeof(reply));
                    reply.type = SelectionNotify;
                    reply.requestor = request.requestor;
                    reply.selection = request.selection;
                    reply.target = request.target;
                    reply.time = request.time;
                    // None refuses the request; it stays so for any target but UTF8_STRING.
                    reply.property = None;
                    if (request.target == m_UTF8)
                    {
                        XChangeProperty(m_X, request.requestor, request.property, m_UTF8, 8, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
                        reply.property = request.property;
                    }
                    XSendEvent(m_X, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
                    XFlush(m_X);
                }
                // Reached once XPending finds nothing, because events already in Xlib's queue
                // would not make the socket readable. The timeout lets the loop look at m_Stop
                // again.
                pollfd p = {ConnectionNumber(m_X), POLLIN, 0};
                poll(&p, 1, 50);
            }
        });
    }

    // Atomic because the owner thread counts while the test reads.
    std::atomic<int> piecesSent{0};

private:
    template <typename Match>
    bool Wait(XEvent& event, Match match)
    {
        // The limit makes a missing reply fail the test instead of hanging it.
        return WaitForXEvent(m_X, event, match, std::chrono::seconds(20));
    }

    void TakeProperty(Atom property, Atom& type, std::string& text)
    {
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The length is in 32-bit units, so 1 << 24 allows 64 MB and the test texts fit in one
        // call. The X server deletes the property only when nothing of it is left unread.
        XGetWindowProperty(m_X, m_Window, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count, &after,
                           &data);
        // For format 8, which text uses, count is a number of bytes.
        text.assign(data != nullptr ? reinterpret_cast<const char*>(data) : "", data != nullptr ? count : 0);
        if (data != nullptr)
            XFree(data);
    }

    ::Display* m_X = nullptr;
    Window m_Window = 0;
    Atom m_Clipboard = None;
    Atom m_UTF8 = None;
    std::atomic<bool> m_Stop{false};
    std::thread m_Server;
};
}

TEST(Clipboard, InProcessItemsAndFlavors)
{
    InProcessPasteboard board;
    board.Put(1, "public.png", "\x89PNG");
    board.Put(2, "public.rtf", "{\\rtf}");
    board.Put(2, kUTTypeUTF8PlainText, "second");
    // Item 1 has no text and item 2 lists another flavor first, so the search must pass over both.
    EXPECT_EQ("second", GetCopyBufferFrom(board.pasteboard)) << "the first item with UTF-8 text";

    // The explicit length keeps the zero byte in the string; without it the literal would end at
    // "a" and the cut would go untested.
    SetCopyBufferOn(board.pasteboard, std::string("a\0b", 3));
    uint32_t count = 0;
    PasteboardGetItemCount(board.pasteboard, &count);
    EXPECT_EQ(1u, count) << "the previous items are gone";
    EXPECT_EQ("a", GetCopyBufferFrom(board.pasteboard));

    SetCopyBufferOn(board.pasteboard, "");
    EXPECT_EQ("", GetCopyBufferFrom(board.pasteboard));
    PasteboardGetItemCount(board.pasteboard, &count);
    // Empty text still makes an item, which tells it apart from a cleared pasteboard.
    EXPECT_EQ(1u, count);
}

TEST(Clipboard, TextThatIsNotUTF8IsEmpty)
{
    // One malformed place rejects the whole text: the "ab" at the start of the second entry is not
    // returned either.
    const char* bad[] = {"\xC3", "ab\xFF", "\xED\xA0\x80", "\xC0\x80"};
    for (const char* text : bad)
    {
        InProcessPasteboard board;
        board.Put(1, kUTTypeUTF8PlainText, text);
        EXPECT_EQ("", GetCopyBufferFrom(board.pasteboard)) << text;
    }
    InProcessPasteboard board;
    board.Put(1, kUTTypeUTF8PlainText, "gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80");
    EXPECT_EQ("gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80", GetCopyBufferFrom(board.pasteboard));
}

TEST(Clipboard, EmptyPasteboard)
{
    InProcessPasteboard board;
    EXPECT_EQ("", GetCopyBufferFrom(board.pasteboard));
    EXPECT_EQ("", GetCopyBufferFrom(nullptr));
    PasteboardItemID item = 0;
    // Item indexes start at 1, so on an empty pasteboard even the first one is an error.
    EXPECT_EQ(badPasteboardIndexErr, PasteboardGetItemIdentifier(board.pasteboard, 1, &item));
}

TEST(Clipboard, XSelectionWithAnotherClient)
{
    if (!XvfbServer::Shared().Running())
        GTEST_SKIP() << "Xvfb is not available";
    ClipboardClient client;
    ASSERT_TRUE(client.Connected());

    SetCopyBuffer("gr\xC3\xBC\xC3\x9F" "e");
    std::string read;
    ASSERT_TRUE(client.Read(read));
    EXPECT_EQ("gr\xC3\xBC\xC3\x9F" "e", read);
    EXPECT_EQ("gr\xC3\xBC\xC3\x9F" "e", GetCopyBuffer()) << "read back from our own items while we own it";

    SetCopyBuffer("");
    // Read must succeed here: an empty text is served as UTF8_STRING of length zero and not
    // refused.
    ASSERT_TRUE(client.Read(read));
    EXPECT_EQ("", read);

    client.Own("from the other client \xE2\x82\xAC");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string text;
    // Our own text was set to empty above, so an empty result can mean that the change of owner
    // has not been noticed yet. Retry until text arrives or the deadline passes.
    while ((text = GetCopyBuffer()).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ("from the other client \xE2\x82\xAC", text);
}

// Text larger than one request goes incrementally (INCR), both ways.
TEST(Clipboard, LargeTextGoesIncrementally)
{
    if (!XvfbServer::Shared().Running())
        GTEST_SKIP() << "Xvfb is not available";
    ClipboardClient client;
    ASSERT_TRUE(client.Connected());

    std::string large;
    // Grows to at least 716,800 bytes. The line numbers make the lines differ, so a lost, repeated
    // or swapped piece shows in the comparison.
    for (int i = 0; large.size() < 700 * 1024; ++i)
        large += "line " + std::to_string(i) + " gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\n";
    SetCopyBuffer(large);
    std::string read;
    bool incremental = false;
    ASSERT_TRUE(client.Read(read, &incremental));
    EXPECT_TRUE(incremental);
    EXPECT_EQ(large.size(), read.size());
    // Compared inside EXPECT_TRUE so that a failure doesn't print both texts in full; the size
    // check before it gives the useful numbers.
    EXPECT_TRUE(read == large);
    ASSERT_TRUE(client.Read(read, &incremental)) << "a second transfer of the same text";
    EXPECT_TRUE(read == large);

    // A short text after a long one must go back to a direct transfer.
    SetCopyBuffer("small");
    ASSERT_TRUE(client.Read(read, &incremental));
    EXPECT_FALSE(incremental);
    EXPECT_EQ("small", read);

    const std::string other = large.substr(0, large.find('\n', 100000) + 1) + "end"; // whole lines: valid UTF-8
    client.Own(other, 4096);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string text;
    // Until our owner thread hears it lost the selection, our own "small" is read back.
    while ((text = GetCopyBuffer()) != other && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(other.size(), text.size());
    EXPECT_TRUE(text == other);
    // The text has at least 100,004 bytes, which takes 25 pieces of up to 4096 bytes and the empty
    // one at the end.
    EXPECT_GT(client.piecesSent.load(), 20) << "the other client sent it in pieces";
}
