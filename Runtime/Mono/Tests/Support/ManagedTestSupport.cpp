#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

#include <map>

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Misc/Sanitizers.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/File.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/Objects/ClassCallbackTable.h"
#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
std::vector<void (*)()>& PendingRegistrations()
{
    static std::vector<void (*)()> registrations;
    return registrations;
}

MonoImage* gScriptsImage = nullptr;
MonoManager* gMonoManager = nullptr;
MonoImage* gEngineImage = nullptr;
ConsoleCapture* gCapture = nullptr;
bool gStartedRuntime = false;
std::vector<std::string> gStartupLines;

bool CaptureLine(LogType, const char* format, va_list args)
{
    char buffer[8192];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (gCapture != nullptr)
        const_cast<std::vector<std::string>&>(gCapture->Lines()).push_back(buffer);
    return true;
}

MonoImage* Load(const char* file)
{
    const std::string path = ManagedFixtureManagedFolder() + "/" + file;
    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), path.c_str());
    return assembly != nullptr ? mono_assembly_get_image(assembly) : nullptr;
}

/// Registers the class's row unless the callback table holds its callbacks already.
template<ClassIDType kClassID>
void RegisterUnlessRecorded()
{
    const ClassCallbackTable* table = GetClassCallbackTable();
    if (table == nullptr || !table->Holds(kClassID))
        ClassListRegistration::RegisterRows<ClassListRegistration::ListedRows<kClassID> >();
}

// What the runtime itself needs of the class registry, whatever classes the
// program registers (its level's, TestClassRegistration): TimeManager (5),
// QualitySettings (47), TextAsset (49), PlayerSettings (129), BuildSettings
// (141), MonoScript (115), MonoManager (116) and DizoDadurized (114). Most
// programs register them already, and a class's callbacks are registered
// once: only those the program's registration left out are added.
template<ClassIDType... kClassIDs>
void RegisterRuntimeClassesLeftOut()
{
    (RegisterUnlessRecorded<kClassIDs>(), ...);
}

ClassCallback* gProgramClasses = nullptr;

void RegisterProgramAndRuntimeClasses()
{
    gProgramClasses();
    RegisterRuntimeClassesLeftOut<5, 47, 49, 141, 129, 115, 116, 114>();
}
}

#if ORVEL_THREAD_SANITIZER
// The runtime's collector calls it after a collection that found objects to
// finalize: it wakes the runtime's finalizer thread.
extern "C" void (*GC_finalizer_notifier)(void);
#endif

bool StartManagedTestRuntime()
{
    MemoryManager::StaticInitialize();
    FileSystem::Start();
    for (void (*registration)() : PendingRegistrations())
        ModuleManager::Get().AddFunction(ModuleManager::kRegisterICallsList, registration);
    InstallManagedTestInternalCalls();
    const std::vector<std::string> paths = {ManagedFixtureManagedFolder()};
    {
        ConsoleCapture capture;
        gStartedRuntime = InitializeMonoFromMain(paths, ManagedFixtureConfigFolder(), 0, nullptr);
        gStartupLines = capture.Lines();
    }
    if (!gStartedRuntime)
        return false;
#if ORVEL_THREAD_SANITIZER
    // ThreadSanitizer holds back a signal that reaches a thread outside a
    // blocking call until the thread's next intercepted call returns. The
    // collector's stop signal, sent while it holds its allocation lock, never
    // gets through to a thread that waits for that lock; and one held back so
    // runs its handler late, inside which the collector's resume signal is
    // held back in turn: the sanitizer then leaves the thread with every
    // signal blocked, and the collector's next stop waits for it for ever.
    // Either way a test that allocates while the runtime's finalizer thread
    // runs hangs. Here collections do not wake that thread: the finalizers run
    // where the programs ask for them (CollectGarbageThoroughly, and the
    // thread itself while GC.WaitForPendingFinalizers waits for it).
    GC_finalizer_notifier = nullptr;
#endif
    gEngineImage = Load("OrvelEngine.dll");
    gScriptsImage = Load("ManagedTestScripts.dll");
    if (gEngineImage == nullptr || gScriptsImage == nullptr)
        return false;

    // The engine's classes and the MonoManager over the fixture folder,
    // as the player has them once its global settings are loaded.
    if (TestClassRegistration() != &RegisterProgramAndRuntimeClasses)
    {
        gProgramClasses = TestClassRegistration();
        TestClassRegistration() = &RegisterProgramAndRuntimeClasses;
    }
    EnsureGameObjectModel();
    File::SetCurrentDirectory(ManagedFixtureDataFolder());
    ConsoleCapture capture;
    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(116, 0, kMemBaseObject, kCreateObjectDefault));
    if (manager == nullptr)
        return false;
    gMonoManager = manager;
    manager->SetAssemblyNames(TestAssemblyNames());
    return manager->ReloadAssembly() == MonoManager::kEverythingLoaded;
}

