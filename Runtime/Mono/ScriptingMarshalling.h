#pragma once

// The native side of internal-call arguments and results: engine objects as
// wrappers, managed objects owning a native pointer, arrays and lists.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/MonoTypes/ScriptingObjectHeader.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/PPtr.h"


/// An engine object passed as its managed wrapper.
template<class T>
class ReadOnlyScriptingObjectOfType
{
public:
    ReadOnlyScriptingObjectOfType(MonoObject* wrapper) : m_Wrapper(wrapper) {}

    MonoObject* GetScriptingObject() const { return m_Wrapper; }
    bool IsNull() const { return m_Wrapper == nullptr; }

    /// The receiver: a null wrapper, or one whose object is gone, raises
    /// System.NullReferenceException with an empty message.
    T& GetReference() const
    {
        T* object = static_cast<T*>(Scripting::GetCachedPtrFromScriptingWrapper(m_Wrapper));
        if (object == nullptr)
            Scripting::RaiseNullExceptionObject(m_Wrapper);
        return *object;
    }
    T* operator->() const { return &GetReference(); }

    /// An argument used as a pointer: null for a null wrapper or a destroyed object.
    T* GetPtr() const { return static_cast<T*>(Scripting::GetCachedPtrFromScriptingWrapper(m_Wrapper)); }
    operator T*() const { return GetPtr(); }

    /// An argument stored as a reference, from the wrapper: the instance ID it
    /// holds (a destroyed object's former ID); 0 for null.
    int GetInstanceIDFromWrapper() const { return Scripting::GetInstanceIDFromScriptingWrapper(m_Wrapper); }
    /// From the native object: 0 for a null wrapper or a destroyed object.
    int GetInstanceIDFromNativeObject() const
    {
        T* object = GetPtr();
        return object != nullptr ? object->GetInstanceID() : 0;
    }

private:
    MonoObject* m_Wrapper;
};

/// An engine object the call may connect or fill: the raw managed object.
template<class T>
class ScriptingObjectOfType : public ReadOnlyScriptingObjectOfType<T>
{
public:
    ScriptingObjectOfType(MonoObject* wrapper) : ReadOnlyScriptingObjectOfType<T>(wrapper) {}
};

/// A managed object that owns a native object through its m_Ptr field (byte 16).
template<class T>
class ScriptingObjectWithIntPtrField
{
public:
    enum { kPtrOffset = 16 };

    ScriptingObjectWithIntPtrField(MonoObject* object) : m_Object(object) {}

    MonoObject* GetScriptingObject() const { return m_Object; }
    /// m_Ptr; null for a null object.
    T* GetPtr() const
    {
        return m_Object == nullptr ? nullptr : *reinterpret_cast<T**>(reinterpret_cast<char*>(m_Object) + kPtrOffset);
    }
    /// m_Ptr; a null object or a null m_Ptr raises System.NullReferenceException "GetRef".
    T& GetRef() const
    {
        T* pointer = GetPtr();
        if (pointer == nullptr)
            Scripting::RaiseNullException("GetRef");
        return *pointer;
    }
    void SetPtr(T* pointer) const
    {
        if (m_Object != nullptr)
            *reinterpret_cast<T**>(reinterpret_cast<char*>(m_Object) + kPtrOffset) = pointer;
    }
    /// m_Ptr, which becomes null: the caller owns what it held (null for a null object).
    T* TakePtr() const
    {
        T* pointer = GetPtr();
        SetPtr(nullptr);
        return pointer;
    }

private:
    MonoObject* m_Object;
};

/// The elements of an input array, read in place; length 0 for null.
template<class T>
struct ScriptingArrayView
{
    explicit ScriptingArrayView(MonoArray* array)
        : data(array != nullptr ? static_cast<T*>(scripting_array_element_ptr(array, 0, sizeof(T))) : nullptr),
          length(mono_array_length_safe(array))
    {
    }
    T* data;
    uint32_t length;
};

/// A result array made at its final length (never null) for the caller to fill in place.
template<class T>
MonoArray* CreateScriptingArray(MonoClass* elementClass, uint32_t count, T*& elements)
{
    MonoArray* array = scripting_array_new(elementClass, sizeof(T), count);
    elements = static_cast<T*>(scripting_array_element_ptr(array, 0, sizeof(T)));
    return array;
}

