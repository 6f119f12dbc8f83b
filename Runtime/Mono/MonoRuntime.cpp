#include "Runtime/Mono/MonoRuntime.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <future>
#include <sched.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/threads.h>
#include <mono/utils/mono-dl-fallback.h>

#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Stacktrace.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/Mono/AssemblyImageCheck.h"
#include "Runtime/Mono/ClassLibraryNativeHalf.h"
#include "Runtime/Mono/MonoManagerLookups.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/MonoStackFrames.h"
#include "Runtime/MonoTypes/MonoString.h"

std::vector<std::string>* MonoPathContainer::g_MonoPaths = nullptr;

ScriptingStartupHooks& GetScriptingStartupHooks()
{
    static ScriptingStartupHooks sHooks;
    return sHooks;
}
const char* gNativeLibsDir = nullptr;

namespace
{
const int kMaxStackFrames = 256;
const int kLogTypeMonoOutput = 5;

RootDomainCreator gRootDomainCreator = &mono_jit_init_version;

// The runtime version the root domain asks for: the one the class library
// installed with the runtime implements (asking for an older one gets this
// one anyway, with a warning in every log).
const char kRuntimeVersion[] = "v4.0.30319";

std::atomic<const char*> gAssemblyBeingLoaded{nullptr};

// Checks the image of a file on disk where it lies, mapped rather than read
// into a copy: the class library is megabytes, which a read first clears and
// then copies, and the runtime maps the file again itself. False when the file
// cannot be mapped (the caller reads it then); damage is empty for a sound image.
bool CheckMappedAssemblyImage(const std::string& path, std::string& damage)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status;
    bool checked = false;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
    {
        const size_t size = (size_t)status.st_size;
        if (size == 0)
        {
            damage = CheckAssemblyImage(nullptr, 0);
            checked = true;
        }
        else if (void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0); mapped != MAP_FAILED)
        {
            damage = CheckAssemblyImage(static_cast<const uint8_t*>(mapped), size);
            munmap(mapped, size);
            checked = true;
        }
    }
    close(descriptor);
    return checked;
}

// The check of the class library's image (the file at path) where it lies,
// started ahead of the runtime's start or before its configuration is read,
// and waited for where the runtime first asks for the class library: the
// image's verdict (mapped false when the file could not be mapped) is only
// computed early; what it says is logged in its place.
struct ClassLibraryImageVerdict
{
    bool mapped = false;
    std::string damage;
};

std::future<ClassLibraryImageVerdict> StartClassLibraryImageCheck(const std::string& path)
{
    auto check = [path] {
        ClassLibraryImageVerdict verdict;
        verdict.mapped = CheckMappedAssemblyImage(path, verdict.damage);
        return verdict;
    };
    try
    {
        return std::async(std::launch::async, check);
    }
    catch (const std::system_error&)
    {
        return std::async(std::launch::deferred, check);  // no thread to spare: checked when waited for
    }
}

// Refuses a start without the assembly folder or the class library: the
// runtime would abort without its class library.
bool ClassLibraryPresent(const std::string& assemblyDir)
{
    if (!IsDirectoryCreated(assemblyDir))
    {
        printf_console("The assembly folder \"%s\" is missing: the game's assemblies and the class library cannot be "
                       "loaded.\n",
                       assemblyDir.c_str());
        return false;
    }
    const std::string path = ClassLibraryPath(assemblyDir);
    if (!IsFileCreated(path))
    {
        printf_console("The class library \"%s\" is missing.\n", path.c_str());
        return false;
    }
    return true;
}

