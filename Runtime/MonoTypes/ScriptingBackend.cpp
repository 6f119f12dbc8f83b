/*
 * Puts the engine's scripting interface on top of the Mono embedding API, so callers work with
 * classes, methods, fields, objects and arrays without calling Mono themselves. Many functions
 * forward a single call; the others add null handling, filtering, logging or a check before a
 * cast. Methods travel as ScriptingMethodMono, built by scripting_produce_method_from_backend,
 * which reads the signature once to learn whether the method takes an instance. Searches, thunks
 * and invocation all work on that pair. The state kept here is a domain counter and an optional
 * observer of internal-call registrations, both plain variables without locking.
 */
#include "Runtime/MonoTypes/ScriptingBackend.h"

#include <cstring>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>
#include <mono/metadata/threads.h>

#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/MonoTypes/ScriptingRuntimeHooks.h"

const char* const kCorLibAssemblyName = "mscorlib.dll";
const char* const kEngineAssemblyName = "OrvelEngine.dll";
const char* const kEngineNameSpace = "OrvelEngine";
const char* const kEngineAudioNameSpace = "OrvelEngine.Audio";
const char* const kEngineDirectorNameSpace = "OrvelEngine.Experimental.Director";
const char* const kEditorNameSpace = "OrvelEditor";
const char* const kEditorInternalNameSpace = "OrvelEditorInternal";

// IsNull looks at the method pointer alone, while comparing with this value by == also needs
// isInstance to be false.
const ScriptingMethodMono ScriptingMethodMono::Null = {nullptr, false};

namespace
{
const int kElementTypeBoolean = 2;
const int kElementTypeInt32 = 8;
uint32_t currentDomainId = 0;
InternalCallObserver gInternalCallObserver = nullptr;

// Gives the element type code of the object's class, which the unboxing helpers compare before
// they read the value. The object must not be null; both callers test that first.
int TypeCodeOfBoxed(MonoObject* object)
{
    return mono_type_get_type(mono_class_get_type(mono_object_get_class(object)));
}

// Takes ownership of attributes and frees them on each path that has any, so callers pass a
// freshly fetched set and must not use it afterwards. A null set means there is nothing to search,
// and a null attributeClass gives false but still frees the set.
bool HasAttribute(MonoCustomAttrInfo* attributes, MonoClass* attributeClass)
{
    if (attributes == nullptr)
        return false;
    const bool has = attributeClass != nullptr && mono_custom_attrs_has_attr(attributes, attributeClass);
    mono_custom_attrs_free(attributes);
    return has;
}
}

// Classes.

MonoClass* scripting_class_from_name(MonoImage* image, const char* nameSpace, const char* name)
{
    return mono_class_from_name(image, nameSpace, name);
}

MonoClass* scripting_class_from_fullname(const char* assemblyName, const char* nameSpace, const char* name)
{
    return ScriptingRuntime::ClassWithAssemblyName(assemblyName, nameSpace, name);
}

const char* scripting_class_get_name(MonoClass* klass) { return mono_class_get_name(klass); }
const char* scripting_class_get_namespace(MonoClass* klass) { return mono_class_get_namespace(klass); }
MonoClass* scripting_class_get_parent(MonoClass* klass) { return mono_class_get_parent(klass); }
MonoImage* scripting_class_get_image(MonoClass* klass) { return mono_class_get_image(klass); }
MonoType* scripting_class_get_type(MonoClass* klass) { return mono_class_get_type(klass); }
uint32_t scripting_class_get_flags(MonoClass* klass) { return mono_class_get_flags(klass); }
int32_t scripting_class_instance_size(MonoClass* klass) { return mono_class_instance_size(klass); }
MonoType* scripting_class_enum_basetype(MonoClass* klass) { return mono_class_enum_basetype(klass); }
MonoReflectionType* scripting_class_get_object(MonoClass* klass) { return mono_class_get_object(klass); }
MonoClass* scripting_class_get_declaring_type(MonoClass* klass) { return mono_class_get_nesting_type(klass); }

const char* scripting_class_get_assemblyname(MonoClass* klass)
{
    return mono_image_get_name(mono_class_get_image(klass));
}

