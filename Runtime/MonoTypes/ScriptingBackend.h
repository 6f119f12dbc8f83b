#pragma once

// The thin layer through which the engine touches managed code: free
// functions over the runtime's embedding interface. Handles are the runtime's
// own pointers; null means none everywhere.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/MonoTypes/ScriptingMethod.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

typedef struct _MonoReflectionType MonoReflectionType;
struct ScriptingArguments;

// The fixed assembly and namespace names classes are looked up in.
extern const char* const kCorLibAssemblyName;
extern const char* const kEngineAssemblyName;
extern const char* const kEngineNameSpace;
extern const char* const kEngineAudioNameSpace;
extern const char* const kEngineDirectorNameSpace;
extern const char* const kEditorNameSpace;
extern const char* const kEditorInternalNameSpace;

// Classes.
MonoClass* scripting_class_from_name(MonoImage* image, const char* nameSpace, const char* name);
MonoClass* scripting_class_from_fullname(const char* assemblyName, const char* nameSpace, const char* name);
const char* scripting_class_get_name(MonoClass* klass);
const char* scripting_class_get_namespace(MonoClass* klass);
MonoClass* scripting_class_get_parent(MonoClass* klass);
MonoImage* scripting_class_get_image(MonoClass* klass);
MonoType* scripting_class_get_type(MonoClass* klass);
uint32_t scripting_class_get_flags(MonoClass* klass);
int32_t scripting_class_instance_size(MonoClass* klass);
MonoType* scripting_class_enum_basetype(MonoClass* klass);
MonoReflectionType* scripting_class_get_object(MonoClass* klass);
MonoClass* scripting_class_get_declaring_type(MonoClass* klass);
const char* scripting_class_get_assemblyname(MonoClass* klass);
bool scripting_class_is_valuetype(MonoClass* klass);
bool scripting_class_is_enum(MonoClass* klass);
bool scripting_class_is_generic(MonoClass* klass);
bool scripting_class_is_inflated(MonoClass* klass);
bool scripting_class_is_abstract(MonoClass* klass);
bool scripting_class_is_interface(MonoClass* klass);
bool scripting_class_is_subclass_of(MonoClass* klass, MonoClass* parent);
bool scripting_class_has_parent(MonoClass* klass, MonoClass* parent);
bool scripting_class_has_attribute(MonoClass* klass, MonoClass* attributeClass);
void scripting_class_get_methods(MonoClass* klass, std::vector<ScriptingMethodMono>& methods);
void scripting_class_get_fields(MonoClass* klass, std::vector<MonoClassField*>& fields);
MonoClassField* scripting_class_get_field_from_name(MonoClass* klass, const char* name);
ScriptingMethodMono scripting_class_get_method_from_name(MonoClass* klass, const char* name, int paramCount);
ScriptingMethodMono scripting_class_get_method_from_name_filter(MonoClass* klass, const char* name, int paramCount,
                                                                int filter);
MonoClass* scripting_class_from_systemtypeinstance(MonoObject* typeObject);
void scripting_class_set_orvelclassinformation(MonoClass* klass, int classID, bool isSealed);
bool scripting_get_orvelclassinformation_from_systemtypeinstance(MonoObject* typeObject, int& classID, bool& isSealed);
int32_t scripting_class_array_element_size(MonoClass* klass);
int32_t scripting_array_element_size(MonoClass* arrayClass);
MonoImage* scripting_get_corlib();
/// A class of the engine assembly by name (namespace OrvelEngine unless given);
/// null when absent.
MonoClass* GetBuiltinScriptingClass(const char* name, bool optional);
MonoClass* GetBuiltinScriptingClass(const char* name, const char* nameSpace, bool optional);