// Refuses a class library whose image is damaged: the runtime reads it at its
// start on trust and would crash on it.
bool ClassLibraryImageSound(const std::string& assemblyDir, std::future<ClassLibraryImageVerdict>& imageCheck)
{
    ClassLibraryImageVerdict verdict = imageCheck.get();
    const std::string path = ClassLibraryPath(assemblyDir);
    std::string damage = verdict.damage;
    if (!verdict.mapped)
    {
        OrvelStr bytes;
        if (!ReadStringFromFile(&bytes, path))
            return true; // the runtime says why it cannot read it
        damage = CheckAssemblyImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    if (damage.empty())
        return true;
    printf_console("The class library \"%s\" cannot be used: the file is damaged: %s.\n", path.c_str(),
                   damage.c_str());
    return false;
}

// The class library's verdict is awaited where the runtime first asks for an
// assembly, which is the class library, inside the root domain's creation:
// the runtime's own start (its collector, marker threads and memory map, 2-3
// ms) runs beside the check instead of after it. A root domain made without
// asking (a replaced creator) has it awaited after its creation.
struct ClassLibraryGate
{
    const std::string* assemblyDir = nullptr;
    std::future<ClassLibraryImageVerdict>* imageCheck = nullptr;
    std::atomic<bool> pending{false};
};
ClassLibraryGate gClassLibraryGate;

// True when no verdict is pending or the class library is sound.
bool TakeClassLibraryVerdict()
{
    if (!gClassLibraryGate.pending.exchange(false, std::memory_order_acq_rel))
        return true;
    return ClassLibraryImageSound(*gClassLibraryGate.assemblyDir, *gClassLibraryGate.imageCheck);
}

// The runtime cannot go back from a half-made root domain, and aborts when
// its class library is not loaded: a refusal ends the process here, through
// the caller's hook (which writes what a failed start writes), without
// running anything more inside the runtime.
[[noreturn]] void EndRefusedStart()
{
    // A check started ahead for another file than the one refused is let go
    // first: nothing joins its threads after the hook's end of the process.
    FinishClassLibraryCheckAhead();
    if (GetScriptingStartupHooks().endFailedStart != nullptr)
        GetScriptingStartupHooks().endFailedStart();
    std::fflush(nullptr);
    _exit(1);
}

MonoAssembly* AwaitClassLibraryVerdict(MonoAssemblyName*, char**, void*)
{
    if (!TakeClassLibraryVerdict())
        EndRefusedStart();
    return nullptr; // the runtime loads the assembly itself
}

// The collector starts a marker thread for nearly every processor online,
// however few of them the process may run on (a processor set given by
// taskset or a container): those threads cannot mark in parallel beyond the
// usable processors, and making them costs the start. The number it is to
// use (its own variable) is set to the usable processors when they are fewer
// than those online; one set by the user is kept.
void LimitCollectorMarkersToUsableProcessors()
{
    if (getenv("GC_MARKERS") != nullptr)
        return;
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (sched_getaffinity(0, sizeof(usable), &usable) != 0)
        return;
    const int count = CPU_COUNT(&usable);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (count < 1 || online < 1 || count >= online)
        return;
    setenv("GC_MARKERS", std::to_string(count).c_str(), 0);
}

void LogRuntimeError(const std::string& message)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
}

// A managed exception nobody caught: logged, the process carries on.
void LogUnhandledException(MonoObject* exception, void*)
{
    Scripting::LogException(reinterpret_cast<MonoException*>(exception), 0, "");
}

bool IsSameAsAnyMonoPath(const struct stat& entry)
{
    const std::vector<std::string>* paths = MonoPathContainer::GetMonoPaths();
    if (paths == nullptr)
        return false;
    for (const std::string& path : *paths)
    {
        struct stat candidate;
        if (stat(path.c_str(), &candidate) != 0)
            continue;
        if (SameFileSystemEntry(entry, candidate))
            return true;
    }
    return false;
}
}

// Mono paths.

void MonoPathContainer::StaticInitialize()
{
    StaticDestroy();
    g_MonoPaths = ORVEL_NEW(std::vector<std::string>, kMemMono)();
}

void MonoPathContainer::StaticDestroy()
{
    ORVEL_DELETE(g_MonoPaths, kMemMono);
    g_MonoPaths = nullptr;
}

const std::vector<std::string>* MonoPathContainer::GetMonoPaths()
{
    return g_MonoPaths;
}

void MonoPathContainer::SetMonoPaths(const std::vector<std::string>& paths)
{
    if (g_MonoPaths == nullptr)
        StaticInitialize();
    *g_MonoPaths = paths;
}