bool scripting_class_is_valuetype(MonoClass* klass) { return mono_class_is_valuetype(klass); }
bool scripting_class_is_enum(MonoClass* klass) { return mono_class_is_enum(klass); }
bool scripting_class_is_generic(MonoClass* klass) { return mono_class_is_generic(klass); }
bool scripting_class_is_inflated(MonoClass* klass) { return mono_class_is_inflated(klass); }
bool scripting_class_is_abstract(MonoClass* klass) { return mono_orvel_class_is_abstract(klass); }
bool scripting_class_is_interface(MonoClass* klass) { return mono_orvel_class_is_interface(klass); }

// The last argument makes interfaces count: a class that implements parent passes here, while
// scripting_class_has_parent, which passes false, looks at the chain of base classes.
bool scripting_class_is_subclass_of(MonoClass* klass, MonoClass* parent)
{
    return mono_class_is_subclass_of(klass, parent, true);
}

bool scripting_class_has_parent(MonoClass* klass, MonoClass* parent)
{
    return mono_class_is_subclass_of(klass, parent, false);
}

bool scripting_class_has_attribute(MonoClass* klass, MonoClass* attributeClass)
{
    return HasAttribute(mono_custom_attrs_from_class(klass), attributeClass);
}

// Appends to methods without clearing it, and covers the methods klass itself declares, not
// inherited ones. A method whose signature can't be loaded is logged by the producing function and
// left out.
void scripting_class_get_methods(MonoClass* klass, std::vector<ScriptingMethodMono>& methods)
{
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        ScriptingMethodMono produced = scripting_produce_method_from_backend(method);
        if (!produced.IsNull())
            methods.push_back(produced);
    }
}

// Appends the fields klass itself declares, static ones included. The iterator must start as null;
// the runtime keeps its position there and returns null at the end.
void scripting_class_get_fields(MonoClass* klass, std::vector<MonoClassField*>& fields)
{
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        fields.push_back(field);
}

MonoClassField* scripting_class_get_field_from_name(MonoClass* klass, const char* name)
{
    return mono_class_get_field_from_name(klass, name);
}

ScriptingMethodMono scripting_class_get_method_from_name(MonoClass* klass, const char* name, int paramCount)
{
    return scripting_class_get_method_from_name_filter(klass, name, paramCount, 0);
}

// Searches klass first and then each base class, and returns the first method that passes all
// tests, so a method in a derived class hides a matching one in its base. A paramCount of -1
// accepts any count; with overloads, the one the runtime lists first wins. The result is Null when
// nothing matches.
ScriptingMethodMono scripting_class_get_method_from_name_filter(MonoClass* klass, const char* name, int paramCount,
                                                                int filter)
{
    using namespace ScriptingMethodFiltering;
    if (name == nullptr)
        return ScriptingMethodMono::Null;
    // kDontSearchBaseClasses is left out of this mask because it limits the walk over classes, not
    // the choice of a method; it is tested after a class's methods have been tried.
    const bool signatureFilter = (filter & (kInstanceMethodsOnly | kStaticMethodsOnly | kMethodsWithoutArguments)) != 0;
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(current, &iterator))
        {
            const char* methodName = mono_method_get_name(method);
            // Comparing the first characters rejects most names without a call to strcmp. It also
            // holds for an empty name, whose first character is the terminator.
            if (methodName[0] != name[0] || std::strcmp(methodName, name) != 0)
                continue;
            MonoMethodSignature* signature = mono_method_signature(method);
            // A method with an unloadable signature is passed over without a log entry, and the
            // search goes on with the next one.
            if (signature == nullptr)
                continue;
            const int count = (int)mono_signature_get_param_count(signature);
            if (paramCount != -1 && count != paramCount)
                continue;
            // An open generic method has unbound type parameters and can't be invoked, so it must
            // not hide a usable method of the same name.
            if (mono_orvel_method_is_open_generic(method))
                continue;
            if (signatureFilter)
            {
                // The bits add up: kInstanceMethodsOnly with kMethodsWithoutArguments (1 + 4 = 5)
                // accepts just instance methods that take nothing. Setting both the instance and
                // the static bit rejects every method.
                const bool instance = mono_signature_is_instance(signature);
                if ((filter & kStaticMethodsOnly) && instance)
                    continue;
                if ((filter & kInstanceMethodsOnly) && !instance)
                    continue;
                if ((filter & kMethodsWithoutArguments) && count > 0)
                    continue;
            }
            return scripting_produce_method_from_backend(method);
        }
        // Tested after the loop over the methods, so klass itself is searched in full before the
        // walk stops.
        if (filter & kDontSearchBaseClasses)
            break;
    }
    return ScriptingMethodMono::Null;
}

