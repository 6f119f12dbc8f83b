#pragma once

// Support for test executables that run with the scripting runtime started:
// one GoogleTest environment starts it once per process on the managed
// fixture folder and loads the test assemblies.

#include <functional>
#include <string>
#include <vector>

#include "Runtime/MonoTypes/ScriptingTypes.h"

/// Starts the runtime on the fixture folder and loads the test assemblies
/// with a MonoManager over them; once per process. Whether all of it worked.
bool StartManagedTestRuntime();

/// Installs the internal-call registration and the binding libraries' hooks
/// for StartManagedTestRuntime: of the binding libraries the executable links,
/// the engine core's groups and the player's own, then the tests' own calls,
/// then the modules' calls, in the player's order. Written for each executable
/// from its link closure (cmake/OrvelMono.cmake).
void InstallManagedTestInternalCalls();
/// Registers the tests' own internal calls (ManagedTestInternalCalls), in the
/// order they were added: the start-up puts them on the module manager's
/// list, which this runs, where the player runs the modules' calls.
void RegisterManagedTestOwnInternalCalls();

/// The fixture data folder, its Managed folder and its configuration folder.
std::string ManagedFixtureDataFolder();
std::string ManagedFixtureManagedFolder();
std::string ManagedFixtureConfigFolder();

/// The assembly names of the MonoManager that the environment creates and
/// loads: the engine assembly, the reserved slot, the test scripts.
std::vector<std::string> TestAssemblyNames();
class MonoManager;
/// That manager; it stays for the whole process.
MonoManager* TestEnvironmentMonoManager();

/// What InitializeMonoFromMain returned, and the console lines it printed.
bool ManagedRuntimeStarted();
const std::vector<std::string>& ManagedRuntimeStartupLines();

/// Adds a registration function that the runtime start-up calls after the
/// engine's groups, before the modules' calls; use from a static initialiser.
struct ManagedTestInternalCalls
{
    explicit ManagedTestInternalCalls(void (*registration)());
};

/// The console lines printed while it lives (formatted), in order.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    const std::vector<std::string>& Lines() const { return m_Lines; }
    std::string Text() const;
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }

private:
    std::vector<std::string> m_Lines;
};

/// A class of the test scripts or the engine assembly.
MonoClass* TestClass(const char* nameSpace, const char* name);
/// A class of an area's own fixture assembly, opened once per path into the
/// running domain; null when the assembly or the class is missing.
MonoClass* FixtureAssemblyClass(const char* assemblyPath, const char* nameSpace, const char* name);
/// The string a fixture's static Journal.Take() returns (its calls so far), emptied.
std::string TakeFixtureJournal(MonoClass* journal);
/// Invokes a static method of a test class by name (parameter count from the
/// arguments); the exception, if any, goes to exception (or fails the test
/// when null).
MonoObject* InvokeStatic(const char* nameSpace, const char* className, const char* method,
                         std::vector<void*> arguments = {}, MonoObject** exception = nullptr);
/// Invokes a method of a test or engine class by name and parameter count (a
/// private one, or one of a base class, too) on self, null for a static one;
/// the exception, if any, goes to exception (null when none was raised or the
/// method was not found), or fails the test when exception is null.
MonoObject* InvokeClassMethod(const char* nameSpace, const char* className, MonoObject* self, const char* method,
                              std::vector<void*> arguments, MonoObject** exception = nullptr);
/// The same for a method returning a string, converted to UTF-8.
std::string InvokeStaticString(const char* nameSpace, const char* className, const char* method,
                               std::vector<void*> arguments = {});
/// "Class: message" of a raised exception; "" for none.
std::string ManagedExceptionText(MonoObject* exception);
/// The managed exception a call made natively raised (the C++ exception an
/// internal call throws to raise one), as "Class: message" with the message
/// its own class gives; "" when it raised none.
std::string ManagedExceptionRaisedBy(const std::function<void()>& call);
/// Invokes an instance method by name on an object.
MonoObject* InvokeInstance(MonoObject* object, const char* method, std::vector<void*> arguments = {},
                           MonoObject** exception = nullptr);
/// Clears a large stack area so that dead references do not keep objects
/// alive in the conservative collector, then collects and runs the finalizers
/// of what it found (native blocks that only managed objects hold go with them).
void CollectGarbageThoroughly();
