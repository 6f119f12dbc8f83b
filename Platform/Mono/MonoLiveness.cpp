/*
 * Walks managed objects with an explicit worklist. Push admits an object through the visited set
 * and queues it, and Drain pops objects until none are left, while ScanObject reports each one and
 * pushes what it refers to. RunWalk puts the world callbacks and the last flush around a walk, or
 * asks the wrapper enumerator instead when the fallback is on. The state from the begin call
 * carries everything and belongs to the caller until the end call. Its visited set is not cleared
 * between walks, so a second walk on the same state skips objects already seen.
 */
#include "Platform/Mono/MonoExtensions.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/tokentype.h>

// A reachability walk of the managed heap: from the static fields of the
// loaded script assemblies, or from one root object, following reference
// fields, fields of embedded value types and array elements. Objects whose
// class derives from the filter class are handed to the register callback in
// batches of at most the maximum count.

struct MonoLivenessState
{
    // With a null filter a walk still runs but reports nothing.
    MonoClass* filter;
    int maxCount;
    MonoLivenessRegisterCallback callback;
    void* userData;
    MonoLivenessWorldCallback onWorldStopped;
    MonoLivenessWorldCallback onWorldStarted;
    // Filled when an object is queued, not when it is scanned, so cycles end and an object
    // referred to twice is queued once.
    std::unordered_set<MonoObject*> visited;
    // Used as a stack. Keeping it here rather than recursing lets a very long linked list be
    // walked without exhausting the native stack.
    std::vector<MonoObject*> pending;
    std::vector<void*> batch;
};

namespace
{
const uint32_t kFieldStatic = 0x10;
// Literal fields are compile-time constants with no storage to read.
const uint32_t kFieldLiteral = 0x40;
// Two pointers on a 64-bit runtime. Field offsets include it even for fields of value types.
const size_t kObjectHeaderSize = 16;

bool gFallback = false;
void (*gEnumerateWrappers)(void (*visit)(MonoObject*, void*), void*) = nullptr;

void Flush(MonoLivenessState& state)
{
    // A batch with entries implies a callback, since Report adds nothing without one; that is why
    // the call below needs no null test.
    if (state.batch.empty())
        return;
    state.callback(state.batch.data(), (int)state.batch.size(), state.userData);
    // The array is reused after the callback returns, so the callback must copy what it wants to
    // keep.
    state.batch.clear();
}

void Report(MonoLivenessState& state, MonoObject* object)
{
    if (state.filter == nullptr || state.callback == nullptr)
        return;
    // The filter class itself matches too; the false leaves interfaces out of the test.
    if (!mono_class_is_subclass_of(mono_object_get_class(object), state.filter, false))
        return;
    state.batch.push_back(object);
    // With a maximum of 2, five matches arrive as 2, 2 and, from the flush in RunWalk, 1. Zero or
    // a negative maximum counts as 1.
    if ((int)state.batch.size() >= (state.maxCount > 0 ? state.maxCount : 1))
        Flush(state);
}

void Push(MonoLivenessState& state, MonoObject* object)
{
    if (object != nullptr && state.visited.insert(object).second)
        state.pending.push_back(object);
}

// Declared early because the two functions call each other. The recursion goes only as deep as
// value types are nested, since references are queued instead of followed.
void ScanValue(MonoLivenessState& state, MonoType* type, const char* address);

// The instance fields of a value type laid out at address (no header).
void ScanValueTypeFields(MonoLivenessState& state, MonoClass* klass, const char* address)
{
    if (mono_class_is_enum(klass))
        return;
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        // Statics lie outside the value. Skipping them also stops endless recursion for a struct
        // with a static field of its own type.
        if (mono_field_get_flags(field) & kFieldStatic)
            continue;
        // An embedded value has no header, so it is taken off again: a first field at offset 16
        // lies at address + 0.
        ScanValue(state, mono_field_get_type(field), address + mono_field_get_offset(field) - kObjectHeaderSize);
    }
}

void ScanValue(MonoLivenessState& state, MonoType* type, const char* address)
{
    if (mono_type_is_reference(type))
    {
        MonoObject* object;
        std::memcpy(&object, address, sizeof(object));
        Push(state, object);
    }
    else if (mono_type_is_struct(type))
    {
        ScanValueTypeFields(state, mono_class_from_mono_type(type), address);
    }
}

void ScanObject(MonoLivenessState& state, MonoObject* object)
{
    Report(state, object);
    MonoClass* klass = mono_object_get_class(object);
    if (mono_class_get_rank(klass) > 0)
    {
        MonoClass* element = mono_class_get_element_class(klass);
        MonoType* elementType = mono_class_get_type(element);
        const uint32_t count = mono_array_length_safe(reinterpret_cast<MonoArray*>(object));
        // Elements start after the header (16), the bounds pointer (8) and the length (8). Arrays
        // of higher rank are stored flat, so one loop covers them.
        const char* data = reinterpret_cast<const char*>(object) + 32;
        if (mono_type_is_reference(elementType))
        {
            for (uint32_t i = 0; i < count; ++i)
                ScanValue(state, elementType, data + i * sizeof(void*));
        }
        else if (mono_type_is_struct(elementType) && !mono_class_is_enum(element))
        {
            const int size = mono_array_element_size(klass);
            // Elements lie inline, one stride apart: with 24-byte elements, index 2 is at data +
            // 48.
            for (uint32_t i = 0; i < count; ++i)
                ScanValueTypeFields(state, element, data + (size_t)i * size);
        }
        return;
    }
    // The field iterator yields only what a class declares itself, so inherited fields need the
    // climb through the parents.
    for (MonoClass* c = klass; c != nullptr; c = mono_class_get_parent(c))
    {
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(c, &iterator))
        {
            if (mono_field_get_flags(field) & kFieldStatic)
                continue;
            ScanValue(state, mono_field_get_type(field),
                      reinterpret_cast<const char*>(object) + mono_field_get_offset(field));
        }
    }
}