// Goes from a managed System.Type object to the class it describes. Null comes back for a null
// object or when the runtime has no type for it.
MonoClass* scripting_class_from_systemtypeinstance(MonoObject* typeObject)
{
    if (typeObject == nullptr)
        return nullptr;
    MonoType* type = mono_reflection_type_get_type(reinterpret_cast<MonoReflectionType*>(typeObject));
    return type != nullptr ? mono_class_from_mono_type(type) : nullptr;
}

void scripting_class_set_orvelclassinformation(MonoClass* klass, int classID, bool isSealed)
{
    // Packs the facts into the class's user data pointer: bit 0 marks the value as set, bit 1 is
    // the sealed flag, and the ID sits above them. ID 114, sealed, gives 114 * 4 + 2 + 1 = 459.
    // The mark keeps ID 0, not sealed (value 1), apart from a class that was never given
    // information.
    const uintptr_t value = (uintptr_t)classID * 4 + (isSealed ? 2 : 0) + 1;
    mono_class_set_userdata(klass, reinterpret_cast<void*>(value));
}

// Undoes the packing of scripting_class_set_orvelclassinformation. When it returns false, classID
// and isSealed are left as the caller had them, so the result must be checked before they are
// used.
bool scripting_get_orvelclassinformation_from_systemtypeinstance(MonoObject* typeObject, int& classID, bool& isSealed)
{
    MonoClass* klass = scripting_class_from_systemtypeinstance(typeObject);
    if (klass == nullptr)
        return false;
    const uintptr_t value = reinterpret_cast<uintptr_t>(mono_class_get_userdata(klass));
    // Without the mark in bit 0 nothing was stored for this class. For 459 the mark is set, 459 >>
    // 2 gives 114, and bit 1 says sealed.
    if ((value & 1) == 0)
        return false;
    classID = (int)(value >> 2);
    isSealed = (value & 2) != 0;
    return true;
}

int32_t scripting_class_array_element_size(MonoClass* klass) { return mono_class_array_element_size(klass); }
int32_t scripting_array_element_size(MonoClass* arrayClass) { return mono_array_element_size(arrayClass); }
MonoImage* scripting_get_corlib() { return mono_get_corlib(); }

MonoClass* GetBuiltinScriptingClass(const char* name, bool optional)
{
    return GetBuiltinScriptingClass(name, kEngineNameSpace, optional);
}

MonoClass* GetBuiltinScriptingClass(const char* name, const char* nameSpace, bool optional)
{
    return ScriptingRuntime::BuiltinClass(name, nameSpace, optional);
}

// Methods.

ScriptingMethodMono scripting_produce_method_from_backend(MonoMethod* method)
{
    if (method == nullptr)
        return ScriptingMethodMono::Null;
    MonoMethodSignature* signature = mono_method_signature(method);
    // A signature may fail to load, for instance when a type it names can't be resolved. The
    // runtime's exception is logged here, and callers see Null as if there were no method.
    if (signature == nullptr)
    {
        ScriptingRuntime::LogException(mono_orvel_signature_load_exception(method), 0, "");
        return ScriptingMethodMono::Null;
    }
    ScriptingMethodMono result = {method, mono_signature_is_instance(signature) != 0};
    return result;
}

bool scripting_method_is_instance(const ScriptingMethodMono& method) { return method.isInstance; }
const char* scripting_method_get_name(const ScriptingMethodMono& method) { return mono_method_get_name(method.method); }
MonoClass* scripting_method_get_class(const ScriptingMethodMono& method) { return mono_method_get_class(method.method); }

