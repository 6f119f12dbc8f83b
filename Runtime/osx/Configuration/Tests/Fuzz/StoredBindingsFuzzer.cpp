// Fuzz entry of the stored input bindings. The input is up to six values
// separated by newlines, stored as the six binding preferences of every axis
// of the default input manager (the key entries Pos, Neg, Alt Pos, Alt Neg,
// then joystick number and axis); the bindings are then loaded. Properties: no
// crash or hang; every key field holds a code of the key table or its old
// value; joystick fields change only to the value of a number.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/osx/Configuration/InputConfiguration.h"

namespace
{
InputManager& GetInput()
{
    static InputManager* input = nullptr;
    if (input != nullptr)
        return *input;
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    InputManager::InitializeClass();
    input = static_cast<InputManager*>(Object::Produce(13, 0, kMemBaseObject, kCreateObjectDefault));
    SetInputManagerPtr(input);
    return *input;
}

bool ValidKey(int code, int before)
{
    return code == before || (code > 0 && code < kKeyCodeCount);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputManager& input = GetInput();
    input.Reset();
    std::vector<std::string> values(6);
    size_t field = 0;
    for (size_t i = 0; i < size && field < values.size(); ++i)
    {
        if (data[i] == '\n')
            ++field;
        else
            values[field].push_back((char)data[i]);
    }
    for (const InputAxis& axis : input.m_Axes)
    {
        PlayerPrefs::SetString(InputKeyPosPreference(axis.m_Name), values[0]);
        PlayerPrefs::SetString(InputKeyNegPreference(axis.m_Name), values[1]);
        PlayerPrefs::SetString(InputKeyAltPosPreference(axis.m_Name), values[2]);
        PlayerPrefs::SetString(InputKeyAltNegPreference(axis.m_Name), values[3]);
        PlayerPrefs::SetString(InputJoystickNumberPreference(axis.m_Name), values[4]);
        PlayerPrefs::SetString(InputJoystickAxisPreference(axis.m_Name), values[5]);
    }
    const std::vector<InputAxis> before = input.m_Axes;
    LoadUserConfiguredInput();
    for (size_t i = 0; i < before.size(); ++i)
    {
        const InputAxis& was = before[i];
        const InputAxis& now = input.m_Axes[i];
        if (!ValidKey(now.positiveKey, was.positiveKey) || !ValidKey(now.negativeKey, was.negativeKey) ||
            !ValidKey(now.altPositiveKey, was.altPositiveKey) || !ValidKey(now.altNegativeKey, was.altNegativeKey))
        {
            std::fprintf(stderr, "axis %s got a key outside the table\n", now.m_Name.c_str());
            std::abort();
        }
        if (was.type != 2 && (now.joyNum != was.joyNum || now.axis != was.axis))
        {
            std::fprintf(stderr, "axis %s of type %d changed its joystick\n", now.m_Name.c_str(), now.type);
            std::abort();
        }
    }
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    const std::pair<const char*, std::string> seeds[] = {
        {"keys", "a\nleft\nright ctrl\nmouse 0\n2\n3"},
        {"not-keys", "no such key\n\nA\njoystick 99 button 0\nx3\n-"},
        {"numbers", "\n\n\n\n-2147483649\n99999999999999999999"},
        {"joystick-buttons", "joystick 1 button 19\njoystick button 0\njoystick 11 button 1\n\n12\n27"},
    };
    for (const auto& seed : seeds)
        FuzzEntrySupport::WriteSeed(folder, seed.first, seed.second.data(), seed.second.size());
}