void MonoPathContainer::AppendMonoPath(const std::string& path)
{
    if (g_MonoPaths == nullptr)
        StaticInitialize();
    g_MonoPaths->push_back(path);
}

void StoreGlobalMonoPaths(const std::vector<std::string>& paths)
{
    MonoPathContainer::SetMonoPaths(paths);
}

// Start-up and shut-down.

namespace
{
// The class library for an assembly folder, as the runtime picks it: the one
// in the folder itself first, else its profile's; isFile says what is there.
template <typename IsFile>
std::string ChooseClassLibraryPath(const std::string& assemblyDir, IsFile isFile)
{
    const std::string beside = AppendPathName(assemblyDir, "mscorlib.dll");
    return isFile(beside) ? beside : AppendPathName(assemblyDir, "mono/4.5/mscorlib.dll");
}

// A check started ahead of the runtime's start, and the file it checks.
struct ClassLibraryCheckAhead
{
    std::string path;
    std::future<ClassLibraryImageVerdict> verdict;
};
ClassLibraryCheckAhead gClassLibraryCheckAhead;

// The check for the folder: the one started ahead when it checks the file the
// folder's class library is now, else a new one.
std::future<ClassLibraryImageVerdict> TakeClassLibraryImageCheck(const std::string& assemblyDir)
{
    const std::string path = ClassLibraryPath(assemblyDir);
    if (gClassLibraryCheckAhead.verdict.valid() && gClassLibraryCheckAhead.path == path)
        return std::move(gClassLibraryCheckAhead.verdict);
    return StartClassLibraryImageCheck(path);
}

// ClassLibraryPath's choice made on the disk itself, for a check started
// before the engine's file system: the start compares it with its own.
std::string ClassLibraryPathOnDisk(const std::string& assemblyDir)
{
    return ChooseClassLibraryPath(assemblyDir, [](const std::string& path) {
        struct stat status;
        return stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
    });
}
}

void StartClassLibraryCheckAhead(const std::string& assemblyFolder)
{
    std::string assemblyDir = assemblyFolder;
    ConvertSeparatorsToPlatform(assemblyDir);
    // A relative folder could name another one once the current folder changes.
    if (gClassLibraryCheckAhead.verdict.valid() || assemblyDir.empty() || assemblyDir[0] != '/')
        return;
    gClassLibraryCheckAhead.path = ClassLibraryPathOnDisk(assemblyDir);
    gClassLibraryCheckAhead.verdict = StartClassLibraryImageCheck(gClassLibraryCheckAhead.path);
}

void FinishClassLibraryCheckAhead()
{
    // The last future of an asynchronous call joins its thread when it goes.
    std::future<ClassLibraryImageVerdict> pending = std::move(gClassLibraryCheckAhead.verdict);
}