// The implicit this is not counted. An unloadable signature also gives 0, so 0 alone does not
// prove that the method can be called without arguments.
int scripting_method_get_argument_count(const ScriptingMethodMono& method)
{
    MonoMethodSignature* signature = mono_method_signature(method.method);
    return signature != nullptr ? (int)mono_signature_get_param_count(signature) : 0;
}

MonoType* scripting_method_get_returntype(const ScriptingMethodMono& method)
{
    MonoMethodSignature* signature = mono_method_signature(method.method);
    return signature != nullptr ? mono_signature_get_return_type(signature) : nullptr;
}

// Counts from 0 and leaves out the implicit this. An index past the last parameter gives null.
MonoType* scripting_method_get_nth_argumenttype(const ScriptingMethodMono& method, int n)
{
    if (n < 0 || method.method == nullptr)
        return nullptr;
    MonoMethodSignature* signature = mono_method_signature(method.method);
    if (signature == nullptr)
        return nullptr;
    void* iterator = nullptr;
    MonoType* type = nullptr;
    // The runtime offers parameters through an iterator alone, so reaching index 2 takes three
    // steps from the start.
    for (int i = 0; i <= n; ++i)
    {
        type = mono_signature_get_params(signature, &iterator);
        if (type == nullptr)
            return nullptr;
    }
    return type;
}

bool scripting_method_has_attribute(const ScriptingMethodMono& method, MonoClass* attributeClass)
{
    return HasAttribute(mono_custom_attrs_from_method(method.method), attributeClass);
}

// Invokes exactly the given method, without looking for an override;
// scripting_object_get_virtual_method finds that beforehand. For a method of a value type, object
// must point to the unboxed data. A managed exception is handed back through exception when that
// pointer is given, so callers must look at it before they use the result.
MonoObject* scripting_method_invoke(const ScriptingMethodMono& method, MonoObject* object, void** arguments,
                                   MonoObject** exception)
{
    return mono_runtime_invoke(method.method, object, arguments, exception);
}

namespace
{
// The unmanaged thunk of a method without result and without arguments (or
// with one int, intArgument), of a reference type's instance or of any type's
// static method; null for any other.
void* VoidMethodThunk(const ScriptingMethodMono& method, bool instance, bool intArgument = false)
{
    // The callers cast the thunk to a fixed function type, so everything that type takes for
    // granted is checked here. A method of another shape, called through it, would read wrong
    // arguments.
    if (method.method == nullptr || method.isInstance != instance)
        return nullptr;
    MonoClass* klass = mono_method_get_class(method.method);
    MonoMethodSignature* signature = mono_method_signature(method.method);
    // Instance methods of value types are refused because the thunk's callers pass an object
    // reference. The parameter count must match exactly, and an open generic method has no code to
    // point to.
    if (klass == nullptr || (instance && mono_class_is_valuetype(klass)) || signature == nullptr ||
        mono_signature_get_param_count(signature) != (intArgument ? 1u : 0u) ||
        mono_orvel_method_is_open_generic(method.method))
        return nullptr;
    if (intArgument)
    {
        void* iterator = nullptr;
        MonoType* parameter = mono_signature_get_params(signature, &iterator);
        // The type code is the same for an int and a ref int, so the by-reference test is needed
        // to refuse a parameter that expects an address.
        if (parameter == nullptr || mono_type_is_byref(parameter) || mono_type_get_type(parameter) != MONO_TYPE_I4)
            return nullptr;
    }
    MonoType* result = mono_signature_get_return_type(signature);
    // A method that returns a value is refused too, since the function types used by the callers
    // have no place for a result.
    if (result == nullptr || mono_type_get_type(result) != MONO_TYPE_VOID)
        return nullptr;
    return mono_method_get_unmanaged_thunk(method.method);
}
}

// Null means the method does not fit, and the caller has to go through scripting_method_invoke
// instead. The same holds for the two static variants below.
ScriptingVoidMethodThunk scripting_method_get_void_thunk(const ScriptingMethodMono& method)
{
    return reinterpret_cast<ScriptingVoidMethodThunk>(VoidMethodThunk(method, true));
}

