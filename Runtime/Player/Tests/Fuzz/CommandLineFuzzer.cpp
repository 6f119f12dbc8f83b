// The player's command line as any process may be started with it: the input,
// split at zero bytes, is the argument list. It is read the ways the player
// reads it: the engine's options and their values, the screen options' numbers
// and the argument domain of the user defaults ("-key value" pairs).
// Properties: no crash or hang; every value found for an option is one of the
// arguments, and the argument list reads back whole.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
const char* const kOptions[] = {
#define ARGV_OPTION(identifier, name) name,
#include "Runtime/Core/Utilities/CommandLineOptions.inc"
#undef ARGV_OPTION
    "screen-fullscreen", "screen-width", "screen-height", "screen-quality", "popupwindow", "force-gl-ref",
};

bool Initialize()
{
    FuzzEntrySupport::InitializeFuzzEntry();
    // The user defaults read the preferences under HOME: an empty folder of
    // this process's own, so that no real preferences are read.
    static const std::string home = testsupport::MakeTemporaryFolder("orvel-command-line-fuzz");
    if (!home.empty())
    {
        setenv("HOME", home.c_str(), 1);
        std::atexit([] { testsupport::RemoveTree(home); });
    }
    return true;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = Initialize();
    (void)initialized;
    std::vector<std::string> arguments;
    arguments.emplace_back();
    for (size_t i = 0; i < size && arguments.size() <= 256; ++i)
    {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back() += (char)data[i];
    }
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    SetupArgv((int)arguments.size(), argv.data());
    Check(GetAllArguments() == std::vector<std::string>(arguments.begin() + 1, arguments.end()));
    std::vector<std::string> names(std::begin(kOptions), std::end(kOptions));
    if (arguments.size() > 1 && arguments[1].size() > 1)
        names.push_back(arguments[1].substr(1)); // whatever the first option is
    for (const std::string& name : names)
    {
        const bool present = HasARGV(name);
        const std::vector<std::string> values = GetValuesForARGV(name);
        Check(present || values.empty());
        for (const std::string& value : values)
            Check(std::find(arguments.begin(), arguments.end(), value) != arguments.end());
        (void)std::atol(GetFirstValueForARGV(name).c_str());
    }

    NSUserDefaults::SetArguments(arguments);
    const NSDictionary merged = NSUserDefaults::standardUserDefaults().dictionaryRepresentation();
    for (const auto& entry : merged)
        Check(entry.second != nullptr);

    NSUserDefaults::ResetForTesting();
    SetupArgv(0, nullptr);
    SetStackTraceLogType(kStackTraceLogNone); // an input may have asked for full traces
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    using namespace std::string_literals; // the arguments are separated by zero bytes
    const std::string seeds[] = {
        "player\0-batchmode\0-logfile\0/tmp/log.txt\0-screen-width\0""800"s,
        "player\0-screen-width\0-12\0-screen-height\0abc\0-screen-quality\0""999999999999999999999"s,
        "player\0-stackTraceLogType\0ScriptOnly\0-force-glcore42\0-SCREEN-FULLSCREEN\0\0"s,
        "player\0-\0--\0-key\0value\0-key\0other\0lone"s,
        ""s,
    };
    int index = 0;
    for (const std::string& seed : seeds)
        FuzzEntrySupport::WriteSeed(folder, "arguments" + std::to_string(index++), seed.data(), seed.size());
}