bool InitializeMonoFromMain(const std::vector<std::string>& monoPaths, const std::string& monoConfigPath, int argc,
                            const char** argv, bool /*flag*/)
{
    MonoPathContainer::StaticInitialize();
    // The scripting types below the runtime look classes up and log
    // exceptions through it from here on.
    InstallScriptingRuntimeHooks();
    if (GetScriptingStartupHooks().giveDebuggerChanceToAttach != nullptr)
        GetScriptingStartupHooks().giveDebuggerChanceToAttach();
    // Native stack traces name the frames of compiled managed code from now on.
    SetManagedFrameResolver(ManagedFrameResolver{&DescribeManagedAddress, &TryGetManagedStackFrameDetails});

    for (size_t i = 0; i < monoPaths.size(); ++i)
        printf_console("Mono path[%d] = '%s'\n", (int)i, monoPaths[i].c_str());
    printf_console("Mono config path = '%s'\n", monoConfigPath.c_str());

    std::string assemblyDir = monoPaths.empty() ? std::string() : monoPaths[0];
    std::string configDir = monoConfigPath;
    ConvertSeparatorsToPlatform(assemblyDir);
    // Beside the runtime's configuration, debug layer and start, when it was
    // not started sooner.
    std::future<ClassLibraryImageVerdict> classLibraryCheck = TakeClassLibraryImageCheck(assemblyDir);
    ConvertSeparatorsToPlatform(configDir);
    mono_set_dirs(assemblyDir.c_str(), configDir.c_str());

    std::vector<std::string> searchPath;
    for (const std::string& path : monoPaths)
        searchPath.push_back(SearchPathEntryFor(path));
    mono_set_assemblies_path(MonoAssembliesPath(searchPath).c_str());

    MonoPathContainer::SetMonoPaths(monoPaths);
    mono_config_parse(nullptr);
    SetupSignalHandlers();
    // Threads are stopped by signals, as the runtime's collector stops them
    // anyway, rather than by the cooperative protocol this runtime builds
    // default to: that protocol saves the thread's state on every call from
    // native code into managed code and back, which is most of the cost of a
    // script's empty Update. The runtime reads the choice when it starts; one
    // set in the environment by the user is kept.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 0);
    LimitCollectorMarkersToUsableProcessors();
    mono_set_defaults(0, mono_parse_default_optimizations(nullptr));

    static const char* sEmptyArguments[] = {""};
    if (argv == nullptr)
        mono_set_commandline_arguments(1, sEmptyArguments, nullptr);
    else
        mono_set_commandline_arguments(argc, argv, nullptr);

    // Debug information is read for every assembly that brings its symbol file
    // (a script assembly compiled with -debug), so script exception reports
    // and managed frames name the source file and line. Once per process: the
    // runtime refuses a second start of its debug layer.
    static bool sDebugInformation = false;
    if (!sDebugInformation)
    {
        mono_debug_init(MONO_DEBUG_FORMAT_MONO);
        sDebugInformation = true;
    }

    if (!ClassLibraryPresent(assemblyDir))
        return false;
    static bool sPreloadHook = false;
    if (!sPreloadHook)
    {
        mono_install_assembly_preload_hook(&AwaitClassLibraryVerdict, nullptr);
        sPreloadHook = true;
    }
    gClassLibraryGate.assemblyDir = &assemblyDir;
    gClassLibraryGate.imageCheck = &classLibraryCheck;
    gClassLibraryGate.pending.store(true, std::memory_order_release);
    MonoDomain* domain = nullptr;
    {
        const std::string classLibrary = ClassLibraryPath(assemblyDir);
        AssemblyBeingLoaded loading(classLibrary.c_str());
        domain = gRootDomainCreator("Orvel Root Domain", kRuntimeVersion);
    }
    if (!TakeClassLibraryVerdict() || domain == nullptr)
        return false;
    mono_thread_set_main(mono_thread_current());
    // The runtime's List<T> may differ from the layout the bindings assume.
    MonoReadListLayout();

    // The legacy policy (an unhandled exception on a managed thread does not
    // end the process) cannot be chosen with this runtime; such exceptions
    // are logged instead.
    mono_install_unhandled_exception_hook(&LogUnhandledException, nullptr);

    if (GetScriptingStartupHooks().registerInternalCalls != nullptr)
        GetScriptingStartupHooks().registerInternalCalls();
    // Its libraries take a third of a millisecond to load where nothing
    // loaded them before: on another thread, not inside a game's first frames.
    OpenClassLibraryNativeHalfAhead(assemblyDir);
    return true;
}

void SetRootDomainCreator(RootDomainCreator creator)
{
    gRootDomainCreator = creator != nullptr ? creator : &mono_jit_init_version;
}

void CleanupMono()
{
    RegisterLogPreprocessor(nullptr);
    mono_runtime_set_shutting_down();
    // What the runtime's own clean-up does that scripts can see: wait for the
    // game's foreground threads and raise AppDomain.ProcessExit. Then the
    // finalizers already queued run, so that none runs beside the engine's own
    // clean-up that follows. The rest of that clean-up (mono_jit_cleanup) is
    // left to the end of the process: this runtime (Debian's Mono 6.8 with the
    // non-moving collector) never takes a thread it started itself (its
    // finalizer thread, pool and script threads) off the list of threads about
    // to be joined, so every call waited out its 2 s time-out there ("Waiting
    // on threads to park on joinable thread list timed out."), and a bare start
    // and stop of this runtime takes as long. Objects still referenced at quit
    // are not finalized; the process ends right after.
    mono_thread_manage();
    mono_orvel_gc_wait_for_pending_finalizers();

    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGABRT, &action, nullptr);

    MonoPathContainer::StaticDestroy();
}

