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

Vector3f GetAcceleration()
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}

int GetTouchCount()
{
    return 0;
}

bool GetTouch(int, Touch&)
{
    return false;
}

bool IsTouchPressureSupported()
{
    return false;
}

bool IsStylusTouchSupported()
{
    return false;
}

bool IsMultiTouchEnabled()
{
    return false;
}

void SetMultiTouchEnabled(bool)
{
}

bool GetMousePresent()
{
    return true;
}

void GetJoystickNames(std::vector<std::string>& names)
{
    names.clear();
}