void Drain(MonoLivenessState& state)
{
    while (!state.pending.empty())
    {
        MonoObject* object = state.pending.back();
        state.pending.pop_back();
        ScanObject(state, object);
    }
}

bool IsScriptImage(MonoImage* image)
{
    if (image == mono_get_corlib())
        return false;
    const char* name = mono_image_get_name(image);
    if (name == nullptr)
        return false;
    // "System" is matched as a bare prefix, so "SystemTools" is skipped too; "Mono." needs its
    // dot, so "MonoScripts" is scanned.
    return std::strncmp(name, "System", 6) != 0 && std::strncmp(name, "Mono.", 5) != 0 &&
           std::strcmp(name, "mscorlib") != 0;
}

void ScanStaticsOfImage(MonoLivenessState& state, MonoImage* image)
{
    MonoDomain* domain = mono_domain_get();
    const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    // Metadata rows count from 1; row 5 gives the token 0x02000005.
    for (int row = 1; row <= rows; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | row);
        if (klass == nullptr || std::strchr(mono_class_get_name(klass), '`') != nullptr)
            continue; // generic definitions have no statics of their own
        void* iterator = nullptr;
        MonoVTable* vtable = nullptr;
        while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        {
            const uint32_t flags = mono_field_get_flags(field);
            if (!(flags & kFieldStatic) || (flags & kFieldLiteral))
                continue;
            MonoType* type = mono_field_get_type(field);
            if (!mono_type_is_reference(type) && !mono_type_is_struct(type))
                continue;
            // Fetched at the first static worth reading, so classes without one need no vtable. If
            // it cannot be had, the rest of the class is skipped.
            if (vtable == nullptr && (vtable = mono_class_vtable(domain, klass)) == nullptr)
                break;
            if (mono_type_is_reference(type))
            {
                MonoObject* value = nullptr;
                mono_field_static_get_value(vtable, field, &value);
                Push(state, value);
            }
            else
            {
                MonoClass* valueClass = mono_class_from_mono_type(type);
                // Receives a copy of the bare value without a header, the form ScanValueTypeFields
                // expects. The copy may die afterwards because only the references in it are
                // queued.
                std::vector<char> value((size_t)mono_class_value_size(valueClass, nullptr));
                mono_field_static_get_value(vtable, field, value.data());
                ScanValueTypeFields(state, valueClass, value.data());
            }
        }
    }
}

void ScanAssembly(void* assembly, void* user)
{
    MonoImage* image = mono_assembly_get_image(static_cast<MonoAssembly*>(assembly));
    if (image != nullptr && IsScriptImage(image))
        ScanStaticsOfImage(*static_cast<MonoLivenessState*>(user), image);
}

void VisitWrapper(MonoObject* wrapper, void* user)
{
    // Wrappers are reported without being scanned or entered in visited, so one enumerated twice
    // is reported twice.
    if (wrapper != nullptr)
        Report(*static_cast<MonoLivenessState*>(user), wrapper);
}

template<class Walk>
void RunWalk(MonoLivenessState* state, Walk walk)
{
    if (state == nullptr)
        return;
    if (state->onWorldStopped != nullptr)
        state->onWorldStopped();
    if (gFallback && gEnumerateWrappers != nullptr)
        gEnumerateWrappers(&VisitWrapper, state);
    else
        walk(*state);
    // Hands over the last partial batch before the world restarts, while the collected pointers
    // still describe the stopped heap.
    Flush(*state);
    if (state->onWorldStarted != nullptr)
        state->onWorldStarted();
}
}

extern "C" {
MonoLivenessState* mono_orvel_liveness_calculation_begin(MonoClass* filter, int maxCount,
                                                         MonoLivenessRegisterCallback callback, void* userData,
                                                         MonoLivenessWorldCallback onWorldStopped,
                                                         MonoLivenessWorldCallback onWorldStarted)
{
    MonoLivenessState* state = new MonoLivenessState();
    state->filter = filter;
    state->maxCount = maxCount;
    state->callback = callback;
    state->userData = userData;
    state->onWorldStopped = onWorldStopped;
    state->onWorldStarted = onWorldStarted;
    return state;
}

void mono_orvel_liveness_calculation_end(MonoLivenessState* state)
{
    delete state;
}

void mono_orvel_liveness_calculation_from_root(MonoObject* root, MonoLivenessState* state)
{
    // A null root queues nothing, but the world callbacks still run. The root itself is reported
    // if it matches the filter.
    RunWalk(state, [root](MonoLivenessState& s) {
        Push(s, root);
        Drain(s);
    });
}

void mono_orvel_liveness_calculation_from_statics(MonoLivenessState* state)
{
    RunWalk(state, [](MonoLivenessState& s) {
        mono_assembly_foreach(&ScanAssembly, &s);
        Drain(s);
    });
}
}

void MonoLivenessSetFallback(bool enabled, void (*enumerateWrappers)(void (*visit)(MonoObject*, void*), void*))
{
    // Applies to walks of all states from now on. Enabling it with a null enumerator leaves the
    // normal walk in use.
    gFallback = enabled;
    gEnumerateWrappers = enumerateWrappers;
}
