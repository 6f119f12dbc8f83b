#pragma once

#include "Runtime/Core/Threads/ThreadSharedObject.h"

/// The reference-counted record that weak pointers to one object share: the
/// typed records return the object they point to, or null once it is gone.
class WeakPtrSharedData : public ThreadSharedObject
{
public:
    explicit WeakPtrSharedData(MemLabelIdentifier label) : ThreadSharedObject(label) {}

    virtual void* GetRawPtr() const = 0;

protected:
    ~WeakPtrSharedData() override {}
};