std::string MonoAssembliesPath(const std::vector<std::string>& monoPaths)
{
    std::string joined;
    for (size_t i = 0; i < monoPaths.size(); ++i)
    {
        if (i > 0)
            joined += ':';
        joined += monoPaths[i];
    }
    ConvertSeparatorsToPlatform(joined);
    return joined;
}

// Crash handling.

int SetupSignalHandler(int signalNumber)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = &HandleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    return sigaction(signalNumber, &action, nullptr);
}

void SetupSignalHandlersFor(const int* signals, int count)
{
    // The stack walk loads the unwinder's library on its first call; inside
    // the handler that load would take the loader's lock (and allocate) while
    // another thread may hold it or be starting or ending, and the crash
    // report could then hang instead of ending the process: it is loaded now.
    void* frame = nullptr;
    backtrace(&frame, 1);
    for (int i = 0; i < count; ++i)
    {
        if (SetupSignalHandler(signals[i]) == -1)
            printf_console("Error setting signal handler for signal %d\n", signals[i]);
    }
    mono_set_signal_chaining(true);
}

void SetupSignalHandlers()
{
    const int signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
    SetupSignalHandlersFor(signals, 4);
}

AssemblyBeingLoaded::AssemblyBeingLoaded(const char* path) : m_Previous(gAssemblyBeingLoaded.exchange(path))
{
}

AssemblyBeingLoaded::~AssemblyBeingLoaded()
{
    gAssemblyBeingLoaded = m_Previous;
}

const char* AssemblyBeingLoaded::Current()
{
    return gAssemblyBeingLoaded.load();
}

std::string ClassLibraryPath(const std::string& assemblyDir)
{
    return ChooseClassLibraryPath(assemblyDir, [](const std::string& path) { return IsFileCreated(path); });
}

std::string SearchPathEntryFor(const std::string& folder)
{
    if (folder.find(':') == std::string::npos)
        return folder;
    // Kept open for the life of the process: the runtime searches the folder
    // whenever it resolves an assembly by name.
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return folder;
    return Format("/proc/self/fd/%d", descriptor);
}

void HandleSignal(int, siginfo_t*, void* context)
{
    printf_console("Receiving unhandled NULL exception\n");
    if (const char* assembly = AssemblyBeingLoaded::Current())
        printf_console("The crash happened while the scripting runtime was loading the assembly %s\n", assembly);
    PrintStackTraceOSX(context);
    abort();
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
void PrintStackTraceOSX(void* /*context*/)
{
    // The handler runs on the faulting thread, whose stack holds the frames.
    void* frames[kMaxStackFrames];
    const int count = backtrace(frames, kMaxStackFrames);
    printf_console("Obtained %zu stack frames.\n", (size_t)count);
    for (int i = 0; i < count; ++i)
    {
        std::string name;
        if (!DescribeManagedAddress(frames[i], name))
        {
            Dl_info info;
            if (dladdr(frames[i], &info) != 0 && info.dli_sname != nullptr)
            {
                int status = 0;
                char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
                name = status == 0 && demangled != nullptr ? demangled : info.dli_sname;
                std::free(demangled);
            }
            else
            {
                name = "(Unknown)";
            }
        }
        printf_console("#%-3d%016p in %s\n", i, frames[i], name.c_str());
    }
}
#pragma GCC diagnostic pop

// Native libraries for the runtime.

void SetNativeLibsDir(const std::string& folder)
{
    // Kept for the life of the process; a new folder replaces (and frees) the old copy.
    if (gNativeLibsDir != nullptr && folder == gNativeLibsDir)
        return;
    char* previous = const_cast<char*>(gNativeLibsDir);
    gNativeLibsDir = strdup(folder.c_str());
    free(previous);
}

char* FindAndLoadOrvelPluginMonoWrapper(const char* name)
{
    const ScriptingStartupHooks& hooks = GetScriptingStartupHooks();
    const std::string path = hooks.findAndLoadPlugin != nullptr ? hooks.findAndLoadPlugin(name) : name;
    return path.empty() ? nullptr : strdup(path.c_str());
}

void* mono_fallback_dlopen(const char* name, int, char** error, void*)
{
    if (name == nullptr || name[0] == '/')
        return nullptr;
    std::string path = gNativeLibsDir != nullptr ? gNativeLibsDir : "";
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    void* handle = dlopen(path.c_str(), RTLD_NOW);
    if (handle == nullptr && error != nullptr)
        printf_console("Fallback handler could not load library %s\n", path.c_str());
    return handle;
}

void* mono_fallback_lookup_symbol(void* handle, const char* name, char** error, void*)
{
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr && error != nullptr)
        printf_console("Fallback handler could not load symbol %s\n", name);
    return symbol;
}