MonoManager* TestEnvironmentMonoManager()
{
    return gMonoManager;
}

std::vector<std::string> TestAssemblyNames()
{
    return {"OrvelEngine.dll", "", "ManagedTestScripts.dll"};
}

bool ManagedRuntimeStarted()
{
    return gStartedRuntime;
}

const std::vector<std::string>& ManagedRuntimeStartupLines()
{
    return gStartupLines;
}

std::string ManagedFixtureDataFolder()
{
    return ORVEL_MANAGED_FIXTURE_DIR;
}

std::string ManagedFixtureManagedFolder()
{
    return ManagedFixtureDataFolder() + "/Managed";
}

std::string ManagedFixtureConfigFolder()
{
    return ManagedFixtureDataFolder() + "/etc";
}

void RegisterManagedTestOwnInternalCalls()
{
    // The start-up put them on the module manager's list, where the player's
    // registration finds the modules' calls.
    const CallbackArray<ModuleManager::ModuleFunction>& list =
        ModuleManager::Get().GetFunctions(ModuleManager::kRegisterICallsList);
    for (uint32_t i = 0; i < list.m_NumRegistered; ++i)
        list.m_Callbacks[i]();
}

ManagedTestInternalCalls::ManagedTestInternalCalls(void (*registration)())
{
    PendingRegistrations().push_back(registration);
}

ConsoleCapture::ConsoleCapture()
{
    gCapture = this;
    SetLogEntryHandler(&CaptureLine);
}

ConsoleCapture::~ConsoleCapture()
{
    SetLogEntryHandler(nullptr);
    gCapture = nullptr;
}

std::string ConsoleCapture::Text() const
{
    std::string text;
    for (const std::string& line : m_Lines)
        text += line;
    return text;
}

MonoClass* TestClass(const char* nameSpace, const char* name)
{
    MonoClass* klass = gScriptsImage != nullptr ? mono_class_from_name(gScriptsImage, nameSpace, name) : nullptr;
    if (klass == nullptr && gEngineImage != nullptr)
        klass = mono_class_from_name(gEngineImage, nameSpace, name);
    return klass;
}

MonoClass* FixtureAssemblyClass(const char* assemblyPath, const char* nameSpace, const char* name)
{
    static std::map<std::string, MonoImage*> images;
    MonoImage*& image = images[assemblyPath];
    if (image == nullptr)
    {
        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), assemblyPath);
        image = assembly != nullptr ? mono_assembly_get_image(assembly) : nullptr;
    }
    return image != nullptr ? mono_class_from_name(image, nameSpace, name) : nullptr;
}

std::string TakeFixtureJournal(MonoClass* journal)
{
    MonoMethod* take = journal != nullptr ? mono_class_get_method_from_name(journal, "Take", 0) : nullptr;
    MonoObject* result = take != nullptr ? mono_runtime_invoke(take, nullptr, nullptr, nullptr) : nullptr;
    if (result == nullptr)
        return "<none>";
    char* text = mono_string_to_utf8(reinterpret_cast<MonoString*>(result));
    std::string copy = text;
    mono_free(text);
    return copy;
}

