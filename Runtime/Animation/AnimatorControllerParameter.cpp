/*
 * Keeps one parameter's type and defaults and passes changes on to a linked controller. Each value
 * setter returns early when nothing changes, otherwise stores and then calls NotifyController,
 * which triggers the controller's own message to its users. Three default values exist side by
 * side, and m_Type decides which one the accessors will touch. Transfer and the two Mono
 * conversions work on the fields directly, so they bypass both the type checks and the
 * notification.
 */
#include "Runtime/Animation/AnimatorControllerParameter.h"

#include <cstring>

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace
{
// A trigger has no default field of its own and shares m_DefaultBool, so both types pass the bool
// accessors.
bool IsBoolType(AnimatorControllerParameterType type)
{
    return type == AnimatorControllerParameterTypeBool || type == AnimatorControllerParameterTypeTrigger;
}

const char kBoolTypes[] = "AnimatorControllerParameterTypeBool or AnimatorControllerParameterTypeTrigger";
}

// A new parameter is a float, so the int and bool accessors log errors until SetType has been
// called.
AnimatorControllerParameter::AnimatorControllerParameter()
    : m_Type(AnimatorControllerParameterTypeFloat), m_DefaultFloat(0.0f), m_DefaultInt(0), m_DefaultBool(false)
{
}

template<class TransferFunction>
void AnimatorControllerParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    // The enum travels through a 32-bit integer, which fixes its stored width whatever type the
    // compiler picks for the enum. When writing, the assignment back leaves m_Type as it was.
    int32_t type = (int32_t)m_Type;
    transfer.Transfer(type, "m_Type");
    m_Type = (AnimatorControllerParameterType)type;
    transfer.Transfer(m_DefaultFloat, "m_DefaultFloat");
    transfer.Transfer(m_DefaultInt, "m_DefaultInt");
    transfer.Transfer(m_DefaultBool, "m_DefaultBool");
    // The bool can leave the stream off a boundary; aligning restores it before the reference that
    // follows.
    transfer.Align();
    transfer.Transfer(m_Controller, "m_Controller");
}

// The template body is visible only in this source file, so each transfer type needs an explicit
// instantiation here. Using another type elsewhere would fail at link time.
template void AnimatorControllerParameter::Transfer(ProxyTransfer&);
template void AnimatorControllerParameter::Transfer(SafeBinaryRead&);
template void AnimatorControllerParameter::Transfer(StreamedBinaryRead<false>&);
template void AnimatorControllerParameter::Transfer(StreamedBinaryRead<true>&);
template void AnimatorControllerParameter::Transfer(StreamedBinaryWrite<false>&);
template void AnimatorControllerParameter::Transfer(StreamedBinaryWrite<true>&);
template void AnimatorControllerParameter::Transfer(RemapPPtrTransfer&);

void AnimatorControllerParameter::NotifyController()
{
    // An ID of 0 means no link and returns without resolving anything. A non-zero ID can still
    // resolve to null, hence the second test below.
    if (m_Controller.GetInstanceID() == 0)
        return;
    AnimatorController* controller = m_Controller;
    if (controller != nullptr)
        controller->OnInvalidateAnimatorController();
}

void AnimatorControllerParameter::SetName(const char* name)
{
    const char* text = name != nullptr ? name : "";
    const size_t length = std::strlen(text);
    // Lengths are compared first so that memcmp stays within both buffers: "Run" against "Runs" is
    // settled by 3 against 4.
    if (m_Name.size() == length && std::memcmp(m_Name.data(), text, length) == 0)
        return;
    m_Name.assign(text, length);
    NotifyController();
}

void AnimatorControllerParameter::SetType(AnimatorControllerParameterType type)
{
    if (type == m_Type)
        return;
    // The defaults are not reset. A float default of 0.5 survives a switch to Int and back, and is
    // readable again afterwards.
    m_Type = type;
    NotifyController();
}

