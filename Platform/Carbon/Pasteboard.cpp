/*
 * Implements pasteboards as lists of items with named flavors and ties the one named
 * kPasteboardClipboard to the X CLIPBOARD selection. Clearing or putting data ends in Publish,
 * which hands the first UTF-8 text to XClipboard::Own; a serving thread then claims the selection
 * and answers other clients. PasteboardSynchronize works the other way: when another client owns
 * the selection, it replaces the items with the text that Fetch reads, so callers synchronize
 * before they read items. A mutex and a pipe link the calling and serving threads. Without X a
 * pasteboard works within the process alone.
 */
#include "Platform/Carbon/Pasteboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

const char* const kPasteboardClipboard = "com.apple.pasteboard.clipboard";
const char* const kUTTypeUTF8PlainText = "public.utf8-plain-text";

// The X clipboard of a pasteboard (defined below). It is outside the
// anonymous namespace because OpaquePasteboardRef, a type of the interface,
// holds one.
class XClipboard;

namespace
{

// Xlib's default error handler ends the process, and the owner's connection
// writes to windows of other clients, which may be gone by the time the server
// reads the request. Errors of owner connections are handed to their clipboard;
// those of any other connection go to the handler installed before ours.
std::mutex gOwnerConnectionsMutex;
// Lets HandleXError, which gets only the Display from Xlib, find the clipboard concerned. Entries
// change on callers' threads while errors arrive on serving threads, hence the mutex.
std::vector<std::pair<::Display*, XClipboard*> > gOwnerConnections;
std::atomic<XErrorHandler> gPreviousErrorHandler{nullptr};

int HandleXError(::Display* display, XErrorEvent* error);

// Xlib has one error handler for the whole process, so ours is installed once, with the first
// owner connection, and stays in place after connections are removed. The handler it replaces is
// kept for forwarding.
void AddOwnerConnection(::Display* display, XClipboard* clipboard)
{
    static std::once_flag installed;
    std::call_once(installed, [] { gPreviousErrorHandler.store(XSetErrorHandler(&HandleXError)); });
    std::lock_guard<std::mutex> lock(gOwnerConnectionsMutex);
    gOwnerConnections.emplace_back(display, clipboard);
}

void RemoveOwnerConnection(::Display* display)
{
    std::lock_guard<std::mutex> lock(gOwnerConnectionsMutex);
    for (size_t i = 0; i < gOwnerConnections.size(); ++i)
        if (gOwnerConnections[i].first == display)
        {
            gOwnerConnections.erase(gOwnerConnections.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// How long a read of another client's clipboard may wait for each answer.
const int kSelectionTimeoutMilliseconds = 2000;
// The largest piece of text sent at once; larger text goes incrementally (INCR).
const size_t kLargestPiece = 256 * 1024;
}

// The X CLIPBOARD selection: a thread with its own connection owns it and
// answers other clients' requests; reads of another owner go through a second
// connection on the caller's thread.
class XClipboard
{
public:
    // Gives null when DISPLAY is not set or either connection fails, and leaves no connection open
    // then. The connections are separate because WaitForReaderEvent discards events that do not
    // match; on a shared connection that would lose other clients' requests.
    static XClipboard* Open()
    {
        if (std::getenv("DISPLAY") == nullptr)
            return nullptr;
        ::Display* owner = XOpenDisplay(nullptr);
        if (owner == nullptr)
            return nullptr;
        ::Display* reader = XOpenDisplay(nullptr);
        if (reader == nullptr)
        {
            XCloseDisplay(owner);
            return nullptr;
        }
        return new XClipboard(owner, reader);
    }

    ~XClipboard()
    {
        // The thread must have ended before the pipe is closed and the window destroyed, since
        // Serve uses both.
        Command('q');
        m_Thread.join();
        close(m_Pipe[0]);
        close(m_Pipe[1]);
        XDestroyWindow(m_Owner, m_OwnerWindow);
        // Closing waits for the server: errors of requests still on their way arrive here.
        XCloseDisplay(m_Owner);
        // Comes after the close: an error for a display no longer listed would go to the previous
        // handler, and Xlib's default one ends the process.
        RemoveOwnerConnection(m_Owner);
        XDestroyWindow(m_Reader, m_ReaderWindow);
        XCloseDisplay(m_Reader);
    }

    /// A request of the owner connection failed (called by the error handler,
    /// on the thread that reads that connection): a requestor window that is
    /// gone gets no more pieces.
    void NoteFailedRequest(XID resource) { m_FailedResources.push_back(resource); }

    /// Becomes the owner, serving text when hasText (else no UTF-8 target).
    void Own(const std::string& text, bool hasText)
    {
        {
            // The text is in place before the claim is made, so a request that follows the claim
            // finds the new text.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Text = text;
            m_HasText = hasText;
        }
        std::unique_lock<std::mutex> lock(m_Mutex);
        // Read before the command is sent. If the thread answers before the wait begins, the
        // number already differs and the wait returns at once. The thread raises it even when the
        // claim failed, so the return from here does not prove ownership; IsOwner tells that.
        const int generation = m_OwnGeneration;
        lock.unlock();
        Command('o');
        lock.lock();
        m_Changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_OwnGeneration != generation; });
    }

    bool IsOwner() const { return m_IsOwner.load(); }

    /// The owner's UTF8_STRING text; false when there is none or no answer came.
    bool Fetch(std::string& text)
    {
        text.clear();
        if (XGetSelectionOwner(m_Reader, m_Clipboard) == None)
            return false;
        const Atom property = XInternAtom(m_Reader, "ORVEL_CLIPBOARD", False);
        // A value left over from an earlier read that timed out must not be taken for this answer.
        XDeleteProperty(m_Reader, m_ReaderWindow, property);
        XConvertSelection(m_Reader, m_Clipboard, m_UTF8String, property, m_ReaderWindow, CurrentTime);
        XFlush(m_Reader);
        XEvent event;
        // An owner stores the property before it sends SelectionNotify. The PropertyNotify for
        // that first value is therefore discarded in this wait and cannot be mistaken for a piece
        // further down.
        if (!WaitForReaderEvent(event, [&](const XEvent& e) {
                return e.type == SelectionNotify && e.xselection.selection == m_Clipboard;
            }))
            return false;
        // The owner refused the conversion, for instance because it holds no text.
        if (event.xselection.property == None)
            return false;
        Atom type = None;
        if (!ReadProperty(property, type, text))
            return false;
        // The property's type tells the two forms apart: UTF8_STRING is the complete text, INCR
        // only announces pieces.
        if (type == m_UTF8String)
            return true;
        if (type != m_Incr)
            return false;
        // An incremental transfer: deleting the announcement asked for the
        // first piece; each new value is a piece, an empty one ends it.
        text.clear();
        for (;;)
        {
            // The time limit starts anew for each piece, so a long transfer may take more than
            // kSelectionTimeoutMilliseconds in all. If a later piece fails, text holds the pieces
            // so far, and the caller must go by the result.
            if (!WaitForReaderEvent(event, [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
                }))
                return false;
            std::string piece;
            if (!ReadProperty(property, type, piece) || type != m_UTF8String)
                return false;
            if (piece.empty())
                return true;
            text += piece;
        }
    }

private:
    XClipboard(::Display* owner, ::Display* reader) : m_Owner(owner), m_Reader(reader)
    {
        // Registered before the first request on this connection, so that its errors reach
        // HandleXError with a clipboard to note them.
        AddOwnerConnection(m_Owner, this);
        m_OwnerWindow = XCreateSimpleWindow(m_Owner, DefaultRootWindow(m_Owner), 0, 0, 1, 1, 0, 0, 0);
        m_ReaderWindow = XCreateSimpleWindow(m_Reader, DefaultRootWindow(m_Reader), 0, 0, 1, 1, 0, 0, 0);
        // Atoms belong to the server and not to a connection, so those interned through the reader
        // are valid on the owner connection too.
        m_Clipboard = XInternAtom(m_Reader, "CLIPBOARD", False);
        m_UTF8String = XInternAtom(m_Reader, "UTF8_STRING", False);
        m_Targets = XInternAtom(m_Reader, "TARGETS", False);
        m_Incr = XInternAtom(m_Reader, "INCR", False);
        // Without this mask no PropertyNotify would arrive, and Fetch could not see the pieces of
        // an incremental transfer.
        XSelectInput(m_Reader, m_ReaderWindow, PropertyChangeMask);
        // Text larger than one request goes in pieces.
        const long maxRequest = XExtendedMaxRequestSize(m_Owner) > 0 ? XExtendedMaxRequestSize(m_Owner) : XMaxRequestSize(m_Owner);
        // Request limits count units of 4 bytes, and 1024 bytes are kept back for the rest of the
        // request. A limit of 65535 units gives 262140 - 1024 = 261116 bytes, which is below
        // kLargestPiece and is used; a limit of 4194303 units is capped at 262144.
        m_PieceSize = std::min<size_t>(kLargestPiece, static_cast<size_t>(maxRequest) * 4 - 1024);
        XFlush(m_Owner);
        XFlush(m_Reader);
        if (pipe(m_Pipe) != 0)
            m_Pipe[0] = m_Pipe[1] = -1;
        // Started last, because Serve uses the windows, atoms, piece size and pipe set up above.
        m_Thread = std::thread([this] { Serve(); });
    }

    // One byte wakes the poll in Serve: 'o' claims the selection and 'q' ends the thread. The
    // write is repeated only when a signal interrupted it.
    void Command(char command)
    {
        while (write(m_Pipe[1], &command, 1) < 0 && errno == EINTR)
        {
        }
    }

    // Reads and deletes the reader window's property: UTF-8 text, or the
    // announcement of an incremental transfer. False for anything else.
    bool ReadProperty(Atom property, Atom& type, std::string& text)
    {
        text.clear();
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The length is in units of 4 bytes and large enough to take the property in one read.
        // True deletes the property once it is read, which is also what asks the sender of an
        // incremental transfer for the next piece.
        if (XGetWindowProperty(m_Reader, m_ReaderWindow, property, 0, 0x7FFFFFFF / 4, True, AnyPropertyType, &type,
                               &format, &count, &after, &data) != Success)
            return false;
        // A property that does not exist comes back with type None and fails here. The format
        // matters because count is in units of it, and only format 8 makes that bytes.
        const bool ok = (type == m_UTF8String && format == 8) || (type == m_Incr && format == 32);
        if (ok && type == m_UTF8String && data != nullptr)
            text.assign(reinterpret_cast<const char*>(data), count);
        if (data != nullptr)
            XFree(data);
        return ok;
    }

    // Waits (bounded, each wait from its start) for a reader event that matches.
    template <typename Match>
    bool WaitForReaderEvent(XEvent& event, Match match)
    {
        const std::chrono::steady_clock::time_point deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kSelectionTimeoutMilliseconds);
        for (;;)
        {
            // The queue is emptied before poll, since events that Xlib has already read no longer
            // wake it. XPending also sends buffered requests, so the one being waited on is on its
            // way.
            while (XPending(m_Reader) > 0)
            {
                XNextEvent(m_Reader, &event);
                if (match(event))
                    return true;
            }
            const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  deadline - std::chrono::steady_clock::now())
                                                  .count());
            // The division rounds down, so less than one millisecond left counts as time over.
            if (left <= 0)
                return false;
            pollfd p = {ConnectionNumber(m_Reader), POLLIN, 0};
            // An early return, by a signal or by input that does not match, only leads to another
            // round with the time that is left.
            poll(&p, 1, left);
        }
    }

    // Runs on the serving thread. A branch that stores data names its property in the reply; for a
    // target that is not served the property stays None, which tells the requestor of the refusal.
    // The reply goes out in either case, because the requestor is waiting for it.
    void Answer(const XSelectionRequestEvent& request)
    {
        XSelectionEvent reply;
        std::memset(&reply, 0, sizeof(reply));
        reply.type = SelectionNotify;
        reply.display = request.display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None;
        // A requestor may leave the property out; the target's atom then serves as its name.
        const Atom property = request.property != None ? request.property : request.target;
        // Held to the end so that Own cannot replace m_Text between the size check and the copy.
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (request.target == m_Targets)
        {
            // Without text the count of 1 leaves the second entry out, so UTF8_STRING is not
            // offered.
            const Atom targets[2] = {m_Targets, m_UTF8String};
            XChangeProperty(m_Owner, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets), m_HasText ? 2 : 1);
            reply.property = property;
        }
        else if (request.target == m_UTF8String && m_HasText && m_Text.size() > m_PieceSize)
        {
            // Announce an incremental transfer; the requestor deleting the
            // property asks for each piece.
            XSelectInput(m_Owner, request.requestor, PropertyChangeMask | StructureNotifyMask);
            // Xlib reads format 32 data as an array of long, also where long has 64 bits, so the
            // variable must be a long.
            const long size = static_cast<long>(m_Text.size());
            XChangeProperty(m_Owner, request.requestor, property, m_Incr, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size), 1);
            // The transfer keeps its own copy of the text, so a later Own does not change what
            // this requestor is halfway through reading.
            m_Transfers.push_back(Transfer{request.requestor, property, m_Text, 0});
            reply.property = property;
        }
        else if (request.target == m_UTF8String && m_HasText)
        {
            XChangeProperty(m_Owner, request.requestor, property, m_UTF8String, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(m_Text.data()), static_cast<int>(m_Text.size()));
            reply.property = property;
        }
        XSendEvent(m_Owner, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(m_Owner);
    }

    // The next piece of an incremental transfer whose property the requestor
    // deleted; after the last piece an empty one, which ends the transfer.
    void SendNextPiece(const XPropertyEvent& event)
    {
        for (size_t i = 0; i < m_Transfers.size(); ++i)
        {
            Transfer& transfer = m_Transfers[i];
            if (transfer.requestor != event.window || transfer.property != event.atom)
                continue;
            // With m_PieceSize 262144, a text of 600000 bytes goes out as 262144, 262144 and 75712
            // bytes. The offset is then 600000, so the next size is 0 and the empty piece ends the
            // transfer.
            const size_t size = std::min(m_PieceSize, transfer.text.size() - transfer.offset);
            XChangeProperty(m_Owner, transfer.requestor, transfer.property, m_UTF8String, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(transfer.text.data() + transfer.offset),
                            static_cast<int>(size));
            transfer.offset += size;
            // EndTransfer erases the element that transfer refers to, so the reference must not be
            // used after this.
            if (size == 0)
                EndTransfer(i);
            XFlush(m_Owner);
            return;
        }
    }

    // The event mask belongs to the window and not to one transfer. It is reset only when no other
    // transfer to the same requestor is left, as that one would otherwise get no more
    // PropertyNotify events and stall.
    void EndTransfer(size_t index)
    {
        const Window requestor = m_Transfers[index].requestor;
        m_Transfers.erase(m_Transfers.begin() + static_cast<std::ptrdiff_t>(index));
        for (const Transfer& other : m_Transfers)
            if (other.requestor == requestor)
                return;
        XSelectInput(m_Owner, requestor, NoEventMask);
    }

    // Goes backwards so that an erase does not shift entries still to be visited. The event mask
    // is left alone, because the window is taken to be gone.
    void DropTransfersTo(XID requestor)
    {
        for (size_t i = m_Transfers.size(); i-- > 0;)
            if (m_Transfers[i].requestor == requestor)
                m_Transfers.erase(m_Transfers.begin() + static_cast<std::ptrdiff_t>(i));
    }

    // The body of the serving thread. Each round empties the event queue, drops transfers whose
    // requests failed, then sleeps until the X connection or the pipe has input. The queue comes
    // first because poll does not see events that Xlib has already read, for example during the
    // ownership query below.
    void Serve()
    {
        for (;;)
        {
            while (XPending(m_Owner) > 0)
            {
                XEvent event;
                XNextEvent(m_Owner, &event);
                if (event.type == SelectionRequest)
                    Answer(event.xselectionrequest);
                else if (event.type == SelectionClear)
                    m_IsOwner = false;
                else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete)
                    SendNextPiece(event.xproperty);
                else if (event.type == DestroyNotify)
                    DropTransfersTo(event.xdestroywindow.window); // the requestor went away
            }
            // A request to a window failed (it went before the server read the
            // request, so no DestroyNotify may come): its transfers end too.
            for (XID resource : m_FailedResources)
                DropTransfersTo(resource);
            m_FailedResources.clear();
            pollfd fds[2] = {{ConnectionNumber(m_Owner), POLLIN, 0}, {m_Pipe[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            // After an interrupted poll revents is still the 0 set above, so that case goes round
            // again as well. X input is handled at the top of the next round.
            if (fds[1].revents == 0)
                continue;
            char command = 0;
            if (read(m_Pipe[0], &command, 1) != 1 || command == 'q')
                return;
            XSetSelectionOwner(m_Owner, m_Clipboard, m_OwnerWindow, CurrentTime);
            // A claim can fail, so the server is asked who the owner is now. The query waits for
            // an answer and thereby also sends the buffered claim.
            m_IsOwner = XGetSelectionOwner(m_Owner, m_Clipboard) == m_OwnerWindow;
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Raised under m_Mutex so that the wait in Own cannot miss the change.
            ++m_OwnGeneration;
            m_Changed.notify_all();
        }
    }

    ::Display* m_Owner;
    ::Display* m_Reader;
    Window m_OwnerWindow = 0;
    Window m_ReaderWindow = 0;
    Atom m_Clipboard = None;
    Atom m_UTF8String = None;
    Atom m_Targets = None;
    Atom m_Incr = None;
    size_t m_PieceSize = kLargestPiece;
    // Incremental transfers in progress (owner thread only).
    struct Transfer
    {
        Window requestor;
        Atom property;
        std::string text;
        // Bytes sent so far; equal to text.size() when only the closing empty piece remains.
        size_t offset;
    };
    std::vector<Transfer> m_Transfers;
    // Resources named by failed requests of the owner connection (owner thread only).
    std::vector<XID> m_FailedResources;
    // Serve reads from m_Pipe[0]; Command writes to m_Pipe[1].
    int m_Pipe[2] = {-1, -1};
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    // m_Text, m_HasText and m_OwnGeneration are used by both threads and guarded by m_Mutex.
    std::string m_Text;
    bool m_HasText = false;
    int m_OwnGeneration = 0;
    // Written by the serving thread and read by IsOwner without the mutex, hence atomic.
    std::atomic<bool> m_IsOwner{false};
};

namespace
{
// Xlib calls this while it reads a connection, and a handler must not send requests on that
// display. An owner connection's error is therefore only noted, and Serve drops the transfers
// later. The lock covers just the lookup and is free again when the previous handler runs.
int HandleXError(::Display* display, XErrorEvent* error)
{
    XClipboard* clipboard = nullptr;
    {
        std::lock_guard<std::mutex> lock(gOwnerConnectionsMutex);
        for (const std::pair<::Display*, XClipboard*>& connection : gOwnerConnections)
            if (connection.first == display)
                clipboard = connection.second;
    }
    if (clipboard != nullptr)
    {
        clipboard->NoteFailedRequest(error->resourceid);
        return 0;
    }
    const XErrorHandler previous = gPreviousErrorHandler.load();
    return previous != nullptr ? previous(display, error) : 0;
}
}

struct OpaquePasteboardRef
{
    struct Item
    {
        PasteboardItemID id;
        std::vector<std::pair<std::string, std::string> > flavors;
    };
    std::vector<Item> items;
    // Owned by the pasteboard and deleted in PasteboardRelease; null when the pasteboard works
    // within the process alone.
    XClipboard* x = nullptr;

    // The result points into items, so it is valid only until that vector changes.
    Item* Find(PasteboardItemID id)
    {
        for (Item& item : items)
            if (item.id == id)
                return &item;
        return nullptr;
    }

    // Serves the items' first UTF-8 text to other clients.
    void Publish()
    {
        if (x == nullptr)
            return;
        // The selection carries a single text, so the UTF-8 text of a second item is not offered
        // to other clients.
        for (const Item& item : items)
            for (const std::pair<std::string, std::string>& flavor : item.flavors)
                if (UTTypeConformsTo(flavor.first, kUTTypeUTF8PlainText))
                {
                    x->Own(flavor.second, true);
                    return;
                }
        // Claims the selection even without text, so that after a clear other clients no longer
        // get the former owner's content.
        x->Own(std::string(), false);
    }
};

OSStatus PasteboardCreate(const char* name, PasteboardRef* outPasteboard)
{
    if (outPasteboard == nullptr)
        return paramErr;
    PasteboardRef pasteboard = new OpaquePasteboardRef;
    // Any other name gives a pasteboard within the process, and so does a failed Open; the result
    // is noErr in both cases.
    if (name != nullptr && std::strcmp(name, kPasteboardClipboard) == 0)
        pasteboard->x = XClipboard::Open();
    *outPasteboard = pasteboard;
    return noErr;
}

OSStatus PasteboardCreateInProcess(PasteboardRef* outPasteboard)
{
    if (outPasteboard == nullptr)
        return paramErr;
    *outPasteboard = new OpaquePasteboardRef;
    return noErr;
}

// Deleting x joins the serving thread and closes its connection, which gives up the selection:
// other clients cannot paste the text after this.
void PasteboardRelease(PasteboardRef pasteboard)
{
    if (pasteboard == nullptr)
        return;
    delete pasteboard->x;
    delete pasteboard;
}

// While this process owns the selection the items are current and are kept. Otherwise they are
// replaced by one item with identifier 1, or by none when Fetch fails, so item identifiers
// obtained earlier no longer count. The result is kPasteboardModified even when the text is the
// same as before.
PasteboardSyncFlags PasteboardSynchronize(PasteboardRef pasteboard)
{
    if (pasteboard == nullptr || pasteboard->x == nullptr)
        return kPasteboardClientIsOwner;
    if (pasteboard->x->IsOwner())
        return kPasteboardClientIsOwner;
    pasteboard->items.clear();
    std::string text;
    if (pasteboard->x->Fetch(text))
        pasteboard->items.push_back({1, {{kUTTypeUTF8PlainText, text}}});
    return kPasteboardModified;
}

OSStatus PasteboardClear(PasteboardRef pasteboard)
{
    if (pasteboard == nullptr)
        return paramErr;
    pasteboard->items.clear();
    pasteboard->Publish();
    return noErr;
}

OSStatus PasteboardGetItemCount(PasteboardRef pasteboard, uint32_t* count)
{
    if (pasteboard == nullptr || count == nullptr)
        return paramErr;
    *count = static_cast<uint32_t>(pasteboard->items.size());
    return noErr;
}

OSStatus PasteboardGetItemIdentifier(PasteboardRef pasteboard, uint32_t index, PasteboardItemID* item)
{
    if (pasteboard == nullptr || item == nullptr)
        return paramErr;
    // Indexes start at 1: with two items, 1 and 2 are valid, while 0 and 3 give
    // badPasteboardIndexErr.
    if (index < 1 || index > pasteboard->items.size())
        return badPasteboardIndexErr;
    *item = pasteboard->items[index - 1].id;
    return noErr;
}

OSStatus PasteboardCopyItemFlavors(PasteboardRef pasteboard, PasteboardItemID id, std::vector<std::string>* flavors)
{
    if (pasteboard == nullptr || flavors == nullptr)
        return paramErr;
    OpaquePasteboardRef::Item* item = pasteboard->Find(id);
    if (item == nullptr)
        return badPasteboardItemErr;
    flavors->clear();
    for (const std::pair<std::string, std::string>& flavor : item->flavors)
        flavors->push_back(flavor.first);
    return noErr;
}

OSStatus PasteboardCopyItemFlavorData(PasteboardRef pasteboard, PasteboardItemID id, const char* flavor,
                                      std::string* data)
{
    if (pasteboard == nullptr || flavor == nullptr || data == nullptr)
        return paramErr;
    OpaquePasteboardRef::Item* item = pasteboard->Find(id);
    if (item == nullptr)
        return badPasteboardItemErr;
    // Flavors are matched by their exact name, and data is left untouched when none matches.
    for (const std::pair<std::string, std::string>& entry : item->flavors)
        if (entry.first == flavor)
        {
            *data = entry.second;
            return noErr;
        }
    return badPasteboardFlavorErr;
}

// The first use of an identifier creates its item; later calls add a flavor or replace the one of
// the same name. Each successful call publishes again, so putting data also claims the selection.
OSStatus PasteboardPutItemFlavor(PasteboardRef pasteboard, PasteboardItemID id, const char* flavor, const void* data,
                                 size_t size, PasteboardFlavorFlags)
{
    if (pasteboard == nullptr || flavor == nullptr || (size > 0 && data == nullptr))
        return paramErr;
    OpaquePasteboardRef::Item* item = pasteboard->Find(id);
    if (item == nullptr)
    {
        pasteboard->items.push_back({id, {}});
        // Taken anew after the push_back, which may move the items.
        item = &pasteboard->items.back();
    }
    const std::string bytes(static_cast<const char*>(data), size);
    bool replaced = false;
    for (std::pair<std::string, std::string>& entry : item->flavors)
        if (entry.first == flavor)
        {
            entry.second = bytes;
            replaced = true;
        }
    if (!replaced)
        item->flavors.emplace_back(flavor, bytes);
    pasteboard->Publish();
    return noErr;
}

// Compares for equality and knows no hierarchy of types: "public.utf8-plain-text" conforms to
// itself but not to "public.text".
bool UTTypeConformsTo(const std::string& type, const char* conformsTo)
{
    return conformsTo != nullptr && type == conformsTo;
}