namespace
{
MonoObject* Invoke(MonoClass* klass, MonoObject* object, const char* method, std::vector<void*>& arguments,
                   MonoObject** exception)
{
    MonoMethod* found = nullptr;
    for (MonoClass* c = klass; c != nullptr && found == nullptr; c = mono_class_get_parent(c))
        found = mono_class_get_method_from_name(c, method, (int)arguments.size());
    if (found == nullptr)
    {
        ADD_FAILURE() << "no method " << method;
        return nullptr;
    }
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(found, object, arguments.empty() ? nullptr : arguments.data(), &thrown);
    if (exception != nullptr)
        *exception = thrown;
    else if (thrown != nullptr)
    {
        // The exception's class and message, then those of its inner exceptions.
        std::string description;
        for (MonoObject* e = thrown; e != nullptr;)
        {
            MonoClass* klass = mono_object_get_class(e);
            description += std::string(" ") + mono_class_get_name(klass);
            MonoClass* base = mono_get_exception_class();
            MonoObject* message = mono_property_get_value(mono_class_get_property_from_name(base, "Message"), e, nullptr, nullptr);
            if (message != nullptr)
            {
                char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(message));
                description += std::string(": ") + utf8;
                mono_free(utf8);
            }
            e = mono_property_get_value(mono_class_get_property_from_name(base, "InnerException"), e, nullptr, nullptr);
        }
        ADD_FAILURE() << method << " threw" << description;
    }
    return result;
}
}

MonoObject* InvokeStatic(const char* nameSpace, const char* className, const char* method,
                         std::vector<void*> arguments, MonoObject** exception)
{
    MonoClass* klass = TestClass(nameSpace, className);
    if (klass == nullptr)
    {
        ADD_FAILURE() << "no class " << className;
        return nullptr;
    }
    return Invoke(klass, nullptr, method, arguments, exception);
}

MonoObject* InvokeClassMethod(const char* nameSpace, const char* className, MonoObject* self, const char* method,
                              std::vector<void*> arguments, MonoObject** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    MonoClass* klass = TestClass(nameSpace, className);
    if (klass == nullptr)
    {
        ADD_FAILURE() << "no class " << className;
        return nullptr;
    }
    return Invoke(klass, self, method, arguments, exception);
}

std::string InvokeStaticString(const char* nameSpace, const char* className, const char* method,
                               std::vector<void*> arguments)
{
    return MonoStringToCpp(reinterpret_cast<MonoString*>(InvokeStatic(nameSpace, className, method, arguments)));
}

MonoObject* InvokeInstance(MonoObject* object, const char* method, std::vector<void*> arguments,
                           MonoObject** exception)
{
    return Invoke(mono_object_get_class(object), object, method, arguments, exception);
}

__attribute__((noinline)) static void ClearStack()
{
    volatile char area[64 * 1024];
    std::memset(const_cast<char*>(area), 0, sizeof(area));
}

void CollectGarbageThoroughly()
{
    ClearStack();
    MonoClass* gc = mono_class_from_name(mono_get_corlib(), "System", "GC");
    MonoMethod* wait = mono_class_get_method_from_name(gc, "WaitForPendingFinalizers", 0);
    for (int i = 0; i < 5; ++i)
    {
        scripting_gc_collect(scripting_gc_maxgeneration());
        // What the collection found is finalized here and now; the runtime's
        // finalizer thread may have taken some already, which the wait covers.
        // No pause between the passes: with one, a wrapper whose handle had
        // turned weak outlived every pass of a test run a second time.
        mono_gc_invoke_finalizers();
        mono_runtime_invoke(wait, nullptr, nullptr, nullptr);
    }
}

std::string ManagedExceptionRaisedBy(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const Scripting::ManagedExceptionRaise& raise)
    {
        const ScriptingGCHandle handle = raise.Release();
        MonoObject* exception = scripting_gchandle_get_target(handle);
        MonoObject* message = InvokeInstance(exception, "get_Message");
        std::string text = std::string(mono_class_get_name(mono_object_get_class(exception))) + ": " +
                           scripting_cpp_string_for(reinterpret_cast<MonoString*>(message));
        scripting_gchandle_free(handle);
        return text;
    }
    return "";
}

std::string ManagedExceptionText(MonoObject* exception)
{
    if (exception == nullptr)
        return "";
    MonoProperty* message = mono_class_get_property_from_name(mono_get_exception_class(), "Message");
    MonoObject* text = mono_property_get_value(message, exception, nullptr, nullptr);
    return std::string(mono_class_get_name(mono_object_get_class(exception))) + ": " +
           (text != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(text)) : "");
}
