#pragma once

// Calls the engine makes on the scripting runtime that Debian's Mono 6.8 does
// not export. This is the only code that knows which ones are missing; the
// rest of the engine calls these names as it calls the runtime's own.

#include <cstddef>
#include <cstdint>

#include <mono/metadata/object.h>

extern "C" {
/// Class flag tests (abstract 0x80, interface 0x20).
bool mono_orvel_class_is_abstract(MonoClass* klass);
bool mono_orvel_class_is_interface(MonoClass* klass);
/// A generic type definition (List`1), and a constructed one (List<int>).
bool mono_class_is_generic(MonoClass* klass);
bool mono_class_is_inflated(MonoClass* klass);
/// A generic method definition whose type parameters are still open.
bool mono_orvel_method_is_open_generic(MonoMethod* method);
/// The System.Type instance of the class in the current domain; null for null.
MonoReflectionType* mono_class_get_object(MonoClass* klass);
/// The runtime method a System.Reflection.MethodInfo stands for.
MonoMethod* mono_reflection_method_get_method(MonoObject* methodInfo);

/// Runs the parameterless constructor of the object's class, if it has one.
/// A method whose signature cannot be read is logged and skipped; on a thread
/// not attached to the runtime the error is logged and nothing runs.
void mono_runtime_object_init_exception(MonoObject* object, MonoObject** exception);

/// The exception that stands for a method whose signature the runtime could
/// not load (a System.TypeLoadException naming the method).
MonoException* mono_orvel_signature_load_exception(MonoMethod* method);

/// Multi-dimensional arrays with no lower bounds.
MonoArray* mono_array_new_2d(MonoDomain* domain, MonoClass* elementClass, uintptr_t size0, uintptr_t size1);
MonoArray* mono_array_new_3d(MonoDomain* domain, MonoClass* elementClass, uintptr_t size0, uintptr_t size1,
                             uintptr_t size2);
/// The element count, 0 for a null array.
uint32_t mono_array_length_safe(MonoArray* array);

/// One pointer-sized value per class, 0 until set.
void* mono_class_get_userdata(MonoClass* klass);
void mono_class_set_userdata(MonoClass* klass, void* data);

/// The runtime's argument vector as seen by managed code. basedir is unused.
void mono_set_commandline_arguments(int argc, const char* argv[], const char* basedir);

/// A collection of the generation, entered through managed code: the
/// runtime's own collect call from native code trips its thread-state checks.
void mono_orvel_gc_collect(int generation);
/// Waits until the finalizer thread has run every finalizer queued so far,
/// entered through managed code like the collection above.
void mono_orvel_gc_wait_for_pending_finalizers();

/// Whether the calling thread is attached to the runtime (has a current
/// domain); the runtime's own current-thread call aborts on other threads.
bool mono_orvel_thread_is_attached();

/// The runtime's own buffers (strings, names) are freed with this.
void mono_orvel_free(void* memory);

/// Reference stores into managed memory. Plain stores are correct under the
/// non-moving collector; the helpers keep every such store in one place.
void mono_orvel_store_field(MonoObject* object, void* fieldAddress, MonoObject* value);
void mono_orvel_store_array_element(MonoArray* array, void* elementAddress, MonoObject* value);
}

/// Byte offsets of the fields of the core library's List<T>, read from the
/// runtime when the domain starts.
struct MonoListLayout
{
    int items;
    int size;
    int version;
};

/// Reads the layout from the loaded core library; false (and the defaults
/// 16/24/28 kept) when the class or a field is missing.
bool MonoReadListLayout();
const MonoListLayout& MonoGetListLayout();

/// Reachability walk of the managed heap from static fields or from one root.
typedef void (*MonoLivenessRegisterCallback)(void** objects, int count, void* userData);
typedef void (*MonoLivenessWorldCallback)();
struct MonoLivenessState;

extern "C" {
MonoLivenessState* mono_orvel_liveness_calculation_begin(MonoClass* filter, int maxCount,
                                                         MonoLivenessRegisterCallback callback, void* userData,
                                                         MonoLivenessWorldCallback onWorldStopped,
                                                         MonoLivenessWorldCallback onWorldStarted);
void mono_orvel_liveness_calculation_end(MonoLivenessState* state);
void mono_orvel_liveness_calculation_from_root(MonoObject* root, MonoLivenessState* state);
void mono_orvel_liveness_calculation_from_statics(MonoLivenessState* state);
}

/// Fallback switch: report every live wrapper of the filter class instead of
/// walking (the caller supplies the wrappers it knows).
void MonoLivenessSetFallback(bool enabled, void (*enumerateWrappers)(void (*visit)(MonoObject*, void*), void*));

extern "C" {
// Exported by the runtime without a prototype in its public headers.
void mono_set_defaults(int verboseLevel, uint32_t optimizations);
uint32_t mono_parse_default_optimizations(const char* text);
void mono_install_unhandled_exception_hook(void (*hook)(MonoObject* exception, void* userData), void* userData);
}
