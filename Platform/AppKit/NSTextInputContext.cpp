/*
 * Runs the X input method for the process: one connection and one input style, opened once, and
 * one input context per X window, kept in a map by window number. Callbacks run by Xlib turn
 * composing changes into text-input actions, which wait in the window's record until they are
 * taken. Events go through the filter first, since the callbacks can run there; the waiting
 * actions and the key's text are read afterwards. Contexts are made on first use and are destroyed
 * before their X window is.
 */
#include "Platform/AppKit/NSTextInputContext.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>

namespace
{
// Kept on the heap and held by pointer, because the callbacks carry its address as client data: it
// must not move, and it must outlive its XIC.
struct InputContext
{
    XIC ic = nullptr;
    NSWindow* window = nullptr;
    // The whole text being composed, as code points, so that the input method's character offsets
    // index it directly.
    std::u32string preedit;
    int caret = 0;
    std::vector<NSTextInputAction> pending;
};

XIM s_IM = nullptr;
XIMStyle s_Style = 0;
bool s_Tried = false;
std::map<unsigned long, InputContext*> s_Contexts;

// Picks one to four bytes by size. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 2 and 0x80
// | 0x2C give E2 82 AC. Values above 0x10FFFF add nothing.
void AppendUTF8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += (char)c;
    else if (c < 0x800)
    {
        out += (char)(0xC0 | (c >> 6));
        out += (char)(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += (char)(0xE0 | (c >> 12));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    }
    else if (c <= 0x10FFFF)
    {
        out += (char)(0xF0 | (c >> 18));
        out += (char)(0x80 | ((c >> 12) & 0x3F));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    }
}

std::string UTF8Of(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text)
        AppendUTF8(out, c);
    return out;
}

// The text of a preedit change in the locale's encoding (or wide characters) as code points.
std::u32string CodePointsOf(const XIMText* text)
{
    std::u32string result;
    if (text == nullptr || text->length == 0)
        return result;
    if (text->encoding_is_wchar)
    {
        for (unsigned short i = 0; i < text->length && text->string.wide_char != nullptr; ++i)
            result.push_back((char32_t)text->string.wide_char[i]);
        return result;
    }
    if (text->string.multi_byte == nullptr)
        return result;
    std::mbstate_t state = std::mbstate_t();
    const char* source = text->string.multi_byte;
    // The text's length field counts characters, not bytes, so the byte count comes from strlen:
    // three characters of three bytes each have length 3 but take 9 bytes.
    size_t left = std::strlen(source);
    while (left > 0)
    {
        wchar_t wide = 0;
        const size_t used = std::mbrtowc(&wide, source, left, &state);
        // Stops at a bad or cut-off sequence and keeps what was decoded before it.
        if (used == 0 || used == (size_t)-1 || used == (size_t)-2)
            break;
        result.push_back((char32_t)wide);
        source += used;
        left -= used;
    }
    return result;
}

int PreeditStart(XIC, XPointer client, XPointer)
{
    InputContext* context = reinterpret_cast<InputContext*>(client);
    context->preedit.clear();
    context->caret = 0;
    return -1; // no length limit
}

void PreeditDone(XIC, XPointer client, XPointer)
{
    InputContext* context = reinterpret_cast<InputContext*>(client);
    context->preedit.clear();
    // After a draw that emptied the text this is a second unmark in the queue, so a replay can
    // meet repeats.
    context->pending.push_back({NSTextInputAction::kUnmarkText, std::string(), 0});
}

void PreeditDraw(XIC, XPointer client, XPointer data)
{
    InputContext* context = reinterpret_cast<InputContext*>(client);
    const XIMPreeditDrawCallbackStruct* draw = reinterpret_cast<XIMPreeditDrawCallbackStruct*>(data);
    // The range is clamped because replace throws when the start lies past the end. With 5 code
    // points held, a change at 3 of length 4 becomes start 3, length 2; negative values become 0.
    // The start is clamped first, so the subtraction for the length cannot wrap.
    const size_t first = std::min((size_t)std::max(draw->chg_first, 0), context->preedit.size());
    const size_t length = std::min((size_t)std::max(draw->chg_length, 0), context->preedit.size() - first);
    // A null text decodes to nothing, which makes the replacement a plain deletion.
    context->preedit.replace(first, length, CodePointsOf(draw->text));
    context->caret = draw->caret;
    // Actions carry the whole composed text rather than the edit, so a reader need not track
    // changes; an empty result is told as the end of composing.
    if (context->preedit.empty())
        context->pending.push_back({NSTextInputAction::kUnmarkText, std::string(), 0});
    else
        context->pending.push_back({NSTextInputAction::kSetMarkedText, UTF8Of(context->preedit), context->caret});
}

