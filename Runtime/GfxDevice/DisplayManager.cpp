/*
 * Keeps a static table of display records, filled from the Quartz display list, and answers
 * queries on it by index. Initialization rebuilds the whole table. Activation first switches the
 * screen manager to multi-display mode, then has the graphics device open a display other than 0
 * and marks its record active.
 */
#include "Runtime/GfxDevice/DisplayManager.h"

#include <algorithm>

#include "Platform/Quartz/CGDisplay.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"

namespace
{
OrvelDisplayDevice displayDevices[kMaxDisplayDevices];
// Starts at 1, so index 0 is in range even before the census, with a record that is still all
// zero.
int displayDeviceCount = 1;
} // namespace

bool OrvelDisplayManager_Initialize()
{
    // The screens as the window system lists them: the main one first, frames
    // with the origin at the main screen's bottom-left corner.
    uint32_t count = 0;
    // The first call only asks for the number of displays. The second may report fewer than that,
    // hence the resize after it.
    CGGetActiveDisplayList(0, nullptr, &count);
    std::vector<CGDirectDisplayID> ids(count);
    CGGetActiveDisplayList(count, ids.data(), &count);
    ids.resize(count);
    const CGDirectDisplayID mainID = CGMainDisplayID();
    // Puts the main display at index 0 and keeps the others in system order.
    std::stable_partition(ids.begin(), ids.end(), [mainID](CGDirectDisplayID id) { return id == mainID; });
    const double mainHeight = CGDisplayBounds(mainID).size.height;

    displayDeviceCount = std::min((int)ids.size(), (int)kMaxDisplayDevices);
    // Clears all eight records, not just those about to be filled, so a repeated census leaves no
    // old size or active flag behind.
    for (int i = 0; i < kMaxDisplayDevices; ++i)
        displayDevices[i] = OrvelDisplayDevice();
    for (int i = 0; i < displayDeviceCount; ++i)
    {
        const CGRect bounds = CGDisplayBounds(ids[i]);
        OrvelDisplayDevice& d = displayDevices[i];
        d.displayID = ids[i];
        d.index = i;
        d.main = ids[i] == mainID ? 1 : 0;
        d.systemWidth = d.width = (int32_t)bounds.size.width;
        d.systemHeight = d.height = (int32_t)bounds.size.height;
        d.originX = d.main ? 0 : (int32_t)bounds.origin.x;
        // Quartz measures y downwards from the main screen's top, so the bottom edge is flipped
        // here. With a main screen 900 high, a screen 1080 high directly above it has y -1080 and
        // gets 900 - (-1080 + 1080) = 900.
        d.originY = d.main ? 0 : (int32_t)(mainHeight - (bounds.origin.y + bounds.size.height));
        d.available = 1;
    }
    displayDevices[0].active = 1;
    return true;
}

int OrvelDisplayManager_DisplayCount()
{
    return displayDeviceCount;
}

OrvelDisplayDevice* OrvelDisplayManager_GetDisplayDeviceAt(int index)
{
    if (index < 0 || index >= displayDeviceCount)
        return nullptr;
    // Points into the static table: the pointer stays valid, but a new census rewrites the record
    // behind it.
    return &displayDevices[index];
}

bool OrvelDisplayManager_DisplayAvailable(int index)
{
    return index >= 0 && index < displayDeviceCount && displayDevices[index].available != 0;
}

bool OrvelDisplayManager_DisplayActive(int index)
{
    // Answered before the range check, so it holds even when the census found no display.
    if (index == 0)
        return true;
    if (index < 0 || index >= displayDeviceCount)
        return false;
    return displayDevices[index].active != 0;
}

void OrvelDisplayManager_DisplaySystemResolution(int index, int* width, int* height)
{
    if (index < 0 || index >= displayDeviceCount)
        return;
    *width = displayDevices[index].systemWidth;
    *height = displayDevices[index].systemHeight;
}

void OrvelDisplayManager_DisplayRenderingResolution(int index, int* width, int* height)
{
    if (index < 0 || index >= displayDeviceCount)
        return;
    *width = displayDevices[index].width;
    *height = displayDevices[index].height;
}

bool OrvelDisplayManager_ActivateDisplay(int index)
{
    if (!OrvelDisplayManager_DisplayAvailable(index))
        return false;
    ScreenManager* screen = GetScreenManagerPtr();
    const bool multi = screen != nullptr && screen->ActivateMultiDisplay();
    // For display 0 the mode switch is the whole job. For others, a failed switch or an absent
    // screen manager ends here with false, before the device is asked.
    if (index == 0 || !multi)
        return multi;
    GfxDevice* device = GetApiGfxDevicePtr();
    const bool opened = device != nullptr && device->ActivateDisplay((unsigned)index, displayDevices[index].width,
                                                                     displayDevices[index].height, 0);
    // Once open, a display stays active: a second activation (which the
    // device refuses, the window being open already) must not clear it.
    if (opened)
        displayDevices[index].active = 1;
    // True whether or not the device opened the window in this call; the record's active flag
    // tells which displays are open.
    return true;
}

void OrvelDisplayManager_DisplayRenderingBuffers(int, void**, void**) {}
void OrvelDisplayManager_SetRenderingResolution(int, int, int) {}

int OrvelDisplayManager_SetDisplayParam(int, int, int)
{
    return 0;
}

int OrvelDisplayManager_RelativeMouseAt(float, float, int* relX, int* relY)
{
    *relX = 0;
    *relY = 0;
    return 0;
}

void SetOrvelDisplayDevicesForTests(const std::vector<OrvelDisplayDevice>& extraDisplays)
{
    // Display 0 takes one of the eight places: ten extra displays give 1 + 7 = 8.
    displayDeviceCount = 1 + std::min((int)extraDisplays.size(), kMaxDisplayDevices - 1);
    for (int i = 1; i < displayDeviceCount; ++i)
    {
        displayDevices[i] = extraDisplays[i - 1];
        displayDevices[i].index = i;
    }
    displayDevices[0].active = displayDevices[0].available = 1;
}
