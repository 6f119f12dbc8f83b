// The default display services: the X server's screens through RandR, or one
// synthetic 640 x 480 display when no X server is reachable. The cursor's
// visibility and the system UI mode are only recorded (no window manager to
// tell here).

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cmath>
#include <cstdlib>

#include "Platform/Quartz/CGDisplay.h"

namespace
{
// One display as last read or set. The defaults describe the synthetic screen; a crtc of 0 marks a
// display whose mode can't be switched.
struct XDisplayInfo
{
    CGDirectDisplayID id = 1;
    CGRect bounds = {{0, 0}, {640, 480}};
    CGSize physicalSize = {0, 0};
    CGDisplayModeList modes;
    CGDisplayMode currentMode;
    bool hasCurrentMode = false;
    RRCrtc crtc = 0;
    RROutput output = 0;
};

// Pixel clock divided by the pixels of a whole frame, blanking included. A clock of 148500000 with
// totals of 2200 x 1125 gives 60 Hz. Zero totals give 0 instead of a division by zero.
int RefreshOf(const XRRModeInfo& info)
{
    const double total = (double)info.hTotal * (double)info.vTotal;
    return total > 0 ? (int)std::lround((double)info.dotClock / total) : 0;
}

// Reads the screens once, in the constructor, and answers queries from that list afterwards.
// Changes made by other X clients are not picked up; only a successful SetMode updates an entry.
// The list is never empty after construction.
class XRandRDisplayServices : public DisplayServices
{
public:
    XRandRDisplayServices()
    {
        const char* name = std::getenv("DISPLAY");
        if (name != nullptr && name[0] != 0)
            m_X = XOpenDisplay(nullptr);
        if (m_X != nullptr)
            ReadScreens();
        // ReadScreens adds at least one display whenever there is a connection, so this branch
        // serves the case without one.
        if (m_Displays.empty())
        {
            XDisplayInfo synthetic;
            synthetic.currentMode = CGMakeDisplayMode(640, 480, 60, 32, true, 1);
            synthetic.hasCurrentMode = true;
            synthetic.modes.push_back(synthetic.currentMode);
            m_Displays.push_back(synthetic);
        }
    }
    ~XRandRDisplayServices() override
    {
        if (m_X != nullptr)
            XCloseDisplay(m_X);
    }

    std::vector<CGDirectDisplayID> Displays() override
    {
        std::vector<CGDirectDisplayID> ids;
        for (const XDisplayInfo& d : m_Displays)
            ids.push_back(d.id);
        return ids;
    }
    // front() relies on the constructor having left at least one entry.
    CGDirectDisplayID MainDisplay() override { return m_Displays.front().id; }
    CGRect Bounds(CGDirectDisplayID display) override
    {
        const XDisplayInfo* d = Find(display);
        return d != nullptr ? d->bounds : CGRect{{0, 0}, {0, 0}};
    }
    CGSize PhysicalSize(CGDirectDisplayID display) override
    {
        const XDisplayInfo* d = Find(display);
        return d != nullptr ? d->physicalSize : CGSize{0, 0};
    }
    bool CopyAllModes(CGDirectDisplayID display, CGDisplayModeList& modes) override
    {
        const XDisplayInfo* d = Find(display);
        if (d == nullptr)
            return false;
        modes = d->modes;
        return true;
    }
    bool CopyCurrentMode(CGDirectDisplayID display, CGDisplayMode& mode) override
    {
        const XDisplayInfo* d = Find(display);
        if (d == nullptr || !d->hasCurrentMode)
            return false;
        mode = d->currentMode;
        return true;
    }
    CGError SetMode(CGDirectDisplayID display, const CGDisplayMode& mode) override
    {
        XDisplayInfo* d = Find(display);
        // Refuses unknown displays, the synthetic one, and a plain X screen without RandR outputs,
        // which has no CRTC to configure.
        if (d == nullptr || m_X == nullptr || d->crtc == 0)
            return kCGErrorFailure;
        // Returns the configuration the server already knows, without making it probe the hardware
        // again.
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(m_X, DefaultRootWindow(m_X));
        if (resources == nullptr)
            return kCGErrorFailure;
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(m_X, resources, d->crtc);
        // Starts as a failure so that missing CRTC information ends in kCGErrorFailure.
        Status status = 1;
        if (crtc != nullptr)
        {
            // Position and rotation are passed back as just read, so the request changes the mode
            // but not where the display sits. The number stored under "Mode" must be a RandR mode
            // ID, as AddOutput puts into its modes.
            status = XRRSetCrtcConfig(m_X, resources, d->crtc, CurrentTime, crtc->x, crtc->y,
                                      (RRMode)CGDisplayModeGetNumber(mode, "Mode"), crtc->rotation, &d->output, 1);
            XRRFreeCrtcInfo(crtc);
        }
        XRRFreeScreenResources(resources);
        if (status != 0) // RRSetConfigSuccess
            return kCGErrorFailure;
        // The cached entry changes only once the server has accepted the mode, so a failed switch
        // leaves the old answers in place.
        d->currentMode = mode;
        d->hasCurrentMode = true;
        d->bounds.size = {(double)CGDisplayModeGetNumber(mode, "Width"), (double)CGDisplayModeGetNumber(mode, "Height")};
        return kCGErrorSuccess;
    }
    // This and the other one-line overrides around it do nothing, yet report success so that
    // callers carry on.
    CGError CaptureAll() override { return kCGErrorSuccess; }
    CGError ReleaseAll() override { return kCGErrorSuccess; }
    CGError ShowCursor(CGDirectDisplayID) override { return kCGErrorSuccess; }
    CGError HideCursor(CGDirectDisplayID) override { return kCGErrorSuccess; }
    CGError WarpCursor(CGPoint point) override
    {
        if (m_X == nullptr)
            return kCGErrorSuccess;
        // With the root window as destination the coordinates are absolute, and fractions are cut
        // off. A source window of 0 makes the move unconditional.
        XWarpPointer(m_X, 0, DefaultRootWindow(m_X), 0, 0, 0, 0, (int)point.x, (int)point.y);
        // The warp has no reply to wait for, so without a flush it could sit in the client's
        // output buffer.
        XFlush(m_X);
        return kCGErrorSuccess;
    }
    CGError AssociateMouseAndCursor(bool) override { return kCGErrorSuccess; }
    void SetSystemUIMode(int, int) override {}

private:
    // The returned pointer stays valid because the list neither grows nor shrinks after
    // construction.
    XDisplayInfo* Find(CGDirectDisplayID display)
    {
        for (XDisplayInfo& d : m_Displays)
            if (d.id == display)
                return &d;
        return nullptr;
    }

