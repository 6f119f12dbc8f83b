/*
 * Implements the native side of the script application class as internal calls, registered by name
 * through tables generated near the end. Calls take one of three routes: straight to engine
 * managers and settings, to an optional slot of gApplicationServices, or to a fixed answer.
 * Settings pointers and slots are tested before use, so those calls still return a plain default
 * when nothing is behind them. Data also flows the other way: log messages are forwarded to a
 * managed callback while a script has one defined, and listener methods are invoked on a managed
 * target.
 */
#include <csignal>
#include <cstdlib>
#include <string>

#include <mono/metadata/object.h>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Core/Application/ApplicationInfo.h"
#include "Runtime/Core/Application/ApplicationPaths.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringConversions.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptingBindings/Application/ApplicationServices.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Runtime/Serialize/PreloadManager.h"

// Declared ahead of the anonymous namespace because SetLogCallbackDefined needs its address, while
// the body stands near the end.
void LogCallbackImplementation(const std::string& condition, const std::string& stackTrace, LogType type, bool isMainThread);

namespace
{
// Mode values for DebugStringToFile: the first goes with logged external calls, the second with
// the fatal error that ForceCrash raises.
enum
{
    kPlainLogMode = 0x4,
    kFatalErrorMode = 0x8011
};

int BuildSceneCount()
{
    // Missing build settings count as zero scenes, which makes IsBuildSceneIndex reject every
    // index instead of failing.
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->GetSceneCount() : 0;
}

bool IsBuildSceneIndex(int index)
{
    // With three scenes, 0 to 2 pass while -1 and 3 do not.
    return index >= 0 && index < BuildSceneCount();
}

/// The answer to a user-authorization request while no player answers them.
class FinishedOperation : public AsyncOperation
{
public:
    // Done from the moment it is created, so a script that waits for it goes on at once.
    bool IsDone() override { return true; }
    // Progress stays at 0 although the operation is done; completion has to be read from IsDone.
    float GetProgress() override { return 0.0f; }
};

MonoString* NewString(const std::string& text)
{
    // Only a C string is passed on, so text after an embedded NUL would not reach the script.
    return scripting_string_new(text.c_str());
}

/// A player-settings string; "" without player settings.
MonoString* PlayerSettingsString(std::string PlayerSettings::*field)
{
    // The pointer to member picks the field, letting one null check serve all the text properties
    // read from the player settings.
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return NewString(settings != nullptr ? settings->*field : std::string());
}

void Application_CUSTOM_Quit()
{
    // Quitting is only a request flag on the input manager: this call returns to the script, and
    // CancelQuit can clear the same flag.
    GetInputManager().SetShouldQuit(true);
}

// A quit after which the process ends with the given status: a game or a
// test driver that found something wrong says so to whoever started it.
void Application_CUSTOM_QuitWithExitCode(int exitCode)
{
    // The status is stored before the quit is requested, so it is in place when the quit is acted
    // on. With the slot empty the quit still goes ahead, just without the status.
    if (gApplicationServices.setExitStatus != nullptr)
        gApplicationServices.setExitStatus(exitCode);
    GetInputManager().SetShouldQuit(true);
}

void Application_CUSTOM_CancelQuit()
{
    GetInputManager().SetShouldQuit(false);
}

bool Application_Get_Custom_PropIsLoadingLevel()
{
    // Queued operations count as well, so this is already true before a requested load has begun.
    return GetPreloadManager().IsLoadingOrQueued();
}

int Application_Get_Custom_PropLevelCount()
{
    return BuildSceneCount();
}

// The name is ignored: any name, even of an unknown scene, reports complete. The variant that
// takes an index does tell known scenes from unknown ones.
float Application_CUSTOM_GetStreamProgressForLevelByName(MonoString*)
{
    return 1.0f;
}

float Application_CUSTOM_GetStreamProgressForLevel(int index)
{
    // A scene in the build list is reported as fully streamed, and an index outside the list as 0;
    // no value in between occurs.
    return IsBuildSceneIndex(index) ? 1.0f : 0.0f;
}

int Application_Get_Custom_PropStreamedBytes()
{
    return 0;
}

bool Application_CUSTOM_CanStreamedLevelBeLoadedByName(MonoString* name)
{
    const std::string text = ICallString(name).AsUTF8();
    // The build list is asked first, with -1 meaning not found. A scene missing there, or a lack
    // of build settings, still leaves the scenes brought in by asset bundles to be searched.
    BuildSettings* settings = GetBuildSettingsPtr();
    if (settings != nullptr && settings->GetSceneIndex(text) != -1)
        return true;
    return GetHasLateBoundSceneFromAssetBundle(text);
}

bool Application_CUSTOM_CanStreamedLevelBeLoaded(int index)
{
    return IsBuildSceneIndex(index);
}

void Application_CUSTOM_DontDestroyOnLoad(MonoObject* target)
{
    // A wrapper without a native object gives null here and the call does nothing; the check must
    // stay because the scene manager is handed a reference.
    Object* object = ReadOnlyScriptingObjectOfType<Object>(target).GetPtr();
    if (object != nullptr)
        GetSceneManager().DontDestroyOnLoad(*object);
}

bool Application_Get_Custom_PropIsPlaying()
{
    return IsWorldPlaying();
}

bool Application_Get_Custom_PropIsEditor()
{
    return false;
}

bool Application_Get_Custom_PropIsWebPlayer()
{
    // Uses the same source as the platform property, so the two answers agree.
    const int platform = systeminfo::GetRuntimePlatform();
    return platform == 3 || platform == 5;
}

bool Application_Get_Custom_PropWebSecurityEnabled()
{
    return false;
}

int Application_Get_Custom_PropPlatform()
{
    return systeminfo::GetRuntimePlatform();
}

bool Application_Get_Custom_PropRunInBackground()
{
    return gApplicationServices.getRunInBackground != nullptr && gApplicationServices.getRunInBackground();
}

void Application_Set_Custom_PropRunInBackground(bool value)
{
    // With no slot the value is dropped, and reading the property back still gives false.
    if (gApplicationServices.setRunInBackground != nullptr)
        gApplicationServices.setRunInBackground(value);
}

int Application_Get_Custom_PropTargetFrameRate()
{
    return gApplicationServices.getTargetFrameRate != nullptr ? gApplicationServices.getTargetFrameRate() : -1;
}

void Application_Set_Custom_PropTargetFrameRate(int value)
{
    if (gApplicationServices.setTargetFrameRate != nullptr)
        gApplicationServices.setTargetFrameRate(value);
}

bool Application_Get_Custom_PropIsBatchmode()
{
    return IsBatchmode();
}

bool Application_Get_Custom_PropIsHumanControllingUs()
{
    return IsHumanControllingUs();
}

bool Application_Get_Custom_PropIsRunningUnitTests()
{
    return IsRunningUnitTests();
}

int Application_Get_Custom_PropBackgroundLoadingPriority()
{
    return (int)GetPreloadManager().GetThreadPriority();
}

void Application_Set_Custom_PropBackgroundLoadingPriority(int value)
{
    // The number is cast without a range check, so the managed enum has to use the same values as
    // ThreadPriority.
    GetPreloadManager().SetThreadPriority((ThreadPriority)value);
}

int Application_Get_Custom_PropStackTraceLogType()
{
    return (int)GetStackTraceLogType();
}

void Application_Set_Custom_PropStackTraceLogType(int value)
{
    SetStackTraceLogType((StackTraceLogType)value);
}

int Application_Get_Custom_PropInternetReachability()
{
    return gApplicationServices.getInternetReachability != nullptr ? gApplicationServices.getInternetReachability() : 0;
}

int Application_Get_Custom_PropSystemLanguage()
{
    return systeminfo::GetSystemLanguage();
}

bool Application_CUSTOM_HasARGV(MonoString* name)
{
    return HasARGV(ICallString(name).AsUTF8());
}

MonoString* Application_CUSTOM_GetValueForARGV(MonoString* name)
{
    // An absent option gives an empty string rather than null; a script that must know whether the
    // option was given asks HasARGV.
    const std::string option = ICallString(name).AsUTF8();
    return NewString(HasARGV(option) ? GetFirstValueForARGV(option) : std::string());
}

MonoString* Application_Get_Custom_PropDataPath()
{
    return NewString(GetAppDataPath());
}

MonoString* Application_Get_Custom_PropStreamingAssetsPath()
{
    return NewString(GetStreamingAssetsPath());
}

MonoString* Application_Get_Custom_PropPersistentDataPath()
{
    return NewString(GetPersistentDataPathApplicationSpecific());
}

MonoString* Application_Get_Custom_PropTemporaryCachePath()
{
    return NewString(GetTemporaryCachePathApplicationSpecific());
}

MonoString* Application_Get_Custom_PropOrvelVersion()
{
    // The slot's result is converted to a std::string, so an installed slot must not return null.
    return NewString(gApplicationServices.getOrvelVersion != nullptr ? gApplicationServices.getOrvelVersion() : "");
}

int Application_CUSTOM_GetBuildOrvelVersion()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    // 0 tells the script that there are no build settings to take a version from.
    return settings != nullptr ? (int)settings->GetNumericVersion() : 0;
}

