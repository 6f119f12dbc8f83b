#pragma once

#include <string>
#include <vector>

// The process's command line, kept for the whole run. Options are named
// without their leading "-" and matched ignoring ASCII case.

#define ARGV_OPTION(identifier, name) inline constexpr const char kArg##identifier[] = name;
#include "Runtime/Core/Utilities/CommandLineOptions.inc"
#undef ARGV_OPTION

/// Stores the command line (not copied) and reads the options the core acts
/// on: "batchmode", "automated", "runNativeTests" and "stackTraceLogType".
void SetupArgv(int argc, const char* const* argv);
int GetArgc();
const char* const* GetArgv();

/// Whether any argument, the program's path included, equals "-" + name.
bool HasARGV(const std::string& name);
/// The arguments after the first occurrence of the option, up to the next
/// argument that begins with "-".
std::vector<std::string> GetValuesForARGV(const std::string& name);
/// The first value of the option, or an empty string.
std::string GetFirstValueForARGV(const std::string& name);
/// Every argument except the program's path, in order.
std::vector<std::string> GetAllArguments();

bool IsBatchmode();
void SetIsBatchmode(bool batchmode);
/// False when running in batch mode or automated.
bool IsHumanControllingUs();
bool IsRunningUnitTests();

void SetRelaunchApplicationArguments(const std::vector<std::string>& arguments);
std::vector<std::string> GetRelaunchApplicationArguments();

/// Writes every argument on its own line to the console.
void PrintARGV();

/// Logs a non-empty error; in batch mode then gives standard output back,
/// reports the failure on the console and exits with status 1.
void CheckBatchModeErrorString(const std::string& error);
