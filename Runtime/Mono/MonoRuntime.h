#pragma once

// Start-up and shut-down of the scripting runtime, the Mono paths, crash
// handling, the runtime's native-library hooks and the platform-code test.

#include <csignal>
#include <cstdarg>
#include <string>
#include <vector>

struct stat;

/// The process-wide list of folders that hold managed assemblies.
class MonoPathContainer
{
public:
    /// Null before start-up and after shut-down.
    static std::vector<std::string>* g_MonoPaths;

    static void StaticInitialize();
    static void StaticDestroy();
    static const std::vector<std::string>* GetMonoPaths();
    static void SetMonoPaths(const std::vector<std::string>& paths);
    static void AppendMonoPath(const std::string& path);
};
void StoreGlobalMonoPaths(const std::vector<std::string>& paths);

/// Starts the runtime: Mono paths (at least one; the first is the runtime's
/// assembly directory), the folder of the runtime configuration, the command
/// line (argv may be null). False when the root domain could not be created
/// or the assembly folder or class library is missing. A damaged class
/// library is refused with a line naming it and its damage; once the runtime
/// has begun its start, the process then ends through endFailedStart of the
/// start-up hooks instead of returning.
bool InitializeMonoFromMain(const std::vector<std::string>& monoPaths, const std::string& monoConfigPath, int argc,
                            const char** argv, bool flag = false);
/// Starts the check of the class library of an assembly folder (an absolute
/// path; a relative one is left to the start) ahead of the runtime's start, on
/// threads of its own, so that it runs beside the rest of the process's
/// start; InitializeMonoFromMain takes its verdict when the class library it
/// starts with is the file checked, and checks anew otherwise. Once: a second
/// call does nothing. Reads the disk itself: the engine's file system need
/// not be started.
void StartClassLibraryCheckAhead(const std::string& assemblyFolder);
/// Waits for a check started ahead whose verdict the start never took (the
/// process ends before the runtime starts) and lets its threads go, for an end
/// of the process without its exit handlers. Nothing when there is none.
void FinishClassLibraryCheckAhead();
/// The call that creates the root domain (the runtime's JIT start-up by
/// default); tests replace it to see the start-up fail. Null restores it.
typedef struct _MonoDomain MonoDomain;
typedef MonoDomain* (*RootDomainCreator)(const char* domainName, const char* runtimeVersion);
void SetRootDomainCreator(RootDomainCreator creator);

/// What the runtime's start-up asks of the levels above it, installed before
/// scripting starts: the internal calls by the bindings' initialiser, the
/// rest by the player. Each null entry takes the default it names.
struct ScriptingStartupHooks
{
    /// Registers every internal call, once the root domain exists
    /// (default: none is registered).
    void (*registerInternalCalls)() = nullptr;
    /// The folder of the game's native plug-ins, which the MonoManager hands
    /// the fallback loader (default: empty).
    std::string (*nativeLibsPath)() = nullptr;
    /// Waits for a debugger to attach when the environment asks for it
    /// (default: no wait).
    void (*giveDebuggerChanceToAttach)() = nullptr;
    /// Finds and loads the named native plug-in; the resolved path, the name
    /// itself when nothing was found (default: the name itself).
    const char* (*findAndLoadPlugin)(const char* name) = nullptr;
    /// Ends the process when the start is refused from inside the runtime's
    /// own start (its class library found damaged once the runtime asked for
    /// it, after the line saying so): writes what a failed start writes and
    /// ends the process without running anything more (default: status 1).
    void (*endFailedStart)() = nullptr;
};
/// The installed hooks; all null until something installs them.
ScriptingStartupHooks& GetScriptingStartupHooks();

/// Shuts the runtime down; once per process.
void CleanupMono();

void SetupSignalHandlers();
int SetupSignalHandler(int signalNumber);
/// Installs HandleSignal for each signal in order; one that cannot be
/// installed is reported and skipped. Then turns on the runtime's chaining.
void SetupSignalHandlersFor(const int* signals, int count);
void HandleSignal(int signalNumber, siginfo_t* information, void* context);
void PrintStackTraceOSX(void* context);

/// Names an assembly while the runtime loads it, so that a crash report says
/// which file the runtime was reading (the path must outlive the scope).
class AssemblyBeingLoaded
{
public:
    explicit AssemblyBeingLoaded(const char* path);
    ~AssemblyBeingLoaded();
    AssemblyBeingLoaded(const AssemblyBeingLoaded&) = delete;
    AssemblyBeingLoaded& operator=(const AssemblyBeingLoaded&) = delete;
    /// The innermost assembly being loaded, null when none.
    static const char* Current();

private:
    const char* m_Previous;
};

/// The class library the runtime loads at start-up from its assembly folder:
/// "mscorlib.dll" in it when there is one, else "mono/4.5/mscorlib.dll" below it.
std::string ClassLibraryPath(const std::string& assemblyDir);
/// A folder as the runtime's search path can take it: ':' separates that
/// path's entries, so a folder whose path holds one is given through an open
/// descriptor of it instead.
std::string SearchPathEntryFor(const std::string& folder);

/// The Mono paths joined with ":" in order, separators converted.
std::string MonoAssembliesPath(const std::vector<std::string>& monoPaths);

/// The folder of the game's native plug-ins, used by the fallback loader.
extern const char* gNativeLibsDir;
void SetNativeLibsDir(const std::string& folder);
/// The runtime's plug-in search: the player's plug-in table; null when the
/// name is not in it, else the library path (owned by the caller).
char* FindAndLoadOrvelPluginMonoWrapper(const char* name);
void* mono_fallback_dlopen(const char* name, int flags, char** error, void* userData);
void* mono_fallback_lookup_symbol(void* handle, const char* name, char** error, void* userData);
void* mono_fallback_close(void* handle, void* userData);
/// Hands the three fallback functions to the runtime.
void RegisterMonoFallbackLoader();

/// Makes the runtime ask isPlatformCodeCallback which assemblies are trusted.
void SetSecurityMode();
bool isPlatformCodeCallback(const char* imagePath);
bool IsPlatformPath(const std::string& path);
bool SameFileSystemEntry(const struct stat& a, const struct stat& b);

/// Rewrites a managed stack trace through the managed helper; result is left
/// unchanged when the helper is unavailable or fails.
void PostprocessStacktrace(const char* trace, std::string& result);
/// Runtime output to the console (log type 5).
void MonoPrintfRedirect(const char* format, va_list args);
void RegisterUnloadDomainCallback(void (*callback)());
void ClearLogCallback();

/// The path with "mdb" appended as extension ("X.dll" -> "X.dll.mdb").
std::string MdbFile(const std::string& path);
/// The path cut before its first ".dll" with "pdb" appended as extension.
std::string PdbFile(const std::string& path);
