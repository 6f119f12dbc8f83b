#include "Runtime/osx/Input/CocoaInputEvents.h"

#include "Runtime/Core/Strings/ConvertUTF.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformInput.h"

uint32_t ConvertCocoaModifierFlags(uint32_t flags)
{
    return ((flags >> 11) & 32) | ((flags >> 17) & 79);
}

void ProcessCocoaKeyInput(InputEvent& event, const std::string& characters, uint32_t keyCode)
{
    if (!characters.empty())
    {
        UTF16 first[4] = {};
        const UTF8* source = reinterpret_cast<const UTF8*>(characters.data());
        const UTF8* end = source + characters.size();
        UTF16* target = first;
        // The first character alone: a lead byte and its continuation bytes.
        ConvertUTF8toUTF16(&source, end, &target, first + 1, lenientConversion);
        event.character = first[0];
    }
    event.keycode = static_cast<uint16_t>(MapCocoaScancodeToSDL(static_cast<int>(keyCode)) & 0xFFFF);
    SanitizeKeyEvent(event);
}

void GetMousePositionFromInputManager(double& x, double& y)
{
    x = y = 0.0;
    if (InputManager* input = GetInputManagerPtr())
    {
        x = input->GetMousePosition().x;
        y = input->GetMousePosition().y;
    }
}