// Methods.
ScriptingMethodMono scripting_produce_method_from_backend(MonoMethod* method);
bool scripting_method_is_instance(const ScriptingMethodMono& method);
const char* scripting_method_get_name(const ScriptingMethodMono& method);
MonoClass* scripting_method_get_class(const ScriptingMethodMono& method);
int scripting_method_get_argument_count(const ScriptingMethodMono& method);
MonoType* scripting_method_get_returntype(const ScriptingMethodMono& method);
MonoType* scripting_method_get_nth_argumenttype(const ScriptingMethodMono& method, int n);
bool scripting_method_has_attribute(const ScriptingMethodMono& method, MonoClass* attributeClass);
MonoObject* scripting_method_invoke(const ScriptingMethodMono& method, MonoObject* object, void** arguments,
                                   MonoObject** exception);
ScriptingMethodMono scripting_object_get_virtual_method(MonoObject* object, const ScriptingMethodMono& method);
/// A direct native entry into an instance method of a class (not a value type)
/// that takes no argument and returns nothing: the call runs the method itself,
/// like scripting_method_invoke, and hands back what it threw instead of
/// unwinding. It skips the invoke's per-call look-up of its wrapper, so callers
/// keep it per method (the script caches do). Null for any other method, or
/// when the runtime cannot make one; the calling thread must be attached.
ScriptingVoidMethodThunk scripting_method_get_void_thunk(const ScriptingMethodMono& method);
/// scripting_method_get_void_thunk for a static method without arguments or result.
ScriptingStaticVoidMethodThunk scripting_method_get_static_void_thunk(const ScriptingMethodMono& method);
/// scripting_method_get_void_thunk for a static method of one int (System.Int32) argument without result.
ScriptingStaticVoidIntMethodThunk scripting_method_get_static_void_int_thunk(const ScriptingMethodMono& method);
MonoMethod* mono_orvel_find_method(const char* assemblyName, const char* nameSpace, const char* className,
                                   const char* methodName);
/// A static method of a class of the image by name; null when absent.
MonoMethod* FindStaticMonoMethod(MonoImage* image, const char* nameSpace, const char* className,
                                 const char* methodName);
void* ResolveMonoMethodPointer(MonoDomain* domain, MonoMethod* method);

// Objects, values and handles.
MonoObject* scripting_object_new(MonoClass* klass);
void scripting_object_init(MonoObject* object);
void scripting_object_invoke_default_constructor(MonoObject* object, MonoObject** exception);
/// The direct entry (scripting_method_get_void_thunk) of the constructor that
/// scripting_object_invoke_default_constructor runs for the class's objects:
/// the constructor without parameters that the runtime's look-up by name and
/// parameter count finds, the look-up the invocation makes. Null when the
/// class has none or when the constructor has no such entry.
ScriptingVoidMethodThunk scripting_class_get_default_constructor_thunk(MonoClass* klass);
MonoClass* scripting_object_get_class(MonoObject* object);
uint32_t scripting_object_get_size(MonoObject* object);
void* scripting_object_unbox(MonoObject* object);
MonoObject* scripting_value_box(MonoClass* klass, void* data);
MonoArray* scripting_cast_object_to_array(MonoObject* object);
int scripting_gc_maxgeneration();
void scripting_gc_collect(int generation);
int64_t scripting_gc_get_used_size();
int64_t scripting_gc_get_heap_size();
bool MonoSetObjectField(MonoObject* object, const char* fieldName, void* value);
bool MonoObjectToBool(MonoObject* object);
int MonoObjectToInt(MonoObject* object);

// Arrays.
MonoArray* scripting_array_new(MonoClass* elementClass, int elementSize, uint32_t count);
MonoArray* scripting_array_new_2d(MonoClass* elementClass, int elementSize, uint32_t size0, uint32_t size1);
MonoArray* scripting_array_new_3d(MonoClass* elementClass, int elementSize, uint32_t size0, uint32_t size1,
                                  uint32_t size2);
MonoClass* scripting_array_class_get(MonoClass* elementClass, uint32_t rank);
inline void* scripting_array_element_ptr(MonoArray* array, intptr_t index, int elementSize)
{
    return reinterpret_cast<char*>(array) + 32 + index * elementSize;
}
inline int64_t scripting_array_length(MonoArray* array)
{
    return (int32_t)*reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(array) + 24);
}
int64_t scripting_array_length_safe(MonoArray* array);
uint32_t mono_array_length_safe_wrapper(MonoArray* array);

