/*
 * Gives the scripts' Input, Gyroscope, LocationService and Compass classes their native side, as
 * thin functions that forward to the input manager, the platform input functions or the location
 * service. Key names and mouse buttons are first turned into key codes, and bad codes, unknown key
 * names and out-of-range indices end in managed exceptions. No input state is kept here; results
 * go back by value, through an out pointer or as managed strings and arrays. One macro list at the
 * end pairs each managed name with its function, and the export function hands the resulting
 * arrays to the registrar.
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
#include "Runtime/Mono/ICallString.h"
#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/ScriptingBindings/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace
{
enum
{
    // Codes count from 0, so the highest one is the count less one.
    kLastKeyCode = kKeyCodeCount - 1,
    // Highest accepted index, which makes seven buttons, 0 to 6.
    kLastMouseButton = 6,
    // Compared with GetLocationStatus when the last location is read, so it has to agree with that
    // function's numbering.
    kLocationRunning = 2
};

/// The key code of a script's key argument: false for code 0, a raise outside 1..569.
bool CheckKeyCode(int code)
{
    // Code 0 gets a quiet false rather than an exception, and the && in the callers then skips the
    // input manager.
    if (code == 0)
        return false;
    // Code 0 has already left, so this catches negative codes and those past the end: 569 passes,
    // -1 and 570 raise.
    if (code < 1 || code > kLastKeyCode)
        Scripting::RaiseArgumentException("Invalid KeyCode enum.");
    // Relies on the raise leaving the function; if it came back, a bad code would be accepted.
    return true;
}

// Resolves a key's name to its code. An unknown name raises, whereas code 0 in the integer calls
// just reads as not pressed.
int KeyCodeOfName(MonoString* name)
{
    const std::string text = ICallString(name).AsUTF8();
    const int code = StringToKey(text);
    // StringToKey's 0 is taken to mean not found, so a usable key can't have code 0.
    if (code == 0)
        Scripting::RaiseArgumentException("Input Key named: %s is unknown", text.c_str());
    return code;
}

// Mouse buttons are part of the key code range, so the same key queries serve both. Button 2
// becomes kKeyMouseButton0 + 2, and button 7 raises.
int KeyCodeOfMouseButton(int button)
{
    // Must come before the addition, since an index outside 0 to 6 would give a code that is not
    // one of these buttons.
    if (button < 0 || button > kLastMouseButton)
        Scripting::RaiseArgumentException("Invalid mouse button index.");
    return kKeyMouseButton0 + button;
}

// CheckKeyCode has to stay on the left of the &&: it keeps code 0 and invalid codes from reaching
// the manager.
bool Input_CUSTOM_GetKeyInt(int code)
{
    return CheckKeyCode(code) && GetInputManager().GetKey(code);
}

// Needs no check of its own, as KeyCodeOfName either returns a nonzero code or raises.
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

// The axis name is only converted to UTF-8 here; what an unknown axis does is up to the input
// manager.
float Input_CUSTOM_GetAxis(MonoString* name)
{
    return GetInputManager().GetAxis(ICallString(name).AsUTF8());
}

float Input_CUSTOM_GetAxisRaw(MonoString* name)
{
    return GetInputManager().GetAxisRaw(ICallString(name).AsUTF8());
}

// Buttons are looked up by name in the manager, unlike keys and mouse buttons, which are turned
// into codes first.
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

// Reads the key state under the button's key code, so an index outside 0 to 6 raises before the
// manager is asked.
bool Input_CUSTOM_GetMouseButton(int button)
{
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

MonoArray* Input_CUSTOM_GetJoystickNames()
{
    std::vector<std::string> names;
    ::GetJoystickNames(names);
    // Sized from the finished list, so with no joysticks the script gets an array of length 0
    // rather than null.
    MonoArray* array = scripting_array_new(mono_get_string_class(), sizeof(MonoString*), (uint32_t)names.size());
    // mono_array_setref stores with the collector's write barrier. A plain store could leave a
    // generational collector unaware of the new string.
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
    // The manager's position has two components, while the script receives a three-component
    // vector, so z is set to 0.
    const Vector2f& position = GetInputManager().GetMousePosition();
    *value = Vector3f(position.x, position.y, 0.0f);
}

void Input_CUSTOM_INTERNAL_get_mouseScrollDelta(Vector2f* value)
{
    // Components 2 and 3 of the mouse delta become the x and y of the scroll.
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
    // Written straight to the manager's field, as the IME mode, cursor position and text-field
    // setters below do, so no other code runs on a change.
    GetInputManager().m_SimulateMouseWithTouches = value;
}

int Input_Get_Custom_PropImeCompositionMode()
{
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

// Vectors go back through a pointer to the caller's storage instead of as a return value; the
// managed side has to declare the call the same way.
void Input_CUSTOM_INTERNAL_get_compositionCursorPos(Vector2f* value)
{
    *value = GetInputManager().m_CompositionCursorPos;
}

// A managed by-reference argument arrives as an address, which the const reference receives; the
// value is copied only by the assignment.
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
    // Builds a managed string from the manager's text at the time of the call, so a string a
    // script holds on to does not follow later typing.
    return scripting_string_new(GetInputManager().m_InputString.c_str());
}

MonoString* Input_Get_Custom_PropCompositionString()
{
    // Passed as a C string, so the text ends at the first zero character, as it does for the input
    // string.
    return scripting_string_new(GetInputManager().m_CompositionString.c_str());
}

// Uses the overload without an index, which needs no bounds check; GetAccelerationEvent uses the
// indexed one.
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
    // Valid indices run from 0 to the count less one: with three events 2 passes and 3 raises, and
    // with none every index raises.
    if (index < 0 || index >= GetAccelerationCount())
        Scripting::RaiseArgumentException("Index out of bounds.");
    // Filled through a reference and then returned by value, so the native struct must keep the
    // same layout as its managed counterpart.
    Acceleration event;
    ::GetAcceleration(index, event);
    return event;
}

int Input_Get_Custom_PropTouchCount()
{
    return GetTouchCount();
}

Touch Input_CUSTOM_GetTouch(int index)
{
    // Same bounds rule as for acceleration events, tested against the touch count at the time of
    // the call.
    if (index < 0 || index >= GetTouchCount())
        Scripting::RaiseArgumentException("Index out of bounds.");
    Touch touch;
    // An index within the count can still fail to be fetched. Raising here keeps a Touch that was
    // not filled in from reaching the script.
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

// Supplies a gyroscope index; the Gyroscope functions below take one on every call, because no
// current gyroscope is remembered here.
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

// Like the other gyroscope readings, it is fetched anew for the given index and copied into the
// caller's struct.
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

// The attitude is a rotation, so the out pointer is to a quaternion, and the caller's storage must
// have room for its four components.
void Gyroscope_CUSTOM_INTERNAL_CALL_attitude_Internal(int index, Quaternionf* value)
{
    *value = GetAttitude(index);
}

bool Gyroscope_CUSTOM_getEnabled_Internal(int index)
{
    return IsGyroEnabled(index);
}

// Enabling applies to the gyroscope at this index, as does the update interval below.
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
    // Only a console message: the last location is returned whatever the status, so a script that
    // ignores the message still gets a value.
    if (LocationService::GetLocationStatus() != kLocationRunning)
        printf_console("Location service updates are not enabled. Check LocationService.status before querying last location.\n");
    return LocationService::GetLastLocation();
}

void LocationService_CUSTOM_Start(MonoObject*, float desiredAccuracyInMeters, float updateDistanceInMeters)
{
    // Accuracy and distance filter are set before the start, so that the updates begin with the
    // values of this call and not those of an earlier one.
    LocationService::SetDesiredAccuracy(desiredAccuracyInMeters);
    LocationService::SetDistanceFilter(updateDistanceInMeters);
    LocationService::StartUpdatingLocation();
}

// Touches neither the accuracy nor the distance filter; the next Start sets both again.
void LocationService_CUSTOM_Stop(MonoObject*)
{
    LocationService::StopUpdatingLocation();
}

// Each compass property makes its own GetLastHeading call, so values read one after another need
// not belong to the same heading.
float Compass_Get_Custom_PropMagneticHeading(MonoObject*)
{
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

// The object comes first because an instance call passes it ahead of the arguments; the static
// Input calls above have no such parameter.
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

// Heading updates have a switch of their own, apart from the Start and Stop calls of the location
// service.
void Compass_Set_Custom_PropEnabled(MonoObject*, bool value)
{
    LocationService::SetHeadingUpdatesEnabled(value);
}

// The single list of calls, each entry a managed name and its native function. It is expanded once
// for the names and once for the functions, so entry i of one array always belongs to entry i of
// the other. The compiler can check neither the strings nor the signatures against the managed
// declarations, so a rename or a changed parameter has to be made on both sides. Every line but
// the last needs its backslash, also when an entry is added at the end.
#define INPUT_ICALLS(X)                                                                      \
    X("OrvelEngine.Input::GetKeyInt", Input_CUSTOM_GetKeyInt)                                \
    X("OrvelEngine.Input::GetKeyString", Input_CUSTOM_GetKeyString)                          \
    X("OrvelEngine.Input::GetKeyUpInt", Input_CUSTOM_GetKeyUpInt)                            \
    X("OrvelEngine.Input::GetKeyUpString", Input_CUSTOM_GetKeyUpString)                      \
    X("OrvelEngine.Input::GetKeyDownInt", Input_CUSTOM_GetKeyDownInt)                        \
    X("OrvelEngine.Input::GetKeyDownString", Input_CUSTOM_GetKeyDownString)                  \
    X("OrvelEngine.Input::GetAxis", Input_CUSTOM_GetAxis)                                    \
    X("OrvelEngine.Input::GetAxisRaw", Input_CUSTOM_GetAxisRaw)                              \
    X("OrvelEngine.Input::GetButton", Input_CUSTOM_GetButton)                                \
    X("OrvelEngine.Input::GetButtonDown", Input_CUSTOM_GetButtonDown)                        \
    X("OrvelEngine.Input::GetButtonUp", Input_CUSTOM_GetButtonUp)                            \
    X("OrvelEngine.Input::GetMouseButton", Input_CUSTOM_GetMouseButton)                      \
    X("OrvelEngine.Input::GetMouseButtonDown", Input_CUSTOM_GetMouseButtonDown)              \
    X("OrvelEngine.Input::GetMouseButtonUp", Input_CUSTOM_GetMouseButtonUp)                  \
    X("OrvelEngine.Input::ResetInputAxes", Input_CUSTOM_ResetInputAxes)                      \
    X("OrvelEngine.Input::GetJoystickNames", Input_CUSTOM_GetJoystickNames)                  \
    X("OrvelEngine.Input::get_anyKey", Input_Get_Custom_PropAnyKey)                          \
    X("OrvelEngine.Input::get_anyKeyDown", Input_Get_Custom_PropAnyKeyDown)                  \
    X("OrvelEngine.Input::INTERNAL_get_mousePosition", Input_CUSTOM_INTERNAL_get_mousePosition) \
    X("OrvelEngine.Input::INTERNAL_get_mouseScrollDelta", Input_CUSTOM_INTERNAL_get_mouseScrollDelta) \
    X("OrvelEngine.Input::get_mousePresent", Input_Get_Custom_PropMousePresent)              \
    X("OrvelEngine.Input::get_simulateMouseWithTouches", Input_Get_Custom_PropSimulateMouseWithTouches) \
    X("OrvelEngine.Input::set_simulateMouseWithTouches", Input_Set_Custom_PropSimulateMouseWithTouches) \
    X("OrvelEngine.Input::get_imeCompositionMode", Input_Get_Custom_PropImeCompositionMode)  \
    X("OrvelEngine.Input::set_imeCompositionMode", Input_Set_Custom_PropImeCompositionMode)  \
    X("OrvelEngine.Input::get_imeIsSelected", Input_Get_Custom_PropImeIsSelected)            \
    X("OrvelEngine.Input::INTERNAL_get_compositionCursorPos", Input_CUSTOM_INTERNAL_get_compositionCursorPos) \
    X("OrvelEngine.Input::INTERNAL_set_compositionCursorPos", Input_CUSTOM_INTERNAL_set_compositionCursorPos) \
    X("OrvelEngine.Input::get_eatKeyPressOnTextFieldFocus", Input_Get_Custom_PropEatKeyPressOnTextFieldFocus) \
    X("OrvelEngine.Input::set_eatKeyPressOnTextFieldFocus", Input_Set_Custom_PropEatKeyPressOnTextFieldFocus) \
    X("OrvelEngine.Input::get_inputString", Input_Get_Custom_PropInputString)                \
    X("OrvelEngine.Input::get_compositionString", Input_Get_Custom_PropCompositionString)    \
    X("OrvelEngine.Input::INTERNAL_get_acceleration", Input_CUSTOM_INTERNAL_get_acceleration) \
    X("OrvelEngine.Input::get_accelerationEventCount", Input_Get_Custom_PropAccelerationEventCount) \
    X("OrvelEngine.Input::GetAccelerationEvent", Input_CUSTOM_GetAccelerationEvent)          \
    X("OrvelEngine.Input::get_touchCount", Input_Get_Custom_PropTouchCount)                  \
    X("OrvelEngine.Input::GetTouch", Input_CUSTOM_GetTouch)                                  \
    X("OrvelEngine.Input::get_touchPressureSupported", Input_Get_Custom_PropTouchPressureSupported) \
    X("OrvelEngine.Input::get_stylusTouchSupported", Input_Get_Custom_PropStylusTouchSupported) \
    X("OrvelEngine.Input::get_multiTouchEnabled", Input_Get_Custom_PropMultiTouchEnabled)    \
    X("OrvelEngine.Input::set_multiTouchEnabled", Input_Set_Custom_PropMultiTouchEnabled)    \
    X("OrvelEngine.Input::get_deviceOrientation", Input_Get_Custom_PropDeviceOrientation)    \
    X("OrvelEngine.Input::get_compensateSensors", Input_Get_Custom_PropCompensateSensors)    \
    X("OrvelEngine.Input::set_compensateSensors", Input_Set_Custom_PropCompensateSensors)    \
    X("OrvelEngine.Input::get_isGyroAvailable", Input_Get_Custom_PropIsGyroAvailable)        \
    X("OrvelEngine.Input::mainGyroIndex_Internal", Input_CUSTOM_mainGyroIndex_Internal)      \
    X("OrvelEngine.Input::get_backButtonLeavesApp", Input_Get_Custom_PropBackButtonLeavesApp) \
    X("OrvelEngine.Input::set_backButtonLeavesApp", Input_Set_Custom_PropBackButtonLeavesApp) \
    X("OrvelEngine.Gyroscope::INTERNAL_CALL_rotationRate_Internal", Gyroscope_CUSTOM_INTERNAL_CALL_rotationRate_Internal) \
    X("OrvelEngine.Gyroscope::INTERNAL_CALL_rotationRateUnbiased_Internal",                  \
      Gyroscope_CUSTOM_INTERNAL_CALL_rotationRateUnbiased_Internal)                          \
    X("OrvelEngine.Gyroscope::INTERNAL_CALL_gravity_Internal", Gyroscope_CUSTOM_INTERNAL_CALL_gravity_Internal) \
    X("OrvelEngine.Gyroscope::INTERNAL_CALL_userAcceleration_Internal", Gyroscope_CUSTOM_INTERNAL_CALL_userAcceleration_Internal) \
    X("OrvelEngine.Gyroscope::INTERNAL_CALL_attitude_Internal", Gyroscope_CUSTOM_INTERNAL_CALL_attitude_Internal) \
    X("OrvelEngine.Gyroscope::getEnabled_Internal", Gyroscope_CUSTOM_getEnabled_Internal)    \
    X("OrvelEngine.Gyroscope::setEnabled_Internal", Gyroscope_CUSTOM_setEnabled_Internal)    \
    X("OrvelEngine.Gyroscope::getUpdateInterval_Internal", Gyroscope_CUSTOM_getUpdateInterval_Internal) \
    X("OrvelEngine.Gyroscope::setUpdateInterval_Internal", Gyroscope_CUSTOM_setUpdateInterval_Internal) \
    X("OrvelEngine.LocationService::get_isEnabledByUser", LocationService_Get_Custom_PropIsEnabledByUser) \
    X("OrvelEngine.LocationService::get_status", LocationService_Get_Custom_PropStatus)      \
    X("OrvelEngine.LocationService::get_lastData", LocationService_Get_Custom_PropLastData)  \
    X("OrvelEngine.LocationService::Start", LocationService_CUSTOM_Start)                    \
    X("OrvelEngine.LocationService::Stop", LocationService_CUSTOM_Stop)                      \
    X("OrvelEngine.Compass::get_magneticHeading", Compass_Get_Custom_PropMagneticHeading)    \
    X("OrvelEngine.Compass::get_trueHeading", Compass_Get_Custom_PropTrueHeading)            \
    X("OrvelEngine.Compass::get_headingAccuracy", Compass_Get_Custom_PropHeadingAccuracy)    \
    X("OrvelEngine.Compass::INTERNAL_get_rawVector", Compass_CUSTOM_INTERNAL_get_rawVector)  \
    X("OrvelEngine.Compass::get_timestamp", Compass_Get_Custom_PropTimestamp)                \
    X("OrvelEngine.Compass::get_enabled", Compass_Get_Custom_PropEnabled)                    \
    X("OrvelEngine.Compass::set_enabled", Compass_Set_Custom_PropEnabled)

// Keeps the first half of an entry; the trailing comma separates the array elements.
#define INPUT_ICALL_NAME(name, function) name,
// Keeps the second half, as an untyped address, which is where the function's signature is lost.
#define INPUT_ICALL_FUNC(name, function) ORVEL_ICALL(function),
const char* const s_OrvelEngineInput_IcallNames[] = {INPUT_ICALLS(INPUT_ICALL_NAME)};
// Must come from the same list as the names, because the registrar gets one count for both arrays.
const void* const s_OrvelEngineInput_IcallFuncs[] = {INPUT_ICALLS(INPUT_ICALL_FUNC)};
#undef INPUT_ICALL_NAME
#undef INPUT_ICALL_FUNC

// Derived from the names array, so it follows the list by itself.
const int kInputIcallCount = sizeof(s_OrvelEngineInput_IcallNames) / sizeof(s_OrvelEngineInput_IcallNames[0]);
// Stops the build when an entry is added or dropped without changing this number, which catches a
// line lost by accident.
static_assert(kInputIcallCount == 69, "69 input calls");
}

// The only function here with external linkage; the calls themselves are reached through the
// registered addresses.
void ExportOrvelEngineInputBindings()
{
    RegisterInternalCallTable(s_OrvelEngineInput_IcallNames, s_OrvelEngineInput_IcallFuncs, kInputIcallCount);
}
