#pragma once

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Utilities/WeakPtrSharedData.h"

/// A counted weak reference to an object of type T. The object owns a
/// SharedData record holding a pointer back to it; every WeakPtr to the object
/// shares that record. When the object dies it clears the pointer and drops its
/// own reference, so every remaining WeakPtr reads null from then on; the last
/// reference frees the record. Not locked: owner and holders agree on a thread.
template<class T>
class WeakPtr
{
public:
    /// The record behind the weak pointers to one object.
    class SharedData : public WeakPtrSharedData
    {
    public:
        SharedData(T* owner, MemLabelIdentifier label) : WeakPtrSharedData(label), m_Owner(owner) {}

        /// The owner, or null once it is gone.
        void* GetRawPtr() const override { return m_Owner; }
        T* GetOwner() const { return m_Owner; }

        /// Made by the owner in its constructor; holds the owner's own reference.
        static SharedData* Create(T* owner, MemLabelIdentifier label)
        {
            return ORVEL_NEW(SharedData, label)(owner, label);
        }
        /// The owner is going: every weak pointer reads null from now on, and the
        /// owner's reference goes (the record lives on while weak pointers hold it).
        static void OwnerDestroyed(SharedData*& data)
        {
            if (data == nullptr)
                return;
            data->m_Owner = nullptr;
            data->Release();
            data = nullptr;
        }

    protected:
        ~SharedData() override {}

    private:
        T* m_Owner;
    };

    WeakPtr() : m_Data(nullptr) {}
    /// A weak pointer to the owner of data (null gives an empty one).
    explicit WeakPtr(SharedData* data) : m_Data(data)
    {
        if (m_Data != nullptr)
            m_Data->AddRef();
    }
    WeakPtr(const WeakPtr& other) : WeakPtr(other.m_Data) {}
    WeakPtr(WeakPtr&& other) noexcept : m_Data(other.m_Data) { other.m_Data = nullptr; }
    ~WeakPtr() { Reset(); }

    WeakPtr& operator=(const WeakPtr& other)
    {
        SharedData* data = other.m_Data; // read first: other may be this
        if (data != nullptr)
            data->AddRef();
        Reset();
        m_Data = data;
        return *this;
    }
    WeakPtr& operator=(WeakPtr&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            m_Data = other.m_Data;
            other.m_Data = nullptr;
        }
        return *this;
    }

    /// Drops the reference; the pointer is empty afterwards.
    void Reset()
    {
        if (m_Data != nullptr)
            m_Data->Release();
        m_Data = nullptr;
    }

    /// The object, or null when empty or when the object is gone.
    T* Get() const { return m_Data != nullptr ? m_Data->GetOwner() : nullptr; }
    T* operator->() const { return Get(); }
    bool IsValid() const { return Get() != nullptr; }
    SharedData* GetSharedData() const { return m_Data; }

    /// Two weak pointers are equal when they share one record (or are both empty).
    bool operator==(const WeakPtr& other) const { return m_Data == other.m_Data; }
    bool operator!=(const WeakPtr& other) const { return m_Data != other.m_Data; }

private:
    SharedData* m_Data;
};