ScriptingStaticVoidMethodThunk scripting_method_get_static_void_thunk(const ScriptingMethodMono& method)
{
    return reinterpret_cast<ScriptingStaticVoidMethodThunk>(VoidMethodThunk(method, false));
}

ScriptingStaticVoidIntMethodThunk scripting_method_get_static_void_int_thunk(const ScriptingMethodMono& method)
{
    return reinterpret_cast<ScriptingStaticVoidIntMethodThunk>(VoidMethodThunk(method, false, true));
}

// Finds the override that object's class supplies for method, or method itself when nothing
// overrides it. The result is produced anew from the runtime's answer, so its isInstance matches
// the method found.
ScriptingMethodMono scripting_object_get_virtual_method(MonoObject* object, const ScriptingMethodMono& method)
{
    if (object == nullptr || method.method == nullptr)
        return ScriptingMethodMono::Null;
    return scripting_produce_method_from_backend(mono_object_get_virtual_method(object, method.method));
}

MonoMethod* mono_orvel_find_method(const char* assemblyName, const char* nameSpace, const char* className,
                                   const char* methodName)
{
    MonoImage* image = ScriptingRuntime::AssemblyImageFromMonoPaths(assemblyName);
    if (image == nullptr)
        return nullptr;
    return FindStaticMonoMethod(image, nameSpace, className, methodName);
}

// Accepts any parameter count and also looks through base classes, so among static overloads the
// first one found is returned. Failure at any step gives null, since the Null method holds a null
// pointer.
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

void* ResolveMonoMethodPointer(MonoDomain*, MonoMethod*)
{
    return nullptr;
}

// Objects, values and handles.

MonoObject* scripting_object_new(MonoClass* klass) { return mono_object_new(mono_domain_get(), klass); }
// Allocation and construction are separate steps: scripting_object_new gives an instance with
// zeroed fields, and no constructor has run until this or one of the exception-reporting variants
// is called.
void scripting_object_init(MonoObject* object) { mono_runtime_object_init(object); }

void scripting_object_invoke_default_constructor(MonoObject* object, MonoObject** exception)
{
    mono_runtime_object_init_exception(object, exception);
}

ScriptingVoidMethodThunk scripting_class_get_default_constructor_thunk(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    // The runtime's own look-up by name and parameter count: the one the
    // invocation makes, so the entry is that very constructor.
    MonoMethod* method = mono_class_get_method_from_name(klass, ".ctor", 0);
    // Value types often declare no parameterless constructor, and a class may have just
    // constructors with arguments; there is no thunk for either.
    if (method == nullptr)
        return nullptr;
    // Filled in directly, without reading the signature for the flag: a .ctor is an instance
    // method by definition, static constructors being named .cctor. The thunk function still
    // checks the shape and refuses value types.
    ScriptingMethodMono constructor;
    constructor.method = method;
    constructor.isInstance = true;
    return scripting_method_get_void_thunk(constructor);
}

MonoClass* scripting_object_get_class(MonoObject* object) { return mono_object_get_class(object); }
uint32_t scripting_object_get_size(MonoObject* object) { return mono_object_get_size(object); }
void* scripting_object_unbox(MonoObject* object) { return mono_object_unbox(object); }
MonoObject* scripting_value_box(MonoClass* klass, void* data) { return mono_value_box(mono_domain_get(), klass, data); }
// Changes the pointer type without any check, so the caller must already know that the object is
// an array.
MonoArray* scripting_cast_object_to_array(MonoObject* object) { return reinterpret_cast<MonoArray*>(object); }
int scripting_gc_maxgeneration() { return mono_gc_max_generation(); }
void scripting_gc_collect(int generation) { mono_orvel_gc_collect(generation); }
int64_t scripting_gc_get_used_size() { return mono_gc_get_used_size(); }
int64_t scripting_gc_get_heap_size() { return mono_gc_get_heap_size(); }

// What value means depends on the field: for a value type it points to the data to copy, for a
// reference type it is the object reference itself. Returns false, with nothing written, for a
// null object or an unknown field name.
bool MonoSetObjectField(MonoObject* object, const char* fieldName, void* value)
{
    if (object == nullptr)
        return false;
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), fieldName);
    if (field == nullptr)
        return false;
    mono_field_set_value(object, field, value);
    return true;
}