    void ReadScreens()
    {
        const int screen = DefaultScreen(m_X);
        // A depth of 24 or more is reported as 32 bits per pixel, anything lower as 16.
        const int bits = DefaultDepth(m_X, screen) >= 24 ? 32 : 16;
        int eventBase = 0, errorBase = 0;
        if (XRRQueryExtension(m_X, &eventBase, &errorBase))
        {
            Window root = RootWindow(m_X, screen);
            if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(m_X, root))
            {
                const RROutput primary = XRRGetOutputPrimary(m_X, root);
                for (int i = 0; i < resources->noutput; ++i)
                {
                    XRROutputInfo* output = XRRGetOutputInfo(m_X, resources, resources->outputs[i]);
                    if (output == nullptr)
                        continue;
                    // A connected output without a CRTC shows no picture, so it is left out.
                    if (output->connection == RR_Connected && output->crtc != 0)
                        AddOutput(resources, resources->outputs[i], output, bits, resources->outputs[i] == primary);
                    // AddOutput has copied what it needs by now, so the output's data can go.
                    XRRFreeOutputInfo(output);
                }
                XRRFreeScreenResources(resources);
            }
        }
        if (m_Displays.empty())
        {
            // No RandR outputs: the screen itself at one mode.
            XDisplayInfo d;
            const int width = DisplayWidth(m_X, screen), height = DisplayHeight(m_X, screen);
            d.bounds = {{0, 0}, {(double)width, (double)height}};
            d.physicalSize = {(double)DisplayWidthMM(m_X, screen), (double)DisplayHeightMM(m_X, screen)};
            // The core protocol tells no refresh rate, so 60 is assumed. With crtc left at 0,
            // SetMode refuses this display.
            d.currentMode = CGMakeDisplayMode(width, height, 60, bits, true, 1);
            d.hasCurrentMode = true;
            d.modes.push_back(d.currentMode);
            m_Displays.push_back(d);
        }
    }

    // Turns one active output into a list entry. If its CRTC can't be read the output is skipped;
    // the caller keeps ownership of `resources` and `output`.
    void AddOutput(XRRScreenResources* resources, RROutput id, XRROutputInfo* output, int bits, bool primary)
    {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(m_X, resources, output->crtc);
        if (crtc == nullptr)
            return;
        XDisplayInfo d;
        // The RandR output ID doubles as the display ID, which keeps IDs distinct within the list.
        d.id = (CGDirectDisplayID)id;
        d.crtc = output->crtc;
        d.output = id;
        d.bounds = {{(double)crtc->x, (double)crtc->y}, {(double)crtc->width, (double)crtc->height}};
        d.physicalSize = {(double)output->mm_width, (double)output->mm_height};
        // An output lists its modes by ID only; the sizes and timings are in the screen's shared
        // table. Each ID is looked up there, and the modes keep the output's order.
        for (int m = 0; m < output->nmode; ++m)
            for (int k = 0; k < resources->nmode; ++k)
            {
                const XRRModeInfo& info = resources->modes[k];
                if (info.id != output->modes[m])
                    continue;
                CGDisplayMode mode = CGMakeDisplayMode((int)info.width, (int)info.height, RefreshOf(info), bits, true, (int64_t)info.id);
                d.modes.push_back(mode);
                // If none of the output's modes matches the one its CRTC runs, hasCurrentMode
                // stays false and CopyCurrentMode fails.
                if (info.id == crtc->mode)
                {
                    d.currentMode = mode;
                    d.hasCurrentMode = true;
                }
            }
        XRRFreeCrtcInfo(crtc);
        // The primary output goes to the front because MainDisplay returns the first entry; the
        // others keep the server's order. Outputs A, B and C with B primary end up as B, A, C.
        if (primary)
            m_Displays.insert(m_Displays.begin(), d);
        else
            m_Displays.push_back(d);
    }

    ::Display* m_X = nullptr;
    std::vector<XDisplayInfo> m_Displays;
};
} // namespace

// The caller receives the only pointer to the new object, whose X connection stays open until it
// is deleted.
DisplayServices* CreateDefaultDisplayServices()
{
    return new XRandRDisplayServices();
}