void PreeditCaret(XIC, XPointer client, XPointer data)
{
    InputContext* context = reinterpret_cast<InputContext*>(client);
    const XIMPreeditCaretCallbackStruct* caret = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(data);
    context->caret = caret->position;
}

bool OpenInputMethod()
{
    if (s_Tried)
        return s_IM != nullptr;
    // Set before the attempt, so a failure is final for the process and is not retried on each
    // key.
    s_Tried = true;
    ::Display* x = static_cast<::Display*>(AppKitXDisplay());
    if (x == nullptr || !XSupportsLocale())
        return false;
    XSetLocaleModifiers("");
    s_IM = XOpenIM(x, nullptr, nullptr, nullptr);
    if (s_IM == nullptr)
    {
        // The server XMODIFIERS names is not there: Xlib's own method.
        XSetLocaleModifiers("@im=none");
        s_IM = XOpenIM(x, nullptr, nullptr, nullptr);
    }
    if (s_IM == nullptr)
        return false;
    XIMStyles* styles = nullptr;
    // XGetIMValues returns null on success, otherwise the name of the argument that failed.
    if (XGetIMValues(s_IM, XNQueryInputStyle, &styles, nullptr) != nullptr || styles == nullptr)
    {
        XCloseIM(s_IM);
        s_IM = nullptr;
        return false;
    }
    // Composing shown by the view (callbacks) first, else at a spot, else by the method itself.
    const XIMStyle preferred[] = {XIMPreeditCallbacks | XIMStatusNothing, XIMPreeditPosition | XIMStatusNothing,
                                  XIMPreeditNothing | XIMStatusNothing, XIMPreeditNone | XIMStatusNone};
    // The order of the preferred list decides, not the input method's: if it offers
    // XIMPreeditNothing first and XIMPreeditCallbacks second, the first pass still picks the
    // callbacks.
    for (XIMStyle want : preferred)
    {
        for (unsigned short i = 0; i < styles->count_styles && s_Style == 0; ++i)
            if (styles->supported_styles[i] == want)
                s_Style = want;
        if (s_Style != 0)
            break;
    }
    XFree(styles);
    if (s_Style == 0)
    {
        XCloseIM(s_IM);
        s_IM = nullptr;
        return false;
    }
    return true;
}

InputContext* ContextOf(NSWindow* window)
{
    if (window == nullptr)
        return nullptr;
    std::map<unsigned long, InputContext*>::iterator it = s_Contexts.find(window->windowNumber());
    return it != s_Contexts.end() ? it->second : nullptr;
}
} // namespace

bool AppKitHasInputMethod()
{
    return OpenInputMethod();
}

bool AppKitFilterInputEvent(void* xevent)
{
    // The filter does not open the method itself; until AppKitHasInputMethod or AppKitInputContext
    // has done so, no event is taken.
    if (s_IM == nullptr)
        return false;
    return XFilterEvent(static_cast<XEvent*>(xevent), None) == True;
}