bool MonoObjectToBool(MonoObject* object)
{
    if (object == nullptr || TypeCodeOfBoxed(object) != kElementTypeBoolean)
        return false;
    // The boxed value follows the object header, two pointers or 16 bytes on a 64-bit platform.
    // The type test above keeps other objects from being read as a bool; they give false, as null
    // does.
    return *(reinterpret_cast<const unsigned char*>(object) + 16) != 0;
}

// Returns -1 for null and for anything but a boxed 32-bit int, so a boxed -1 can't be told apart
// from a failure.
int MonoObjectToInt(MonoObject* object)
{
    if (object == nullptr || TypeCodeOfBoxed(object) != kElementTypeInt32)
        return -1;
    return *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(object) + 16);
}

// Arrays.

MonoArray* scripting_array_new(MonoClass* elementClass, int, uint32_t count)
{
    // The unnamed int parameter is ignored; the runtime takes the element size from elementClass.
    // The same goes for the two- and three-dimensional variants.
    return mono_array_new(mono_domain_get(), elementClass, count);
}

MonoArray* scripting_array_new_2d(MonoClass* elementClass, int, uint32_t size0, uint32_t size1)
{
    return mono_array_new_2d(mono_domain_get(), elementClass, size0, size1);
}

MonoArray* scripting_array_new_3d(MonoClass* elementClass, int, uint32_t size0, uint32_t size1, uint32_t size2)
{
    return mono_array_new_3d(mono_domain_get(), elementClass, size0, size1, size2);
}

MonoClass* scripting_array_class_get(MonoClass* elementClass, uint32_t rank)
{
    return mono_array_class_get(elementClass, rank);
}

int64_t scripting_array_length_safe(MonoArray* array)
{
    // Null counts as an empty array, so loops over an optional array need no test of their own.
    return array == nullptr ? 0 : scripting_array_length(array);
}

uint32_t mono_array_length_safe_wrapper(MonoArray* array)
{
    return mono_array_length_safe(array);
}

