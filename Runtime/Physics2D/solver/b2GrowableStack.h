/*
 * Keeps last-in, first-out entries, with m_stack pointing either at the member array or at a
 * b2Alloc block. Comparing it with m_array is how Push and the destructor know whether there is a
 * block to free.
 */
#pragma once

#include <cstring>

#include "Runtime/Physics2D/solver/b2Settings.h"

/// A stack that holds N entries in place and doubles into b2Alloc memory
/// beyond that; the memory is freed with the stack.
template<typename T, int32 N>
class b2GrowableStack
{
public:
    b2GrowableStack()
    {
        m_stack = m_array;
        m_count = 0;
        m_capacity = N;
    }

    ~b2GrowableStack()
    {
        if (m_stack != m_array)
        {
            b2Free(m_stack);
            m_stack = nullptr;
        }
    }

    // A member-wise copy would point into the other object's array or share its block.
    b2GrowableStack(const b2GrowableStack&) = delete;
    b2GrowableStack& operator=(const b2GrowableStack&) = delete;

    void Push(const T& element)
    {
        if (m_count == m_capacity)
        {
            T* old = m_stack;
            m_capacity *= 2;
            m_stack = (T*)b2Alloc(m_capacity * (int32)sizeof(T));
            // Growth copies raw bytes, so T must be trivially copyable.
            memcpy(m_stack, old, m_count * sizeof(T));
            if (old != m_array)
                b2Free(old);
        }
        m_stack[m_count] = element;
        ++m_count;
    }

    T Pop()
    {
        b2Assert(m_count > 0);
        --m_count;
        return m_stack[m_count];
    }

    int32 GetCount() const { return m_count; }

private:
    T* m_stack;
    T m_array[N];
    int32 m_count;
    int32 m_capacity;
};