void* AppKitInputContext(NSWindow* window)
{
    // An XIC needs a client window, and number 0 would be one map key shared by all windows that
    // have none.
    if (window == nullptr || window->windowNumber() == 0 || !OpenInputMethod())
        return nullptr;
    if (InputContext* existing = ContextOf(window))
        return existing->ic;
    InputContext* context = new InputContext();
    context->window = window;
    const Window xwindow = window->windowNumber();
    if ((s_Style & XIMPreeditCallbacks) != 0)
    {
        // Xlib calls the preedit-start callback with its own prototype (it
        // returns the longest preedit string it accepts) through the
        // callback record's common pointer type; the cast goes by way of the
        // generic function pointer type void (*)(), which says so.
        XIMCallback start = {reinterpret_cast<XPointer>(context),
                             reinterpret_cast<XIMProc>(reinterpret_cast<void (*)()>(&PreeditStart))};
        XIMCallback done = {reinterpret_cast<XPointer>(context), reinterpret_cast<XIMProc>(&PreeditDone)};
        XIMCallback draw = {reinterpret_cast<XPointer>(context), reinterpret_cast<XIMProc>(&PreeditDraw)};
        XIMCallback caret = {reinterpret_cast<XPointer>(context), reinterpret_cast<XIMProc>(&PreeditCaret)};
        // The list holds the addresses of the four callback records, so they must live until
        // XCreateIC returns; XFree gives back only the list.
        XVaNestedList preedit = XVaCreateNestedList(0, XNPreeditStartCallback, &start, XNPreeditDoneCallback, &done,
                                                    XNPreeditDrawCallback, &draw, XNPreeditCaretCallback, &caret, nullptr);
        context->ic = XCreateIC(s_IM, XNInputStyle, s_Style, XNClientWindow, xwindow, XNFocusWindow, xwindow,
                                XNPreeditAttributes, preedit, nullptr);
        XFree(preedit);
    }
    else if ((s_Style & XIMPreeditPosition) != 0)
    {
        // This style needs a spot at creation; AppKitSetInputSpot moves it later.
        XPoint spot = {0, 0};
        XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
        context->ic = XCreateIC(s_IM, XNInputStyle, s_Style, XNClientWindow, xwindow, XNFocusWindow, xwindow,
                                XNPreeditAttributes, preedit, nullptr);
        XFree(preedit);
    }
    else
        context->ic = XCreateIC(s_IM, XNInputStyle, s_Style, XNClientWindow, xwindow, XNFocusWindow, xwindow, nullptr);
    if (context->ic == nullptr)
    {
        delete context;
        return nullptr;
    }
    // The input method may need events of its own on the window.
    long mask = 0;
    // A null result means success here too. XSelectInput replaces the whole mask, so the events
    // already selected are read and kept; without them the window would stop hearing keys and
    // resizes.
    if (XGetICValues(context->ic, XNFilterEvents, &mask, nullptr) == nullptr && mask != 0)
    {
        ::Display* x = static_cast<::Display*>(AppKitXDisplay());
        XWindowAttributes attributes;
        if (XGetWindowAttributes(x, xwindow, &attributes))
            XSelectInput(x, xwindow, attributes.your_event_mask | mask);
    }
    s_Contexts[xwindow] = context;
    return context->ic;
}

void AppKitDestroyInputContext(NSWindow* window)
{
    if (window == nullptr)
        return;
    std::map<unsigned long, InputContext*>::iterator it = s_Contexts.find(window->windowNumber());
    if (it == s_Contexts.end())
        return;
    // The XIC goes before the record that its callbacks point to.
    XDestroyIC(it->second->ic);
    delete it->second;
    s_Contexts.erase(it);
}

void AppKitSetInputFocus(NSWindow* window, bool focused)
{
    // Makes the context if there is none, so ContextOf below finds one.
    if (AppKitInputContext(window) == nullptr)
        return;
    InputContext* context = ContextOf(window);
    if (focused)
        XSetICFocus(context->ic);
    else
        XUnsetICFocus(context->ic);
}

std::vector<NSTextInputAction> AppKitTakeTextInput(NSWindow* window)
{
    std::vector<NSTextInputAction> actions;
    // The swap leaves the queue empty, so each action is handed out once.
    if (InputContext* context = ContextOf(window))
        actions.swap(context->pending);
    return actions;
}

bool AppKitLookupKeyText(NSWindow* window, void* xkeyEvent, std::string& text, unsigned long& keysym)
{
    text.clear();
    keysym = NoSymbol;
    XIC ic = static_cast<XIC>(AppKitInputContext(window));
    if (ic == nullptr)
        return false;
    XKeyEvent* key = static_cast<XKeyEvent*>(xkeyEvent);
    char buffer[64];
    Status status = 0;
    KeySym symbol = NoSymbol;
    int length = Xutf8LookupString(ic, key, buffer, sizeof(buffer), &symbol, &status);
    // On overflow the result is the size needed: for 90 bytes of text, the second call gets a
    // 90-byte buffer.
    if (status == XBufferOverflow && length > 0)
    {
        std::string large((size_t)length, '\0');
        length = Xutf8LookupString(ic, key, &large[0], length, &symbol, &status);
        text.assign(large.data(), (size_t)std::max(length, 0));
    }
    else if ((status == XLookupChars || status == XLookupBoth) && length > 0)
        text.assign(buffer, (size_t)length);
    // Other statuses leave the symbol undefined, so keysym then stays NoSymbol.
    if (status == XLookupKeySym || status == XLookupBoth)
        keysym = symbol;
    // True means that a context was asked, even if the key gave no text.
    return true;
}

void AppKitSetInputSpot(NSWindow* window, NSRect rect)
{
    InputContext* context = ContextOf(window);
    if (context == nullptr || (s_Style & XIMPreeditPosition) == 0)
        return;
    // Screen points (bottom-left origin) to the window's pixels (top-left origin).
    const NSRect frame = window->frame();
    XPoint spot;
    spot.x = (short)(rect.origin.x - frame.origin.x);
    // With content 400 high, a rectangle 100 above the frame's bottom gives y = 300.
    spot.y = (short)(window->contentRect().size.height - (rect.origin.y - frame.origin.y));
    XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
    XSetICValues(context->ic, XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
}
