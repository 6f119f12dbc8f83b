#pragma once

// Stand-in until the run-time statics land; same interface subset.

#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"

/// A global pointer to a lazily created object with its memory label.
template<class T>
class RuntimeStatic
{
public:
    explicit RuntimeStatic(MemLabelIdentifier label, bool createOnStartup = true, const char* = "", int order = 0)
        : m_Pointer(nullptr), m_Label(label)
    {
        RegisterRuntimeInitializeAndCleanup::Register(createOnStartup ? &StaticInitialize : nullptr, &StaticDestroy,
                                                      order, this);
    }
    RuntimeStatic(const RuntimeStatic&) = delete;
    RuntimeStatic& operator=(const RuntimeStatic&) = delete;

    static void StaticInitialize(void* holder)
    {
        RuntimeStatic* self = static_cast<RuntimeStatic*>(holder);
        if (self->m_Pointer == nullptr)
            self->Initialize();
    }
    static void StaticDestroy(void* holder) { static_cast<RuntimeStatic*>(holder)->Destroy(); }

    void Initialize() { m_Pointer = new (m_Label, 16, __FILE__, __LINE__) T(); }
    void Destroy()
    {
        delete_internal(m_Pointer, m_Label);
        m_Pointer = nullptr;
    }

    T* Get()
    {
        if (m_Pointer == nullptr)
            Initialize();
        return m_Pointer;
    }
    T* GetIfCreated() const { return m_Pointer; }
    T* operator->() { return Get(); }
    T& operator*() { return *Get(); }

private:
    T* m_Pointer;
    MemLabelIdentifier m_Label;
};
