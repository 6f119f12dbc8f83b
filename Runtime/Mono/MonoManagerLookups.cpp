#include "Runtime/Mono/MonoManagerLookups.h"

#include <cstring>
#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingStackTrace.h"

namespace
{
struct ImageSearch
{
    std::string name;
    MonoImage* found;
};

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
    if (search.found != nullptr)
        return;
    MonoImage* image = mono_assembly_get_image(static_cast<MonoAssembly*>(assembly));
    const char* name = image != nullptr ? mono_image_get_name(image) : nullptr;
    if (name != nullptr && search.name == name)
        search.found = image;
}

MonoImage* FindLoadedImage(const char* assemblyName)
{
    if (mono_get_root_domain() == nullptr)
        return nullptr;
    ImageSearch search = {WithoutDllExtension(assemblyName), nullptr};
    mono_assembly_foreach(&MatchImage, &search);
    return search.found;
}
}

MonoClass* GetMonoClassWithAssemblyName(const char* assemblyName, const char* nameSpace, const char* name)
{
    MonoImage* image = FindLoadedImage(assemblyName);
    return image != nullptr ? mono_class_from_name(image, nameSpace, name) : nullptr;
}

MonoImage* GetEngineImage()
{
    return FindLoadedImage(kEngineAssemblyName);
}

bool ScriptingManagerExists()
{
    return GetEngineImage() != nullptr;
}

MonoMethod* GetStackTraceUtilityMethod(const char* name)
{
    MonoImage* image = GetEngineImage();
    if (image == nullptr)
        return nullptr;
    MonoClass* klass = mono_class_from_name(image, kEngineNameSpace, "StackTraceUtility");
    return klass != nullptr ? mono_class_get_method_from_name(klass, name, -1) : nullptr;
}

MonoImage* LoadAssemblyImageFromMonoPaths(const char* assemblyName)
{
    if (MonoImage* loaded = FindLoadedImage(assemblyName))
        return loaded;
    const std::vector<std::string>* paths = MonoPathContainer::GetMonoPaths();
    if (paths == nullptr || mono_domain_get() == nullptr)
        return nullptr;
    for (const std::string& folder : *paths)
    {
        const std::string path = folder + "/" + assemblyName;
        if (MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), path.c_str()))
            return mono_assembly_get_image(assembly);
    }
    return nullptr;
}

MonoMethod* FindStaticMonoMethod(MonoImage* image, const char* nameSpace, const char* className,
                                 const char* methodName)
{
    MonoClass* klass = image != nullptr ? mono_class_from_name(image, nameSpace, className) : nullptr;
    if (klass == nullptr)
        return nullptr;
    ScriptingMethodMono method = scripting_class_get_method_from_name_filter(
        klass, methodName, -1, ScriptingMethodFiltering::kStaticMethodsOnly);
    return method.method;
}

namespace Scripting
{
void LogException(MonoException* exception, int instanceID, const std::string& prefix)
{
    if (exception == nullptr)
        return;
    StackTraceInfo info;
    scripting_stack_trace_info_for(reinterpret_cast<MonoObject*>(exception), info);
    if (info.condition.empty())
    {
        MonoClass* klass = mono_object_get_class(reinterpret_cast<MonoObject*>(exception));
        info.condition = std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass);
    }
    const std::string message = prefix + info.condition;
    // Mode 0x20100: an exception, reported with its file and line.
    DebugStringToFilePostprocessedStacktrace(message.c_str(), info.stackTrace.c_str(),
                                             info.strippedStackTrace.c_str(), 0, info.file.c_str(), info.line,
                                             0x20100, instanceID, 0, nullptr);
}
}