namespace Scripting
{
MonoObject** GetScriptingArrayObjectElementImpl(MonoArray* array, int index)
{
    // Returns the address of the slot, not its content. The slot width is that of a pointer, which
    // fits arrays of references: with 8-byte pointers, index 3 lies 24 bytes after the first
    // element. Arrays of value types must not be read this way.
    return static_cast<MonoObject**>(scripting_array_element_ptr(array, index, sizeof(void*)));
}

MonoString** GetScriptingArrayStringElementImpl(MonoArray* array, int index)
{
    return static_cast<MonoString**>(scripting_array_element_ptr(array, index, sizeof(void*)));
}

MonoObject** GetScriptingArrayObjectStartImpl(MonoArray* array) { return GetScriptingArrayObjectElementImpl(array, 0); }
MonoString** GetScriptingArrayStringStartImpl(MonoArray* array) { return GetScriptingArrayStringElementImpl(array, 0); }

MonoObject* GetScriptingArrayObjectElementNoRefImpl(MonoArray* array, int index)
{
    // Reads the reference out of the slot, so the caller gets the element itself and can't write
    // to the array through it.
    return *GetScriptingArrayObjectElementImpl(array, index);
}

MonoString* GetScriptingArrayStringElementNoRefImpl(MonoArray* array, int index)
{
    return *GetScriptingArrayStringElementImpl(array, index);
}

MonoReflectionType* GetScriptingArrayTypeElementNoRefImpl(MonoArray* array, int index)
{
    return reinterpret_cast<MonoReflectionType*>(*GetScriptingArrayObjectElementImpl(array, index));
}

void SetScriptingArrayObjectElementImpl(MonoArray* array, int index, MonoObject* value)
{
    // The store goes through the runtime instead of a plain assignment to the slot, because a
    // generational collector has to learn of references written into heap objects. The string and
    // type setters pass through here for the same reason.
    mono_orvel_store_array_element(array, GetScriptingArrayObjectElementImpl(array, index), value);
}

void SetScriptingArrayStringElementImpl(MonoArray* array, int index, MonoString* value)
{
    SetScriptingArrayObjectElementImpl(array, index, reinterpret_cast<MonoObject*>(value));
}

void SetScriptingArrayTypeElementImpl(MonoArray* array, int index, MonoReflectionType* value)
{
    SetScriptingArrayObjectElementImpl(array, index, reinterpret_cast<MonoObject*>(value));
}

bool IsSystemCollectionsGenericList(MonoClass* klass)
{
    // The name carries the number of type parameters, not the arguments, so List<int> and
    // List<string> both match. Requiring the core library's image keeps out a class of the same
    // name from another assembly.
    return klass != nullptr && std::strcmp(mono_class_get_name(klass), "List`1") == 0 &&
           mono_class_get_image(klass) == mono_get_corlib();
}

MonoClassField* BackingArrayFieldForListOfT(MonoClass* klass)
{
    if (!IsSystemCollectionsGenericList(klass))
        return nullptr;
    void* iterator = nullptr;
    // The first field is stepped over and the second is returned as the backing array. This rests
    // on the order in which the core library declares the fields of List, so a library with
    // another order would yield the wrong field here.
    mono_class_get_fields(klass, &iterator);
    return mono_class_get_fields(klass, &iterator);
}

std::string ErrorMessageForUnsupportedEnumField(MonoClassField* field)
{
    char* typeName = mono_type_get_name(mono_field_get_type(field));
    std::string message = Format("Unsupported enum type '%s' used for field '%s' in class '%s'",
                                 typeName != nullptr ? typeName : "", mono_field_get_name(field),
                                 mono_class_get_name(mono_field_get_parent(field)));
    // The type name was allocated by the runtime and is freed after the message holds its own
    // copy. Until then a null name is shown as an empty text.
    mono_orvel_free(typeName);
    return message;
}

bool IsFieldFlagsPublic(int flags)
{
    return IsMonoFieldPublic(flags);
}

// Runs the parameterless constructor and logs an exception it throws instead of passing it on. The
// caller is not told, and the object may then be only partly set up.
void RuntimeObjectInitLogException(MonoObject* object)
{
    if (object == nullptr)
        return;
    MonoObject* exception = nullptr;
    mono_runtime_object_init_exception(object, &exception);
    if (exception != nullptr)
        ScriptingRuntime::LogException(reinterpret_cast<MonoException*>(exception), 0, "");
}
}

// Fields and types.

const char* scripting_field_get_name(MonoClassField* field) { return mono_field_get_name(field); }
MonoType* scripting_field_get_type(MonoClassField* field) { return mono_field_get_type(field); }
uint32_t scripting_field_get_flags(MonoClassField* field) { return mono_field_get_flags(field); }
MonoClass* scripting_field_get_parent(MonoClassField* field) { return mono_field_get_parent(field); }
// The offset counts from the start of the object, header included, so it can be added to an object
// pointer as it is. For unboxed value type data the header size has to be subtracted first.
int scripting_field_get_offset(MonoClassField* field) { return (int)mono_field_get_offset(field); }

bool scripting_field_has_attribute(MonoClass* klass, MonoClassField* field, MonoClass* attributeClass)
{
    return HasAttribute(mono_custom_attrs_from_field(klass, field), attributeClass);
}