/// The backing array and the count of a managed List<T>.
inline MonoArray* GetScriptingListItems(MonoObject* list)
{
    return list == nullptr ? nullptr
                           : *reinterpret_cast<MonoArray**>(reinterpret_cast<char*>(list) + MonoGetListLayout().items);
}
inline int32_t GetScriptingListCount(MonoObject* list)
{
    return list == nullptr ? 0 : *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list) + MonoGetListLayout().size);
}
/// Writes a new count (the managed side has grown the backing array) and
/// counts the change in the list's version.
inline void ResizeScriptingList(MonoObject* list, int32_t count)
{
    if (list == nullptr)
        return;
    *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list) + MonoGetListLayout().size) = count;
    ++*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list) + MonoGetListLayout().version);
}

/// A reference to the object of an instance ID (0: none), for calls that
/// store references.
template<class T>
PPtr<T> PPtrForInstanceID(int instanceID)
{
    PPtr<T> reference;
    reference.SetInstanceID(instanceID);
    return reference;
}

/// An object argument as the reference a component stores: the instance ID
/// its wrapper holds, 0 for null.
template<class T>
PPtr<T> PPtrFromScriptingWrapper(MonoObject* wrapper)
{
    return PPtrForInstanceID<T>(Scripting::GetInstanceIDFromScriptingWrapper(wrapper));
}

/// Value records passed by reference that have no engine type of their own.
struct Vector2fIcall
{
    float x, y;
};
struct ColorRGBA32Icall
{
    uint8_t r, g, b, a;
};

/// Fills list from an array of managed objects: one entry per element, each
/// converted by convert(element, entry); a null array leaves the list empty.
/// A null element empties the list again (its storage freed) and raises
/// System.NullReferenceException "Element %d is null" with its index.
/// clear(list) empties and frees, resize(list, n) gives n default entries.
template<class List, class Clear, class Resize, class Convert>
void ScriptingClassArrayToList(MonoArray* array, List& list, Clear clear, Resize resize, Convert convert)
{
    clear(list);
    const uint32_t count = mono_array_length_safe(array);
    if (count == 0)
        return;
    resize(list, count);
    MonoObject* const* elements = static_cast<MonoObject* const*>(scripting_array_element_ptr(array, 0, sizeof(MonoObject*)));
    for (uint32_t i = 0; i < count; ++i)
    {
        if (elements[i] == nullptr)
        {
            clear(list);
            Scripting::RaiseNullException("Element %d is null", (int)i);
        }
        convert(elements[i], list[i]);
    }
}

template<class Native, class Convert>
void ScriptingClassArrayToDynamicArray(MonoArray* array, dynamic_array<Native>& list, Convert convert)
{
    ScriptingClassArrayToList(
        array, list, [](dynamic_array<Native>& l) { l.clear_dealloc(); },
        [](dynamic_array<Native>& l, uint32_t n) { l.resize_initialized(n, Native()); }, convert);
}

/// The same for a std::vector.
template<class Native, class Convert>
void ScriptingClassArrayToVector(MonoArray* array, std::vector<Native>& list, Convert convert)
{
    ScriptingClassArrayToList(
        array, list, [](std::vector<Native>& l) { std::vector<Native>().swap(l); },
        [](std::vector<Native>& l, uint32_t n) { l.resize(n, Native()); }, convert);
}

/// An array of klass objects, one per record, made without running their
/// constructors; convert(record, fields) fills each object's fields, which
/// start after the object header.
template<class Fields, class Record, class Convert>
MonoArray* ScriptingClassArrayFromRecords(MonoClass* klass, const Record* records, size_t count, Convert convert)
{
    MonoArray* array = scripting_array_new(klass, sizeof(MonoObject*), (uint32_t)count);
    for (size_t i = 0; i < count; ++i)
    {
        Fields fields;
        convert(records[i], fields);
        MonoObject* element = scripting_object_new(klass);
        std::memcpy(reinterpret_cast<char*>(element) + kScriptingObjectHeaderSize, &fields, sizeof(fields));
        mono_array_setref(array, i, element);
    }
    return array;
}

/// A managed LightmapData (the lightmap at byte 16, the indirect lightmap at
/// byte 24) as its native record: each texture's instance ID, 0 for null or
/// destroyed.
struct LightmapData;
void LightmapDataToCpp(MonoObject* managed, LightmapData& native);