int Application_CUSTOM_GetNumericOrvelVersion(MonoString* version)
{
    return (int)GetNumericVersion(ICallString(version).AsUTF8());
}

MonoString* Application_Get_Custom_PropVersion()
{
    return NewString(GetApplicationInfo().GetVersion());
}

MonoString* Application_Get_Custom_PropBundleIdentifier()
{
    return NewString(GetApplicationInfo().GetBundleIdentifier());
}

int Application_Get_Custom_PropInstallMode()
{
    return GetApplicationInfo().GetInstallMode();
}

int Application_Get_Custom_PropSandboxType()
{
    return (int)GetApplicationInfo().GetSandboxType();
}

MonoString* Application_Get_Custom_PropProductName()
{
    return PlayerSettingsString(&PlayerSettings::productName);
}

MonoString* Application_Get_Custom_PropCompanyName()
{
    return PlayerSettingsString(&PlayerSettings::companyName);
}

MonoString* Application_Get_Custom_PropCloudProjectId()
{
    return PlayerSettingsString(&PlayerSettings::cloudProjectId);
}

MonoString* Application_Get_Custom_PropAbsoluteURL()
{
    return PlayerSettingsString(&PlayerSettings::absoluteURL);
}

MonoString* Application_Get_Custom_PropSrcValue()
{
    return PlayerSettingsString(&PlayerSettings::srcValue);
}

