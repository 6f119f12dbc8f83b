#include "Runtime/Core/Utilities/Argv.h"

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtility.h"

#include <cstdlib>

namespace
{
int gArgc = 0;
const char* const* gArgv = nullptr;

struct KnownArgs
{
    bool isBatchmode;
    bool isAutomated;
    bool isRunningNativeTests;
};
KnownArgs gKnownArgs = { false, false, false };

std::vector<std::string>& RelaunchArguments()
{
    static std::vector<std::string> arguments;
    return arguments;
}

const char* ArgumentAt(int index)
{
    const char* argument = gArgv[index];
    return argument != nullptr ? argument : "";
}

bool IsOption(const char* argument, const std::string& name)
{
    return argument[0] == '-' && StrICmp(argument + 1, name.c_str()) == 0;
}
}

void SetupArgv(int argc, const char* const* argv)
{
    gArgc = argv != nullptr && argc > 0 ? argc : 0;
    gArgv = argv;
    gKnownArgs.isBatchmode = HasARGV(kArgBatchmode);
    gKnownArgs.isAutomated = HasARGV(kArgAutomated);
    gKnownArgs.isRunningNativeTests = HasARGV(kArgRunNativeTests);

    if (HasARGV(kArgStackTraceLogType))
    {
        std::string value = GetFirstValueForARGV(kArgStackTraceLogType);
        if (value == "None")
            SetStackTraceLogType(kStackTraceLogNone);
        else if (value == "ScriptOnly")
            SetStackTraceLogType(kStackTraceLogScriptOnly);
        else if (value == "Full")
            SetStackTraceLogType(kStackTraceLogFull);
    }
}

int GetArgc()
{
    return gArgc;
}

const char* const* GetArgv()
{
    return gArgv;
}

bool HasARGV(const std::string& name)
{
    for (int i = 0; i < gArgc; ++i)
        if (IsOption(ArgumentAt(i), name))
            return true;
    return false;
}

std::vector<std::string> GetValuesForARGV(const std::string& name)
{
    std::vector<std::string> values;
    values.reserve((size_t)gArgc);
    bool collecting = false;
    for (int i = 0; i < gArgc; ++i)
    {
        const char* argument = ArgumentAt(i);
        if (!collecting)
            collecting = IsOption(argument, name);
        else if (argument[0] == '-')
            break;
        else
            values.push_back(argument);
    }
    return values;
}

std::string GetFirstValueForARGV(const std::string& name)
{
    std::vector<std::string> values = GetValuesForARGV(name);
    return values.empty() ? std::string() : values[0];
}

std::vector<std::string> GetAllArguments()
{
    std::vector<std::string> arguments;
    for (int i = 1; i < gArgc; ++i)
        arguments.push_back(ArgumentAt(i));
    return arguments;
}

bool IsBatchmode()
{
    return gKnownArgs.isBatchmode;
}

void SetIsBatchmode(bool batchmode)
{
    gKnownArgs.isBatchmode = batchmode;
}

bool IsHumanControllingUs()
{
    return !(gKnownArgs.isBatchmode || gKnownArgs.isAutomated);
}

bool IsRunningUnitTests()
{
    return gKnownArgs.isRunningNativeTests;
}

void SetRelaunchApplicationArguments(const std::vector<std::string>& arguments)
{
    RelaunchArguments() = arguments;
}

std::vector<std::string> GetRelaunchApplicationArguments()
{
    return RelaunchArguments();
}

void PrintARGV()
{
    for (int i = 0; i < gArgc; ++i)
        printf_console("%s\n", ArgumentAt(i));
}

void CheckBatchModeErrorString(const std::string& error)
{
    if (error.empty())
        return;
    DebugStringToFile(error.c_str(), 0, "", 168, 1, 0, 0, nullptr);
    if (!IsBatchmode())
        return;
    ResetStdout();
    printf_console("\nAborting batchmode due to failure:\n%s\n\n", error.c_str());
    std::exit(1);
}