float AnimatorControllerParameter::GetDefaultFloat() const
{
    if (m_Type != AnimatorControllerParameterTypeFloat)
    {
        ErrorString("Can't get DefaultFloat for a Parameter that is not of type AnimatorControllerParameterTypeFloat");
        // The stored default may also be 0, so a caller cannot tell failure from the result alone
        // and should check GetType first.
        return 0.0f;
    }
    return m_DefaultFloat;
}

void AnimatorControllerParameter::SetDefaultFloat(float value)
{
    if (m_Type != AnimatorControllerParameterTypeFloat)
    {
        ErrorString("Can't set DefaultFloat for a Parameter that is not of type AnimatorControllerParameterTypeFloat");
        return;
    }
    // The comparison is exact. Setting -0.0f over 0.0f counts as no change, while NaN equals
    // nothing and therefore notifies every time.
    if (value == m_DefaultFloat)
        return;
    m_DefaultFloat = value;
    NotifyController();
}

int AnimatorControllerParameter::GetDefaultInt() const
{
    if (m_Type != AnimatorControllerParameterTypeInt)
    {
        ErrorString("Can't get DefaultInt for a Parameter that is not of type AnimatorControllerParameterTypeInt");
        return 0;
    }
    return m_DefaultInt;
}

void AnimatorControllerParameter::SetDefaultInt(int value)
{
    if (m_Type != AnimatorControllerParameterTypeInt)
    {
        ErrorString("Can't set DefaultInt for a Parameter that is not of type AnimatorControllerParameterTypeInt");
        return;
    }
    if (value == m_DefaultInt)
        return;
    // The value is stored before the notice, so a receiver that reads this parameter sees the new
    // one.
    m_DefaultInt = value;
    NotifyController();
}

bool AnimatorControllerParameter::GetDefaultBool() const
{
    if (!IsBoolType(m_Type))
    {
        // One operand must be a std::string, because two character arrays cannot be joined with +.
        ErrorString(std::string("Can't get DefaultBool for a Parameter that is not of type ") + kBoolTypes);
        return false;
    }
    return m_DefaultBool;
}

void AnimatorControllerParameter::SetDefaultBool(bool value)
{
    if (!IsBoolType(m_Type))
    {
        ErrorString(std::string("Can't set DefaultBool for a Parameter that is not of type ") + kBoolTypes);
        return;
    }
    if (value == m_DefaultBool)
        return;
    m_DefaultBool = value;
    NotifyController();
}

AnimatorController* AnimatorControllerParameter::GetController() const
{
    return m_Controller;
}

void AnimatorControllerParameter::SetController(AnimatorController* controller)
{
    // Setters called while there is no link notify nobody, so a parameter can be filled first and
    // linked last without sending messages.
    m_Controller = PPtr<AnimatorController>(controller);
}

void AnimatorControllerParameterToMono(const AnimatorControllerParameter& source, MonoAnimatorControllerParameter& destination)
{
    destination.m_Name = scripting_string_new(source.m_Name.c_str(), (int)source.m_Name.size());
    destination.m_Type = (int32_t)source.m_Type;
    destination.m_DefaultFloat = source.m_DefaultFloat;
    destination.m_DefaultInt = source.m_DefaultInt;
    // The managed side holds the flag as a byte, written here as exactly 0 or 1.
    destination.m_DefaultBool = source.m_DefaultBool ? 1 : 0;
}

void AnimatorControllerParameterToCpp(const MonoAnimatorControllerParameter& source, AnimatorControllerParameter& destination)
{
    // A null managed string is caught before the conversion call and gives an empty name.
    const std::string name = source.m_Name != nullptr ? scripting_cpp_string_for(source.m_Name) : std::string();
    destination.m_Name.assign(name.data(), name.size());
    destination.m_Type = (AnimatorControllerParameterType)source.m_Type;
    destination.m_DefaultFloat = source.m_DefaultFloat;
    destination.m_DefaultInt = source.m_DefaultInt;
    // Any non-zero byte counts as true, so a 2 becomes true here and would go back to the script
    // form as 1.
    destination.m_DefaultBool = source.m_DefaultBool != 0;
}
