#include "Runtime/Input/PlatformInput.h"

#include "Runtime/Input/InputManager.h"

void ResetInput()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
}

void ResetInputAfterPause()
{
    ResetInput();
}
