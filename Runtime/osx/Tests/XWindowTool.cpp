// A test tool for the windowed player's end-to-end test, on the X display of
// DISPLAY:
//   XWindowTool find <title> <seconds>   waits (bounded) for a window named title
//   XWindowTool close <title>            sends it WM_DELETE_WINDOW (its close box)
//   XWindowTool key <title> Return|Escape sends it a key press
//   XWindowTool size <title>             prints its width and height
//   XWindowTool pixel <title> <x> <y>    prints the red, green and blue of a
//                                        pixel of its content (x, y from the
//                                        top left)
// Exit status 0 on success, 1 when no such window, 2 on bad use or no display.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Windows come and go while the tree is walked (a player starting, switching
// mode or ending): a request on a window that is gone fails with BadWindow,
// which must not end the tool (Xlib's default handler exits the process).
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

Window FindNamed(Display* x, Window window, const std::string& title)
{
    char* name = nullptr;
    if (XFetchName(x, window, &name) && name != nullptr)
    {
        const bool match = title == name;
        XFree(name);
        if (match)
            return window;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, window, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i)
        found = FindNamed(x, children[i], title);
    if (children != nullptr)
        XFree(children);
    return found;
}

// One command on an open display; the caller closes it whatever the outcome.
int Run(Display* x, int argc, char** argv, int seconds)
{
    const std::string command = argv[1], title = argv[2];
    Window window = 0;
    for (int tries = 0; tries < seconds * 10 && window == 0; ++tries)
    {
        window = FindNamed(x, DefaultRootWindow(x), title);
        if (window == 0)
            usleep(100000);
    }
    if (window == 0)
        return 1;
    if (command == "find")
    {
        std::printf("%lu\n", (unsigned long)window);
        return 0;
    }
    XEvent event;
    std::memset(&event, 0, sizeof(event));
    if (command == "close")
    {
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)XInternAtom(x, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, window, False, NoEventMask, &event);
    }
    else if (command == "key" && argc > 3)
    {
        const KeySym key = std::strcmp(argv[3], "Return") == 0 ? XK_Return : XK_Escape;
        event.xkey.type = KeyPress;
        event.xkey.display = x;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(x);
        event.xkey.keycode = XKeysymToKeycode(x, key);
        event.xkey.same_screen = True;
        XSendEvent(x, window, True, KeyPressMask, &event);
    }
    else if (command == "size" || (command == "pixel" && argc > 4))
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(x, window, &attributes))
            return 1;
        if (command == "size")
        {
            std::printf("%d %d\n", attributes.width, attributes.height);
            return 0;
        }
        const int px = std::atoi(argv[3]), py = std::atoi(argv[4]);
        if (px < 0 || py < 0 || px >= attributes.width || py >= attributes.height)
            return 2;
        XImage* image = XGetImage(x, window, px, py, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 1;
        const unsigned long value = XGetPixel(image, 0, 0);
        const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
        int channels[3] = {0, 0, 0};
        for (int c = 0; c < 3; ++c)
        {
            unsigned long mask = masks[c];
            if (mask == 0)
                continue;
            int shift = 0;
            while ((mask & 1) == 0)
            {
                mask >>= 1;
                ++shift;
            }
            channels[c] = (int)(((value >> shift) & mask) * 255 / mask);
        }
        XDestroyImage(image);
        std::printf("%d %d %d\n", channels[0], channels[1], channels[2]);
        return 0;
    }
    else
        return 2;
    XSync(x, False);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const int seconds = std::strcmp(argv[1], "find") == 0 && argc > 3 ? std::atoi(argv[3]) : 10;
    // A loaded server can refuse a connection for a moment: retry within the bound.
    Display* x = nullptr;
    for (int tries = 0; tries < seconds * 10 && x == nullptr; ++tries)
    {
        x = XOpenDisplay(nullptr);
        if (x == nullptr)
            usleep(100000);
    }
    if (x == nullptr)
        return 2;
    XSetErrorHandler(&IgnoreXError);
    const int status = Run(x, argc, argv, seconds);
    XCloseDisplay(x);
    return status;
}