namespace Scripting
{
MonoObject** GetScriptingArrayObjectElementImpl(MonoArray* array, int index);
MonoString** GetScriptingArrayStringElementImpl(MonoArray* array, int index);
MonoObject** GetScriptingArrayObjectStartImpl(MonoArray* array);
MonoString** GetScriptingArrayStringStartImpl(MonoArray* array);
MonoObject* GetScriptingArrayObjectElementNoRefImpl(MonoArray* array, int index);
MonoString* GetScriptingArrayStringElementNoRefImpl(MonoArray* array, int index);
MonoReflectionType* GetScriptingArrayTypeElementNoRefImpl(MonoArray* array, int index);
void SetScriptingArrayObjectElementImpl(MonoArray* array, int index, MonoObject* value);
void SetScriptingArrayStringElementImpl(MonoArray* array, int index, MonoString* value);
void SetScriptingArrayTypeElementImpl(MonoArray* array, int index, MonoReflectionType* value);

/// The core library's List<T>.
bool IsSystemCollectionsGenericList(MonoClass* klass);
/// The backing array field of a List<T> class; null for any other class.
MonoClassField* BackingArrayFieldForListOfT(MonoClass* klass);
std::string ErrorMessageForUnsupportedEnumField(MonoClassField* field);
bool IsFieldFlagsPublic(int flags);

/// Runs the default constructor; an exception it throws is logged.
void RuntimeObjectInitLogException(MonoObject* object);
}

// Fields and types.
const char* scripting_field_get_name(MonoClassField* field);
MonoType* scripting_field_get_type(MonoClassField* field);
uint32_t scripting_field_get_flags(MonoClassField* field);
MonoClass* scripting_field_get_parent(MonoClassField* field);
int scripting_field_get_offset(MonoClassField* field);
bool scripting_field_has_attribute(MonoClass* klass, MonoClassField* field, MonoClass* attributeClass);
MonoClass* FieldTypeOf(MonoClassField* field);
bool IsMonoFieldPrivate(int flags);
bool IsMonoFieldProtected(int flags);
bool IsMonoFieldPublic(int flags);
bool IsMonoFieldPrivate(MonoClassField* field);
bool IsMonoFieldProtected(MonoClassField* field);
bool IsMonoFieldPublic(MonoClassField* field);
int scripting_type_get_type(MonoType* type);
char* scripting_type_get_name(MonoType* type);
MonoClass* scripting_class_from_type(MonoType* type);
MonoClass* scripting_type_get_class_or_element_class(MonoType* type);

// Domains, threads, debugger, liveness and internal calls.
MonoDomain* scripting_domain_get();
MonoThread* scripting_thread_current();
MonoThread* scripting_thread_attach(MonoDomain* domain);
void scripting_thread_detach(MonoThread* thread);
bool scripting_is_debugger_attached();
struct MonoLivenessState;
MonoLivenessState* scripting_liveness_calculation_begin(MonoClass* filter, int maxCount,
                                                        void (*registerCallback)(void** objects, int count, void* user),
                                                        void* userData, void (*onWorldStopped)(),
                                                        void (*onWorldStarted)());
void scripting_liveness_calculation_end(MonoLivenessState* state);
void scripting_liveness_calculation_from_root(MonoObject* root, MonoLivenessState* state);
void scripting_liveness_calculation_from_statics(MonoLivenessState* state);
void scripting_add_internal_call(const char* name, const void* function);
uint32_t MonoDomainGetUniqueId();
void MonoDomainIncrementUniqueId();

/// True for a drive-letter path: at least two characters, the second ':'.
bool IsAbsoluteFilePathSafe(const char* path);
bool IsAbsoluteFilePathSafe(const std::string& path);

/// Observes every internal-call registration (name, function) after it is
/// made; null stops observing. For tests and diagnostics.
typedef void (*InternalCallObserver)(const char* name, const void* function);
void SetInternalCallObserver(InternalCallObserver observer);