MonoClass* FieldTypeOf(MonoClassField* field) { return mono_class_from_mono_type(mono_field_get_type(field)); }
// The low bits of the field flags hold the access level as one number, not as separate bits, so
// they are masked and compared whole. A public static field has flags 0x16, and 0x16 & 15 = 6.
// Protected internal is 5 and matches none of the three tests.
bool IsMonoFieldPrivate(int flags) { return (flags & 15) == 1; }
bool IsMonoFieldProtected(int flags) { return (flags & 15) == 4; }
bool IsMonoFieldPublic(int flags) { return (flags & 15) == 6; }
bool IsMonoFieldPrivate(MonoClassField* field) { return IsMonoFieldPrivate((int)mono_field_get_flags(field)); }
bool IsMonoFieldProtected(MonoClassField* field) { return IsMonoFieldProtected((int)mono_field_get_flags(field)); }
bool IsMonoFieldPublic(MonoClassField* field) { return IsMonoFieldPublic((int)mono_field_get_flags(field)); }
int scripting_type_get_type(MonoType* type) { return mono_type_get_type(type); }
// The runtime allocates the returned text, and the caller must release it with mono_orvel_free, as
// ErrorMessageForUnsupportedEnumField does.
char* scripting_type_get_name(MonoType* type) { return mono_type_get_name(type); }
MonoClass* scripting_class_from_type(MonoType* type) { return mono_class_from_mono_type(type); }
// Reads the class stored inside the type, so it suits types that carry one, such as classes and
// value types. scripting_class_from_type also covers primitive types.
MonoClass* scripting_type_get_class_or_element_class(MonoType* type) { return mono_type_get_class(type); }

// Domains, threads, debugger, liveness and internal calls.

MonoDomain* scripting_domain_get() { return mono_domain_get(); }
MonoThread* scripting_thread_current() { return mono_thread_current(); }
// A native thread must be attached before it touches managed objects or runs managed code; the
// thread returned is what scripting_thread_detach takes.
MonoThread* scripting_thread_attach(MonoDomain* domain) { return mono_thread_attach(domain); }
void scripting_thread_detach(MonoThread* thread) { mono_thread_detach(thread); }
bool scripting_is_debugger_attached() { return mono_is_debugger_attached(); }

// Starts a liveness pass. The state returned is handed to the from_root and from_statics calls,
// which do the walking, and finally to scripting_liveness_calculation_end. Found objects are
// reported through registerCallback, with userData passed along.
MonoLivenessState* scripting_liveness_calculation_begin(MonoClass* filter, int maxCount,
                                                        void (*registerCallback)(void** objects, int count, void* user),
                                                        void* userData, void (*onWorldStopped)(),
                                                        void (*onWorldStarted)())
{
    return mono_orvel_liveness_calculation_begin(filter, maxCount, registerCallback, userData, onWorldStopped,
                                                 onWorldStarted);
}

void scripting_liveness_calculation_end(MonoLivenessState* state) { mono_orvel_liveness_calculation_end(state); }

void scripting_liveness_calculation_from_root(MonoObject* root, MonoLivenessState* state)
{
    mono_orvel_liveness_calculation_from_root(root, state);
}

void scripting_liveness_calculation_from_statics(MonoLivenessState* state)
{
    mono_orvel_liveness_calculation_from_statics(state);
}

void scripting_add_internal_call(const char* name, const void* function)
{
    // Bound as a raw call: the binding runs in the managed state, as the
    // bindings expect (they allocate managed objects and keep raw managed
    // pointers). Through mono_add_internal_call this runtime runs the binding
    // in its blocking state, and a collection that starts in an allocation
    // there aborts the process.
    mono_dangerous_add_raw_internal_call(name, function);
    // The observer is told after the binding is made and sees the same name and function. Bindings
    // made before an observer was set are not reported to it later.
    if (gInternalCallObserver != nullptr)
        gInternalCallObserver(name, function);
}

// There is one observer at a time: a new one replaces the old, and null turns the reports off.
void SetInternalCallObserver(InternalCallObserver observer)
{
    gInternalCallObserver = observer;
}

uint32_t MonoDomainGetUniqueId() { return currentDomainId; }
// Changes the number MonoDomainGetUniqueId returns, so a holder of data tied to a domain can
// compare numbers to notice a change. The increment is not atomic.
void MonoDomainIncrementUniqueId() { ++currentDomainId; }

bool IsAbsoluteFilePathSafe(const char* path)
{
    // The order of the tests matters: path[1] is read once path[0] is known not to be the
    // terminator, so an empty text is not read past its end. "C:/a" gives true, "C" and "/a" give
    // false.
    return path != nullptr && path[0] != 0 && path[1] == ':';
}

bool IsAbsoluteFilePathSafe(const std::string& path)
{
    // The size test comes first, so texts shorter than two characters give false without reading
    // the second one.
    return path.size() >= 2 && path[1] == ':';
}