MonoString* Application_Get_Custom_PropWebSecurityHostUrl()
{
    return NewString(std::string());
}

bool Application_Get_Custom_PropSubmitAnalytics()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->GetSubmitAnalytics();
}

bool Application_CUSTOM_RequestAdvertisingIdentifierAsync(MonoObject* callback)
{
    // The delegate is passed as a bare object pointer and no GC handle is taken here. A slot that
    // answers later must keep the delegate alive itself.
    return gApplicationServices.requestAdvertisingIdentifierAsync != nullptr &&
           gApplicationServices.requestAdvertisingIdentifierAsync(callback);
}

void Application_CUSTOM_CaptureScreenshot(MonoString* fileName, int superSize)
{
    if (gApplicationServices.captureScreenshot != nullptr)
        gApplicationServices.captureScreenshot(ICallString(fileName).AsUTF8(), superSize);
}

void Application_CUSTOM_OpenURL(MonoString* url)
{
    if (gApplicationServices.openURL != nullptr)
        gApplicationServices.openURL(ICallString(url).AsUTF8());
}

void Application_CUSTOM_Internal_ExternalCall(MonoString* script)
{
    // The script text is not executed, only logged: "foo()" becomes the line "External Call:
    // foo()".
    const std::string text = "External Call: " + ICallString(script).AsUTF8();
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kPlainLogMode);
}

void Application_CUSTOM_ForceCrash(int mode)
{
    // Each mode ends in a different way, by signal, by fatal log entry or by abort, so that each
    // kind of failure can be provoked separately. Other values do nothing.
    switch (mode)
    {
        case 0:
            printf_console("Forcing a crash -- Intentionally Dereferencing NULL pointer\n");
            // Raising the signal reaches the same handler as a real bad access, without undefined
            // behaviour that a compiler could remove. Should a handler return, execution continues
            // at the break.
            std::raise(SIGSEGV);
            break;
        case 1:
            DebugStringToFile("Intentionally caused fatal error", 0, __FILE__, __LINE__, kFatalErrorMode);
            break;
        case 2:
            // abort does not return, so no break is needed before the default label.
            std::abort();
        default:
            break;
    }
}

void Application_CUSTOM_SetLogCallbackDefined(bool defined)
{
    // The forwarding function is in the list only while a script wants messages, which spares the
    // managed call otherwise.
    CallbackArray<GlobalCallbacks::logMessageCallback>& list = GlobalCallbacks::Get().logMessage;
    if (defined)
        list.RegisterOnce(&LogCallbackImplementation);
    else
        list.Unregister(&LogCallbackImplementation);
}

