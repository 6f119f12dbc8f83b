#pragma once

// The look-up of a manager that is asked for many times a frame: it keeps the
// object it last found in the manager's slot, and while the slot still holds
// that object it answers with a load and a compare instead of the slot's
// class test. The manager forgets itself on destruction, so its address is
// never answered once another object may take it.

#include <atomic>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ManagerContext.h"

/// The slot's object as a T when its class is T or derives from it, else null
/// (the class-table test alone).
template<class T>
T* CastByClassIDOnly(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(T::GetClassIDStatic()) ? static_cast<T*>(object) : nullptr;
}

/// One manager's kept look-up: T the manager's class, kSlot its manager-context
/// slot, kCast the test that makes the slot's object a T (null when it is
/// not). Relaxed: any thread may look the manager up, and each answer is
/// checked against the slot. Constant-initialised, so look-ups during static
/// initialisation find it empty rather than unconstructed.
template<class T, int kSlot, T* (*kCast)(Object*) = &CastObjectByClassTable<T>>
class KeptManagerLookUp
{
public:
    constexpr KeptManagerLookUp() = default;
    KeptManagerLookUp(const KeptManagerLookUp&) = delete;
    KeptManagerLookUp& operator=(const KeptManagerLookUp&) = delete;

    /// The slot's manager, or null while the slot is empty or holds another class.
    T* Get()
    {
        T* found = m_Found.load(std::memory_order_relaxed);
        if (GetManagerFromContext(kSlot) == static_cast<Object*>(found))
            return found;
        return FindInSlot();
    }

    /// Called by the manager's destructor: a kept address of it is dropped.
    void Forget(T* manager)
    {
        m_Found.compare_exchange_strong(manager, nullptr, std::memory_order_relaxed);
    }

private:
    /// The slot's class test; remembers what it found. Out of line: the
    /// callers inline only the compare.
    __attribute__((noinline)) T* FindInSlot()
    {
        T* manager = kCast(GetManagerFromContext(kSlot));
        if (manager != nullptr)
            m_Found.store(manager, std::memory_order_relaxed);
        return manager;
    }

    std::atomic<T*> m_Found{nullptr};
};
