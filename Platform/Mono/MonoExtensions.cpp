/*
 * Rebuilds runtime calls on top of Mono's public embedding API. Class and method questions are
 * answered from metadata flags or by reading a bool property of the reflection object, and
 * collections go through methods of System.GC. Two pieces of state live here: a mutex-guarded
 * table of one pointer per class, and the List<T> field offsets, which hold defaults until
 * MonoReadListLayout replaces them. Some accessors read object memory at fixed offsets and so
 * depend on the runtime's 64-bit object layout.
 */
#include "Platform/Mono/MonoExtensions.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/reflection.h>
#include <mono/metadata/threads.h>
#include <mono/metadata/mono-gc.h>
#include <mono/jit/jit.h>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
const uint32_t kTypeAttributeInterface = 0x20;
const uint32_t kTypeAttributeAbstract = 0x80;

void LogError(const std::string& message)
{
    // The file and line passed on are those of this helper, so the message itself has to say what
    // failed.
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
}

// Reads a bool property of a reflection object (System.Type, MethodInfo).
bool ReflectionBool(MonoObject* object, const char* property)
{
    // Null answers false, so the generic tests below can hand over a null reflection object
    // unchecked.
    if (object == nullptr)
        return false;
    MonoClass* klass = mono_object_get_class(object);
    MonoProperty* found = nullptr;
    // The object's real class is a runtime subclass of System.Type or MethodInfo, so the search
    // climbs towards the base class that declares the property and stops at the first hit.
    for (MonoClass* c = klass; c != nullptr && found == nullptr; c = mono_class_get_parent(c))
        found = mono_class_get_property_from_name(c, property);
    if (found == nullptr)
        return false;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_property_get_value(found, object, nullptr, &exception);
    if (exception != nullptr || result == nullptr)
        return false;
    // The getter's bool comes back boxed; unboxing gives the address of the raw value.
    return *static_cast<const bool*>(mono_object_unbox(result));
}
}

extern "C" {
bool mono_orvel_class_is_abstract(MonoClass* klass)
{
    // Metadata also marks interfaces and C# static classes as abstract, so both pass this test.
    return klass != nullptr && (mono_class_get_flags(klass) & kTypeAttributeAbstract) != 0;
}

bool mono_orvel_class_is_interface(MonoClass* klass)
{
    return klass != nullptr && (mono_class_get_flags(klass) & kTypeAttributeInterface) != 0;
}

MonoReflectionType* mono_class_get_object(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    MonoType* type = mono_class_get_type(klass);
    if (type == nullptr)
        return nullptr;
    return mono_type_get_object(mono_domain_get(), type);
}

bool mono_class_is_generic(MonoClass* klass)
{
    return ReflectionBool(reinterpret_cast<MonoObject*>(mono_class_get_object(klass)), "IsGenericTypeDefinition");
}

bool mono_class_is_inflated(MonoClass* klass)
{
    MonoObject* type = reinterpret_cast<MonoObject*>(mono_class_get_object(klass));
    // List`1 and List<int> are both generic types, but List`1 is also the definition and drops
    // out; List<int> gives true and not false, so it passes.
    return ReflectionBool(type, "IsGenericType") && !ReflectionBool(type, "IsGenericTypeDefinition");
}

bool mono_orvel_method_is_open_generic(MonoMethod* method)
{
    if (method == nullptr)
        return false;
    MonoReflectionMethod* info = mono_method_get_object(mono_domain_get(), method, nullptr);
    // The open parameters must be the method's own: List<T>.Add answers false because T belongs to
    // the type.
    return ReflectionBool(reinterpret_cast<MonoObject*>(info), "IsGenericMethodDefinition");
}

MonoMethod* mono_reflection_method_get_method(MonoObject* methodInfo)
{
    if (methodInfo == nullptr)
        return nullptr;
    // The method pointer is the first field after the 16-byte object header. The class is not
    // checked, so the argument must really be a runtime method info.
    return *reinterpret_cast<MonoMethod**>(reinterpret_cast<char*>(methodInfo) + 16);
}

void mono_runtime_object_init_exception(MonoObject* object, MonoObject** exception)
{
    // Cleared first, so that each early return below leaves the caller with no exception.
    if (exception != nullptr)
        *exception = nullptr;
    if (object == nullptr)
        return;
    // Every runtime call aborts on a thread the runtime does not know, so
    // the test comes before the constructor is looked up.
    if (!mono_orvel_thread_is_attached())
    {
        LogError("Thread is not attached to scripting runtime");
        return;
    }
    MonoClass* klass = mono_object_get_class(object);
    void* iterator = nullptr;
    MonoMethod* constructor = nullptr;
    // Walks the methods the class itself declares. A static constructor is named ".cctor" and so
    // does not match.
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        if (std::string(mono_method_get_name(method)) != ".ctor")
            continue;
        MonoMethodSignature* signature = mono_method_signature(method);
        if (signature == nullptr)
        {
            LogError(std::string("Error looking up signature for method ") + mono_class_get_name(klass) + "." +
                     mono_method_get_name(method));
            // One unreadable overload does not end the search; a parameterless constructor
            // declared after it is still found.
            continue;
        }
        if (mono_signature_get_param_count(signature) == 0)
        {
            constructor = method;
            break;
        }
    }
    if (constructor == nullptr)
        return;
    mono_runtime_invoke(constructor, object, nullptr, exception);
}