void* mono_fallback_close(void* handle, void*)
{
    if (handle != nullptr)
        dlclose(handle);
    return nullptr;
}

void RegisterMonoFallbackLoader()
{
    mono_dl_fallback_register(&mono_fallback_dlopen, &mono_fallback_lookup_symbol, &mono_fallback_close, nullptr);
}

// Platform code.

void SetSecurityMode()
{
    // The runtime's security mode, verifier mode and socket security cannot
    // be set with this runtime; they are off by default.
    mono_security_set_core_clr_platform_callback([](const char* imagePath) -> mono_bool {
        return isPlatformCodeCallback(imagePath);
    });
}

bool SameFileSystemEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool isPlatformCodeCallback(const char* imagePath)
{
    std::string folder = imagePath != nullptr ? imagePath : "";
    for (char& c : folder)
    {
        if (c == '\\')
            c = '/';
    }
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    struct stat entry;
    const bool platform = stat(folder.empty() ? "." : folder.c_str(), &entry) == 0 && IsSameAsAnyMonoPath(entry);
    if (platform)
        printf_console("Platform assembly: %s (this message is harmless)\n", imagePath);
    else
        printf_console("Non platform assembly: %s (this message is harmless)\n", imagePath);
    return platform;
}

bool IsPlatformPath(const std::string& path)
{
    struct stat entry;
    if (stat(path.c_str(), &entry) != 0)
        return false;
    return IsSameAsAnyMonoPath(entry);
}

// Stack traces, output, callbacks.

void PostprocessStacktrace(const char* trace, std::string& result)
{
    if (!mono_orvel_thread_is_attached())
    {
        // Every runtime call aborts on a thread the runtime does not know.
        LogRuntimeError("Thread is not attached to scripting runtime");
        result.clear();
        return;
    }
    MonoMethod* method = GetPostprocessStacktraceMethod();
    if (method == nullptr)
        return;
    MonoObject* returned = nullptr;
    MonoObject* thrown = nullptr;
    mono_bool strip = true;
    void* arguments[2] = {MonoStringNew(trace != nullptr ? trace : ""), &strip};
    returned = mono_runtime_invoke(method, nullptr, arguments, &thrown);
    if (thrown != nullptr)
    {
        printf_console("Failed to postprocess stacktrace\n");
        return;
    }
    result = MonoStringToCpp(reinterpret_cast<MonoString*>(returned));
}

void MonoPrintfRedirect(const char* format, va_list args)
{
    printf_consolev(kLogTypeMonoOutput, format, args);
}

void RegisterUnloadDomainCallback(void (*callback)())
{
    GlobalCallbacks::Get().unloadDomain.Register(callback);
}

void ClearLogCallback()
{
    GlobalCallbacks::Get().logMessage.Clear();
}

std::string MdbFile(const std::string& path)
{
    return AppendPathNameExtension(path, "mdb");
}

std::string PdbFile(const std::string& path)
{
    const size_t dll = path.find(".dll");
    return AppendPathNameExtension(dll == std::string::npos ? path : path.substr(0, dll), "pdb");
}