MonoObject* Application_CUSTOM_RequestUserAuthorization(int mode)
{
    // A script gets an operation to wait on in either case. Without a slot it is one that has
    // already finished, so a waiting coroutine cannot hang.
    AsyncOperation* operation = gApplicationServices.requestUserAuthorization != nullptr
                                    ? gApplicationServices.requestUserAuthorization(mode)
                                    : new FinishedOperation();
    MonoObject* managed = scripting_object_new(GetCoreScriptingClasses().asyncOperation);
    // The one reference owned by this function moves into the managed wrapper, which is why
    // nothing is released here.
    ScriptingObjectWithIntPtrField<AsyncOperation>(managed).SetPtr(operation);
    return managed;
}

bool Application_CUSTOM_HasUserAuthorization(int mode)
{
    return gApplicationServices.hasUserAuthorization != nullptr && gApplicationServices.hasUserAuthorization(mode);
}

void Application_CUSTOM_ReplyToUserAuthorizationRequest(bool reply, bool remember)
{
    if (gApplicationServices.replyToUserAuthorizationRequest != nullptr)
        gApplicationServices.replyToUserAuthorizationRequest(reply != false, remember != false);
}

int Application_CUSTOM_GetUserAuthorizationRequestMode_Internal()
{
    return gApplicationServices.getUserAuthorizationRequestMode != nullptr
               ? gApplicationServices.getUserAuthorizationRequestMode()
               : 0;
}

void WeakListenerBindings_CUSTOM_InvokeCallbacks(MonoObject* target, intptr_t gcHandle, MonoArray* parameters)
{
    // Without a target no method is called, so static listeners cannot be run through this path.
    if (target == nullptr)
        return;
    // The handle leads to the array of methods; it yields null once a weakly held array has been
    // collected, and then there is nothing left to call.
    MonoArray* methods = reinterpret_cast<MonoArray*>(scripting_gchandle_get_target((ScriptingGCHandle)gcHandle));
    if (methods == nullptr)
        return;
    const uintptr_t count = mono_array_length(methods);
    for (uintptr_t i = 0; i < count; ++i)
    {
        // The elements are raw MonoMethod pointers, not managed objects, so the managed array must
        // have pointer-sized elements.
        MonoMethod* method = mono_array_get(methods, MonoMethod*, i);
        MonoObject* exception = nullptr;
        // The same parameter array goes to each method, so a listener that changes an element
        // changes what later ones receive.
        mono_runtime_invoke_array(method, target, parameters, &exception);
        // The exception is caught per call and logged, so one failing listener does not stop the
        // rest: if the second of three throws, the first and third still run.
        if (exception != nullptr)
            Scripting::LogException(reinterpret_cast<MonoException*>(exception), 0, "Error Invoking OrvelEvent");
    }
}
}

// The two macros are inputs to the included header and must be set before each inclusion. It
// generates the name array, function array and count used below, and has to be expanded here
// because the functions have internal linkage.
#define ORVEL_ICALL_GROUP OrvelEngineApplication
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Application/ApplicationBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// Pins the size of the table: adding or removing an entry stops the build until this number is
// changed too.
static_assert(kOrvelEngineApplication_IcallCount == 59, "59 internal calls");
// The call with an exit code is kept in a group of its own, so it does not count towards the 59
// above.
#define ORVEL_ICALL_GROUP OrvelEngineApplicationExit
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Application/ApplicationExitBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void LogCallbackImplementation(const std::string& condition, const std::string& stackTrace, LogType type, bool isMainThread)
{
    // A message can be logged when scripting is not up or no domain is current; it is then dropped
    // here, since there is no managed code to receive it.
    if (GetMonoManagerPtr() == nullptr || scripting_domain_get() == nullptr)
        return;
    CoreScriptingClasses* classes = GetCoreScriptingClassesPtr();
    if (classes == nullptr)
        return;
    // Arguments are added by position, so their order and types must match the managed method:
    // condition, stack trace, type as an int, main-thread flag.
    ScriptingInvocation invocation(classes->application_CallLogCallback);
    invocation.arguments.AddString(condition);
    invocation.arguments.AddString(stackTrace);
    invocation.arguments.AddInt((int)type);
    invocation.arguments.AddBoolean(isMainThread);
    invocation.Invoke();
}

void ExportOrvelEngineApplicationBindings()
{
    // Names and functions are parallel arrays, matched by index. Both groups have to be
    // registered, or the calls in the omitted one stay unbound for scripts.
    RegisterInternalCallTable(s_OrvelEngineApplication_IcallNames, s_OrvelEngineApplication_IcallFuncs,
                              kOrvelEngineApplication_IcallCount);
    RegisterInternalCallTable(s_OrvelEngineApplicationExit_IcallNames, s_OrvelEngineApplicationExit_IcallFuncs,
                              kOrvelEngineApplicationExit_IcallCount);
}
