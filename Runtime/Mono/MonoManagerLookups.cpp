/*
 * Answers lookups of managed classes, methods and assembly images for engine code that doesn't
 * hold the script manager itself. Most lookups fetch the manager anew on each call and give null
 * while there is none, so they can be called before it exists. Image loading instead asks the Mono
 * runtime directly, first among loaded assemblies and then in the Mono path folders.
 * InstallScriptingRuntimeHooks hands these functions out as a table of pointers, which is how
 * callers reach the file-local ones.
 */
#include "Runtime/Mono/MonoManagerLookups.h"

#include <cstring>
#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingRuntimeHooks.h"

namespace
{
struct ImageSearch
{
    std::string name;
    MonoImage* found;
};

// Strips one trailing ".dll", matched case-sensitively: "Game.dll" (8 characters) becomes "Game",
// while a bare ".dll" stays whole because the size must exceed 4. Null becomes an empty string.
std::string WithoutDllExtension(const char* name)
{
    std::string result = name != nullptr ? name : "";
    if (result.size() > 4 && result.compare(result.size() - 4, 4, ".dll") == 0)
        result.resize(result.size() - 4);
    return result;
}

void MatchImage(void* assembly, void* user)
{
    ImageSearch& search = *static_cast<ImageSearch*>(user);
    // mono_assembly_foreach can't be stopped early, so later calls return here and the first match
    // is kept.
    if (search.found != nullptr)
        return;
    MonoImage* image = mono_assembly_get_image(static_cast<MonoAssembly*>(assembly));
    const char* name = image != nullptr ? mono_image_get_name(image) : nullptr;
    if (name != nullptr && search.name == name)
        search.found = image;
}

MonoImage* FindLoadedImage(const char* assemblyName)
{
    // Without a root domain the runtime isn't up, so there are no assemblies to walk.
    if (mono_get_root_domain() == nullptr)
        return nullptr;
    ImageSearch search = {WithoutDllExtension(assemblyName), nullptr};
    mono_assembly_foreach(&MatchImage, &search);
    return search.found;
}
}

MonoClass* GetMonoClassWithAssemblyName(const char* assemblyName, const char* nameSpace, const char* name)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || assemblyName == nullptr || nameSpace == nullptr || name == nullptr)
        return nullptr;
    // The manager takes class, namespace, assembly: the reverse of this function's order. All are
    // strings, so a mix-up would still compile.
    return manager->GetMonoClassWithAssemblyName(name, nameSpace, assemblyName);
}

MonoImage* GetEngineImage()
{
    MonoManager* manager = GetMonoManagerPtr();
    // Index 0 of the manager's assembly list is the engine assembly.
    return manager != nullptr ? manager->GetImage(0) : nullptr;
}

// A manager alone isn't enough: this stays false until its engine image is loaded. The two getters
// below check it before they touch the core class table.
bool ScriptingManagerExists()
{
    return GetEngineImage() != nullptr;
}

MonoMethod* GetExtractStringFromExceptionMethod()
{
    if (!ScriptingManagerExists())
        return nullptr;
    return GetCoreScriptingClasses().stackTraceUtility_ExtractStringFromExceptionInternal.method;
}

MonoMethod* GetPostprocessStacktraceMethod()
{
    if (!ScriptingManagerExists())
        return nullptr;
    return GetCoreScriptingClasses().stackTraceUtility_PostprocessStacktrace.method;
}

MonoImage* LoadAssemblyImageFromMonoPaths(const char* assemblyName)
{
    // An image already loaded wins over the folders, whatever their order.
    if (MonoImage* loaded = FindLoadedImage(assemblyName))
        return loaded;
    const std::vector<std::string>* paths = MonoPathContainer::GetMonoPaths();
    if (paths == nullptr || mono_domain_get() == nullptr)
        return nullptr;
    for (const std::string& folder : *paths)
    {
        // The name is used as given here, so the extension must be part of it: "Game" matches a
        // loaded image but opens no "Game.dll".
        const std::string path = folder + "/" + assemblyName;
        // The first folder whose file opens decides; a failed open moves on to the next.
        if (MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), path.c_str()))
            return mono_assembly_get_image(assembly);
    }
    return nullptr;
}

namespace
{
MonoClass* BuiltinClassOfManager(const char* name, const char* nameSpace, bool optional)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->GetBuiltinMonoClass(name, nameSpace, optional) : nullptr;
}

MonoMethod* StaticMethodOfManagerByClassName(const char* className, const char* methodName)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->FindStaticMonoMethod(className, methodName) : nullptr;
}

MonoMethod* StaticMethodOfManager(const char* nameSpace, const char* className, const char* methodName)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->FindStaticMonoMethod(nameSpace, className, methodName) : nullptr;
}
}

void InstallScriptingRuntimeHooks()
{
    ScriptingRuntimeHooks hooks;
    hooks.classWithAssemblyName = &GetMonoClassWithAssemblyName;
    hooks.engineImage = &GetEngineImage;
    hooks.builtinClass = &BuiltinClassOfManager;
    hooks.staticMethodByClassName = &StaticMethodOfManagerByClassName;
    hooks.staticMethod = &StaticMethodOfManager;
    hooks.assemblyImageFromMonoPaths = &LoadAssemblyImageFromMonoPaths;
    hooks.wrapperForObject = &Scripting::ScriptingWrapperFor;
    hooks.logException = &Scripting::LogException;
    SetScriptingRuntimeHooks(hooks);
}