MonoException* mono_orvel_signature_load_exception(MonoMethod* method)
{
    std::string name = "<unknown>";
    if (method != nullptr)
    {
        MonoClass* klass = mono_method_get_class(method);
        name = std::string(klass != nullptr ? mono_class_get_name(klass) : "") + "." + mono_method_get_name(method);
    }
    // The exception is created and returned, not raised; raising it is left to the caller.
    return mono_exception_from_name_msg(mono_get_corlib(), "System", "TypeLoadException",
                                        ("Could not load the signature of method " + name).c_str());
}

MonoArray* mono_array_new_2d(MonoDomain* domain, MonoClass* elementClass, uintptr_t size0, uintptr_t size1)
{
    // Lengths are cut to their low 32 bits. The null passed below for the lower bounds makes each
    // dimension start at 0.
    uintptr_t lengths[2] = {(uint32_t)size0, (uint32_t)size1};
    return mono_array_new_full(domain, mono_array_class_get(elementClass, 2), lengths, nullptr);
}

MonoArray* mono_array_new_3d(MonoDomain* domain, MonoClass* elementClass, uintptr_t size0, uintptr_t size1,
                             uintptr_t size2)
{
    uintptr_t lengths[3] = {(uint32_t)size0, (uint32_t)size1, (uint32_t)size2};
    return mono_array_new_full(domain, mono_array_class_get(elementClass, 3), lengths, nullptr);
}

uint32_t mono_array_length_safe(MonoArray* array)
{
    if (array == nullptr)
        return 0;
    // The length follows the 16-byte header and the 8-byte bounds pointer. It counts the elements
    // of all dimensions together, so a 3 by 4 array gives 12.
    return *reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(array) + 24);
}
}

namespace
{
std::mutex& UserDataMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unordered_map<MonoClass*, void*>& UserDataTable()
{
    // Built on first use, so it is ready even for callers that run during static initialisation.
    // Touch it only with UserDataMutex held.
    static std::unordered_map<MonoClass*, void*> table;
    return table;
}

// The item array reference follows the 16-byte header and takes 8 bytes, then come two 4-byte
// integers: 16, 24, 28.
MonoListLayout gListLayout = {16, 24, 28};
}

extern "C" {
void* mono_class_get_userdata(MonoClass* klass)
{
    std::lock_guard<std::mutex> lock(UserDataMutex());
    // Uses find rather than the index operator, so asking about an unknown class adds no entry.
    auto found = UserDataTable().find(klass);
    return found != UserDataTable().end() ? found->second : nullptr;
}

void mono_class_set_userdata(MonoClass* klass, void* data)
{
    if (klass == nullptr)
        return;
    std::lock_guard<std::mutex> lock(UserDataMutex());
    // Replaces an earlier value without freeing it; the table does not own what it points to.
    UserDataTable()[klass] = data;
}

void mono_set_commandline_arguments(int argc, const char* argv[], const char* /*basedir*/)
{
    mono_runtime_set_main_args(argc, const_cast<char**>(argv));
}

/// System.GC's static method of that name and parameter count, or null.
static MonoMethod* FindCollectorMethod(const char* name, int parameterCount)
{
    MonoClass* gc = mono_class_from_name(mono_get_corlib(), "System", "GC");
    return gc != nullptr ? mono_class_get_method_from_name(gc, name, parameterCount) : nullptr;
}

void mono_orvel_gc_collect(int generation)
{
    static MonoMethod* collect = nullptr;
    // The method is looked up once and kept. A failed lookup leaves null, so the next call tries
    // again.
    if (collect == nullptr)
        collect = FindCollectorMethod("Collect", 1);
    if (collect == nullptr)
        return;
    // The runtime takes value-type arguments by address, hence the pointer to the local copy of
    // generation.
    void* arguments[1] = {&generation};
    mono_runtime_invoke(collect, nullptr, arguments, nullptr);
}

void mono_orvel_gc_wait_for_pending_finalizers()
{
    static MonoMethod* wait = nullptr;
    if (wait == nullptr)
        wait = FindCollectorMethod("WaitForPendingFinalizers", 0);
    if (wait == nullptr)
        return;
    // Receives an exception thrown by the managed call; it is dropped and the caller is not told.
    MonoObject* exception = nullptr;
    mono_runtime_invoke(wait, nullptr, nullptr, &exception);
}

bool mono_orvel_thread_is_attached()
{
    return mono_domain_get() != nullptr;
}

void mono_orvel_free(void* memory)
{
    mono_free(memory);
}

void mono_orvel_store_field(MonoObject* object, void* fieldAddress, MonoObject* value)
{
    // The write barrier performs the store itself. fieldAddress must be the address of the field
    // inside object, not its offset.
    mono_gc_wbarrier_set_field(object, fieldAddress, value);
}

void mono_orvel_store_array_element(MonoArray* array, void* elementAddress, MonoObject* value)
{
    mono_gc_wbarrier_set_arrayref(array, elementAddress, value);
}
}

bool MonoReadListLayout()
{
    MonoClass* list = mono_class_from_name(mono_get_corlib(), "System.Collections.Generic", "List`1");
    if (list == nullptr)
        return false;
    MonoClassField* items = mono_class_get_field_from_name(list, "_items");
    MonoClassField* size = mono_class_get_field_from_name(list, "_size");
    MonoClassField* version = mono_class_get_field_from_name(list, "_version");
    // All three fields are checked before one offset is written, so the layout is never half
    // replaced.
    if (items == nullptr || size == nullptr || version == nullptr)
        return false;
    // These offsets count the object header, so they are added to the list's object pointer
    // directly.
    gListLayout.items = (int)mono_field_get_offset(items);
    gListLayout.size = (int)mono_field_get_offset(size);
    gListLayout.version = (int)mono_field_get_offset(version);
    return true;
}

const MonoListLayout& MonoGetListLayout()
{
    return gListLayout;
}
