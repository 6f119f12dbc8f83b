#include "Runtime/GfxDevice/DisplayManager.h"

#include "Runtime/GfxDevice/ScreenManager.h"

namespace
{
std::vector<OrvelDisplayDevice>& Displays()
{
    static std::vector<OrvelDisplayDevice> displays(1, OrvelDisplayDevice{ 0, 0 });
    return displays;
}
}

int OrvelDisplayManager_DisplayCount()
{
    return (int)Displays().size();
}

OrvelDisplayDevice* OrvelDisplayManager_GetDisplayDeviceAt(int index)
{
    std::vector<OrvelDisplayDevice>& displays = Displays();
    if (index < 0 || index >= (int)displays.size())
        return nullptr;
    if (index == 0)
    {
        ScreenManager* screen = GetScreenManagerPtr();
        displays[0].width = screen != nullptr ? screen->GetWidth() : 0;
        displays[0].height = screen != nullptr ? screen->GetHeight() : 0;
    }
    return &displays[index];
}

bool OrvelDisplayManager_DisplayActive(int index)
{
    std::vector<OrvelDisplayDevice>& displays = Displays();
    if (index < 0 || index >= (int)displays.size())
        return false;
    return index == 0 || displays[index].active;
}

void SetOrvelDisplayDevicesForTests(const std::vector<OrvelDisplayDevice>& extraDisplays)
{
    std::vector<OrvelDisplayDevice>& displays = Displays();
    displays.resize(1);
    displays.insert(displays.end(), extraDisplays.begin(), extraDisplays.end());
}
