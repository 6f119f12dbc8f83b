/*
 * Serves script calls about keys, axes, the mouse, touches, motion sensors and location by
 * forwarding them to the input manager and the platform's device functions. Key and mouse button
 * arguments are first turned into a key code, and a bad one raises a managed exception before the
 * manager is asked. Results come back by value or through a pointer the caller supplies. Nothing
 * is stored here: settings go straight to the manager or the device layer. Scripts reach the
 * functions through the table included at the end, which ExportOrvelEngineInputBindings registers.
 */
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Input/DeviceSensors.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace
{
enum
{
    // Derived from the count, so the limit follows the key code list when it grows.
    kLastKeyCode = kKeyCodeCount - 1,
    kLastMouseButton = 6,
    kLocationRunning = 2
};

/// The key code of a script's key argument: false for code 0, a raise outside 1..569.
bool CheckKeyCode(int code)
{
    // Zero is taken out before the range test, which would otherwise raise for it.
    if (code == 0)
        return false;
    // With 569 as the last code, 569 passes while 570 and -1 raise.
    if (code < 1 || code > kLastKeyCode)
        Scripting::RaiseArgumentException("Invalid KeyCode enum.");
    return true;
}

// Looks a key up by its script name. An unknown name raises, unlike the numeric code 0, which
// merely reads as not pressed.
int KeyCodeOfName(MonoString* name)
{
    const std::string text = ICallString(name).AsUTF8();
    // StringToKey's 0 means no such key, so it never reaches the manager as a code.
    const int code = StringToKey(text);
    if (code == 0)
        Scripting::RaiseArgumentException("Input Key named: %s is unknown", text.c_str());
    return code;
}

// Maps a mouse button to its key code, since the manager keeps buttons among the keys. Button 0
// gives kKeyMouseButton0 and button 2 gives kKeyMouseButton0 + 2; -1 and 7 raise.
int KeyCodeOfMouseButton(int button)
{
    if (button < 0 || button > kLastMouseButton)
        Scripting::RaiseArgumentException("Invalid mouse button index.");
    return kKeyMouseButton0 + button;
}

bool Input_CUSTOM_GetKeyInt(int code)
{
    // The check must stand left of &&: for code 0 it yields false and the manager is not asked.
    // The up and down variants work the same way.
    return CheckKeyCode(code) && GetInputManager().GetKey(code);
}

bool Input_CUSTOM_GetKeyString(MonoString* name)
{
    return GetInputManager().GetKey(KeyCodeOfName(name));
}

bool Input_CUSTOM_GetKeyUpInt(int code)
{
    return CheckKeyCode(code) && GetInputManager().GetKeyUp(code);
}

bool Input_CUSTOM_GetKeyUpString(MonoString* name)
{
    return GetInputManager().GetKeyUp(KeyCodeOfName(name));
}

bool Input_CUSTOM_GetKeyDownInt(int code)
{
    return CheckKeyCode(code) && GetInputManager().GetKeyDown(code);
}

bool Input_CUSTOM_GetKeyDownString(MonoString* name)
{
    return GetInputManager().GetKeyDown(KeyCodeOfName(name));
}

float Input_CUSTOM_GetAxis(MonoString* name)
{
    // Axis and button names are passed on as UTF-8 without a check here; how an unknown name is
    // treated is up to the manager.
    return GetInputManager().GetAxis(ICallString(name).AsUTF8());
}

float Input_CUSTOM_GetAxisRaw(MonoString* name)
{
    return GetInputManager().GetAxisRaw(ICallString(name).AsUTF8());
}

bool Input_CUSTOM_GetButton(MonoString* name)
{
    return GetInputManager().GetButton(ICallString(name).AsUTF8());
}

bool Input_CUSTOM_GetButtonDown(MonoString* name)
{
    return GetInputManager().GetButtonDown(ICallString(name).AsUTF8());
}

bool Input_CUSTOM_GetButtonUp(MonoString* name)
{
    return GetInputManager().GetButtonUp(ICallString(name).AsUTF8());
}

bool Input_CUSTOM_GetMouseButton(int button)
{
    // Reads the same key state as GetKey, so asking for a button here or for its key code there
    // gives the same answer.
    return GetInputManager().GetKey(KeyCodeOfMouseButton(button));
}

bool Input_CUSTOM_GetMouseButtonDown(int button)
{
    return GetInputManager().GetKeyDown(KeyCodeOfMouseButton(button));
}

bool Input_CUSTOM_GetMouseButtonUp(int button)
{
    return GetInputManager().GetKeyUp(KeyCodeOfMouseButton(button));
}

void Input_CUSTOM_ResetInputAxes()
{
    ResetInput();
}

// Builds a new managed string array on each call, with one element per name in the order the
// platform lists them; no names give an empty array, not null.
MonoArray* Input_CUSTOM_GetJoystickNames()
{
    std::vector<std::string> names;
    ::GetJoystickNames(names);
    MonoArray* array = scripting_array_new(mono_get_string_class(), sizeof(MonoString*), (uint32_t)names.size());
    // Making a string can start a garbage collection, and mono_array_setref stores the reference
    // with the write barrier that the collector needs.
    for (size_t i = 0; i < names.size(); ++i)
        mono_array_setref(array, i, scripting_string_new(names[i].c_str()));
    return array;
}

bool Input_Get_Custom_PropAnyKey()
{
    return GetInputManager().GetAnyKey();
}

bool Input_Get_Custom_PropAnyKeyDown()
{
    return GetInputManager().GetAnyKeyThisFrame();
}

void Input_CUSTOM_INTERNAL_get_mousePosition(Vector3f* value)
{
    // Mouse positions have two coordinates; the script's vector has three, so z is filled with 0.
    const Vector2f& position = GetInputManager().GetMousePosition();
    *value = Vector3f(position.x, position.y, 0.0f);
}

void Input_CUSTOM_INTERNAL_get_mouseScrollDelta(Vector2f* value)
{
    // Entries 2 and 3 of the mouse delta hold the scrolling and become x and y.
    const InputManager& input = GetInputManager();
    *value = Vector2f(input.GetMouseDelta(2), input.GetMouseDelta(3));
}

bool Input_Get_Custom_PropMousePresent()
{
    return GetMousePresent();
}

bool Input_Get_Custom_PropSimulateMouseWithTouches()
{
    return GetInputManager().m_SimulateMouseWithTouches;
}

void Input_Set_Custom_PropSimulateMouseWithTouches(bool value)
{
    GetInputManager().m_SimulateMouseWithTouches = value;
}

int Input_Get_Custom_PropImeCompositionMode()
{
    // The mode crosses as a plain int in both directions, with no conversion to an enum on this
    // side.
    return GetInputManager().m_IMECompositionMode;
}

void Input_Set_Custom_PropImeCompositionMode(int value)
{
    GetInputManager().m_IMECompositionMode = value;
}

bool Input_Get_Custom_PropImeIsSelected()
{
    return GetInputManager().m_IMEIsSelected;
}

void Input_CUSTOM_INTERNAL_get_compositionCursorPos(Vector2f* value)
{
    *value = GetInputManager().m_CompositionCursorPos;
}

// Takes the position by reference, the counterpart of the getter above, which writes through a
// pointer.
void Input_CUSTOM_INTERNAL_set_compositionCursorPos(const Vector2f& value)
{
    GetInputManager().m_CompositionCursorPos = value;
}

bool Input_Get_Custom_PropEatKeyPressOnTextFieldFocus()
{
    return GetInputManager().m_EatKeyPressOnTextFieldFocus;
}

void Input_Set_Custom_PropEatKeyPressOnTextFieldFocus(bool value)
{
    GetInputManager().m_EatKeyPressOnTextFieldFocus = value;
}

MonoString* Input_Get_Custom_PropInputString()
{
    return scripting_string_new(GetInputManager().m_InputString.c_str());
}

MonoString* Input_Get_Custom_PropCompositionString()
{
    return scripting_string_new(GetInputManager().m_CompositionString.c_str());
}

void Input_CUSTOM_INTERNAL_get_acceleration(Vector3f* value)
{
    *value = ::GetAcceleration();
}

int Input_Get_Custom_PropAccelerationEventCount()
{
    return GetAccelerationCount();
}

Acceleration Input_CUSTOM_GetAccelerationEvent(int index)
{
    // The index must be below the current event count: with 3 events, 0 to 2 are valid, and with
    // none every index raises.
    if (index < 0 || index >= GetAccelerationCount())
        Scripting::RaiseArgumentException("Index out of bounds.");
    Acceleration event;
    ::GetAcceleration(index, event);
    return event;
}

int Input_Get_Custom_PropTouchCount()
{
    return GetTouchCount();
}

// Returns one touch by value. A bad index is the script's error and raises an argument exception;
// a failed read of a valid index raises a general one.
Touch Input_CUSTOM_GetTouch(int index)
{
    if (index < 0 || index >= GetTouchCount())
        Scripting::RaiseArgumentException("Index out of bounds.");
    Touch touch;
    // The count check does not guarantee the read: the device layer can still refuse, and the
    // raise keeps an unfilled touch from reaching the script.
    if (!::GetTouch(index, touch))
        Scripting::RaiseMonoException("Internal error.");
    return touch;
}

bool Input_Get_Custom_PropTouchPressureSupported()
{
    return IsTouchPressureSupported();
}

bool Input_Get_Custom_PropStylusTouchSupported()
{
    return IsStylusTouchSupported();
}

bool Input_Get_Custom_PropMultiTouchEnabled()
{
    return IsMultiTouchEnabled();
}

void Input_Set_Custom_PropMultiTouchEnabled(bool value)
{
    SetMultiTouchEnabled(value);
}

int Input_Get_Custom_PropDeviceOrientation()
{
    return GetOrientation();
}

bool Input_Get_Custom_PropCompensateSensors()
{
    return IsCompensatingSensors();
}

void Input_Set_Custom_PropCompensateSensors(bool value)
{
    SetCompensatingSensors(value);
}

bool Input_Get_Custom_PropIsGyroAvailable()
{
    return IsGyroAvailable();
}

// Gives the device layer's gyro index; the Gyroscope functions below take an index and hand it on
// unchanged.
int Input_CUSTOM_mainGyroIndex_Internal()
{
    return GetGyro();
}

bool Input_Get_Custom_PropBackButtonLeavesApp()
{
    return GetBackButtonLeavesApp();
}

void Input_Set_Custom_PropBackButtonLeavesApp(bool value)
{
    SetBackButtonLeavesApp(value);
}

// Gyroscope

void Gyroscope_CUSTOM_INTERNAL_CALL_rotationRate_Internal(int index, Vector3f* value)
{
    *value = GetGyroRotationRate(index);
}

void Gyroscope_CUSTOM_INTERNAL_CALL_rotationRateUnbiased_Internal(int index, Vector3f* value)
{
    *value = GetGyroRotationRateUnbiased(index);
}

void Gyroscope_CUSTOM_INTERNAL_CALL_gravity_Internal(int index, Vector3f* value)
{
    *value = GetGravity(index);
}

void Gyroscope_CUSTOM_INTERNAL_CALL_userAcceleration_Internal(int index, Vector3f* value)
{
    *value = GetUserAcceleration(index);
}

// Attitude is a rotation, so the caller's buffer must hold a Quaternionf, not the Vector3f of the
// other readings.
void Gyroscope_CUSTOM_INTERNAL_CALL_attitude_Internal(int index, Quaternionf* value)
{
    *value = GetAttitude(index);
}

bool Gyroscope_CUSTOM_getEnabled_Internal(int index)
{
    return IsGyroEnabled(index);
}

void Gyroscope_CUSTOM_setEnabled_Internal(int index, bool enabled)
{
    SetGyroEnabled(index, enabled);
}

float Gyroscope_CUSTOM_getUpdateInterval_Internal(int index)
{
    return GetGyroUpdateInterval(index);
}

void Gyroscope_CUSTOM_setUpdateInterval_Internal(int index, float interval)
{
    SetGyroUpdateInterval(index, interval);
}

// LocationService and Compass: the managed objects carry nothing.

bool LocationService_Get_Custom_PropIsEnabledByUser(MonoObject*)
{
    return LocationService::IsServiceEnabledByUser();
}

int LocationService_Get_Custom_PropStatus(MonoObject*)
{
    return LocationService::GetLocationStatus();
}

LocationInfo LocationService_Get_Custom_PropLastData(MonoObject*)
{
    // A service that is not running only causes a console message, not an exception; the last
    // stored location is returned all the same, so a script may receive an old one.
    if (LocationService::GetLocationStatus() != kLocationRunning)
        printf_console("Location service updates are not enabled. Check LocationService.status before querying last location.\n");
    return LocationService::GetLastLocation();
}

// Sets accuracy and distance filter, both in metres, before starting, so that the updates begin
// with the values this call was given.
void LocationService_CUSTOM_Start(MonoObject*, float desiredAccuracyInMeters, float updateDistanceInMeters)
{
    LocationService::SetDesiredAccuracy(desiredAccuracyInMeters);
    LocationService::SetDistanceFilter(updateDistanceInMeters);
    LocationService::StartUpdatingLocation();
}

void LocationService_CUSTOM_Stop(MonoObject*)
{
    LocationService::StopUpdatingLocation();
}

float Compass_Get_Custom_PropMagneticHeading(MonoObject*)
{
    // Each compass property fetches the last heading anew, so two properties read one after the
    // other may stem from different readings; comparing timestamps read around them can show a
    // change.
    return LocationService::GetLastHeading().magneticHeading;
}

float Compass_Get_Custom_PropTrueHeading(MonoObject*)
{
    return LocationService::GetLastHeading().trueHeading;
}

float Compass_Get_Custom_PropHeadingAccuracy(MonoObject*)
{
    return LocationService::GetLastHeading().headingAccuracy;
}

void Compass_CUSTOM_INTERNAL_get_rawVector(MonoObject*, Vector3f* value)
{
    *value = LocationService::GetLastHeading().raw;
}

double Compass_Get_Custom_PropTimestamp(MonoObject*)
{
    return LocationService::GetLastHeading().timestamp;
}

bool Compass_Get_Custom_PropEnabled(MonoObject*)
{
    return LocationService::IsHeadingUpdatesEnabled();
}

void Compass_Set_Custom_PropEnabled(MonoObject*, bool value)
{
    LocationService::SetHeadingUpdatesEnabled(value);
}
}

// The include below builds the name and function arrays from these two macros. It has to follow
// the functions above, because the table refers to them and they are visible only within this
// source file.
#define ORVEL_ICALL_GROUP OrvelEngineInput
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Input/InputBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// Ties the table to a known size, so that a changed number of entries fails at compile time until
// this count is changed as well.
static_assert(kOrvelEngineInput_IcallCount == 69, "69 internal calls");

// Makes the calls available to managed code. Names and functions are separate arrays matched by
// position, and the one count covers both.
void ExportOrvelEngineInputBindings()
{
    RegisterInternalCallTable(s_OrvelEngineInput_IcallNames, s_OrvelEngineInput_IcallFuncs,
                              kOrvelEngineInput_IcallCount);
}
