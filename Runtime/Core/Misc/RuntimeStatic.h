#pragma once

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"

#include <cstring>
#include <new>

/// A global pointer to a lazily created object with its memory label. The
/// constructor (run by a static initialiser) registers the holder with the
/// run-time initialisation: with createOnStartup the run-time start-up creates
/// the object, otherwise the first Get does; the run-time clean-up destroys it.
template<class T>
class RuntimeStatic
{
public:
    enum { kAlignment = 16, kNameLength = 64 };

    explicit RuntimeStatic(MemLabelIdentifier label, bool createOnStartup = true, const char* name = "", int order = 0)
        : m_Pointer(nullptr)
        , m_Label(label)
        , m_Alignment(kAlignment)
    {
        std::strncpy(m_Name, name != nullptr ? name : "", kNameLength - 1);
        m_Name[kNameLength - 1] = '\0';
        RegisterRuntimeInitializeAndCleanup::Register(createOnStartup ? &StaticInitialize : nullptr, &StaticDestroy, order, this);
    }
    RuntimeStatic(const RuntimeStatic&) = delete;
    RuntimeStatic& operator=(const RuntimeStatic&) = delete;

    /// Creates the holder's object unless it exists (the run-time start-up's callback).
    static void StaticInitialize(void* holder)
    {
        RuntimeStatic* self = static_cast<RuntimeStatic*>(holder);
        if (self->m_Pointer == nullptr)
            self->Initialize();
    }
    /// Destroys the holder's object when it exists (the run-time clean-up's callback).
    static void StaticDestroy(void* holder) { static_cast<RuntimeStatic*>(holder)->Destroy(); }

    /// Creates the object (callers check that none exists).
    void Initialize()
    {
        void* memory = malloc_internal(sizeof(T), m_Alignment, m_Label, 0, m_Name[0] != '\0' ? m_Name : __FILE__, __LINE__);
        m_Pointer = memory != nullptr ? new (memory) T() : nullptr;
    }
    /// Destroys the object, frees its memory and forgets it.
    void Destroy()
    {
        if (m_Pointer == nullptr)
            return;
        m_Pointer->~T();
        free_alloc_internal(m_Pointer, m_Label);
        m_Pointer = nullptr;
    }

    /// The object, created first when it does not exist.
    T* Get()
    {
        if (m_Pointer == nullptr)
            Initialize();
        return m_Pointer;
    }
    /// The object, or null while it does not exist.
    T* GetIfCreated() const { return m_Pointer; }

    T* operator->() { return Get(); }
    T& operator*() { return *Get(); }

    MemLabelIdentifier GetLabel() const { return m_Label; }
    const char* GetName() const { return m_Name; }

private:
    T* m_Pointer;
    MemLabelIdentifier m_Label;
    int m_Alignment;
    char m_Name[kNameLength];
};
