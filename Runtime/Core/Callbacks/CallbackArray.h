#pragma once

#include <cstdint>

/// Capacity of every fixed callback list of the engine.
enum { kMaxCallback = 64 };

/// Reports a refused registration ("Callback registration failed. Increase kMaxCallback.").
void ReportCallbackArrayFull();

/// A fixed list of at most kMaxCallback function pointers, called in
/// registration order. Plain data: a zeroed instance is an empty list.
template<class Function>
struct CallbackArray
{
    Function m_Callbacks[kMaxCallback];
    uint32_t m_NumRegistered;

    /// Appends the function; a full list logs an error and stays unchanged.
    bool Register(Function function)
    {
        if (m_NumRegistered >= (uint32_t)kMaxCallback)
        {
            ReportCallbackArrayFull();
            return false;
        }
        m_Callbacks[m_NumRegistered++] = function;
        return true;
    }

    /// Appends the function unless it is already in the list.
    bool RegisterOnce(Function function)
    {
        if (Contains(function))
            return false;
        return Register(function);
    }

    /// Removes the first entry equal to the function; later entries move down in order.
    bool Unregister(Function function)
    {
        for (uint32_t i = 0; i < m_NumRegistered; ++i)
        {
            if (m_Callbacks[i] != function)
                continue;
            --m_NumRegistered;
            for (uint32_t j = i; j < m_NumRegistered; ++j)
                m_Callbacks[j] = m_Callbacks[j + 1];
            m_Callbacks[m_NumRegistered] = nullptr;
            return true;
        }
        return false;
    }

    void Clear()
    {
        for (int i = 0; i < kMaxCallback; ++i)
            m_Callbacks[i] = nullptr;
        m_NumRegistered = 0;
    }

    bool Contains(Function function) const
    {
        for (uint32_t i = 0; i < m_NumRegistered; ++i)
            if (m_Callbacks[i] == function)
                return true;
        return false;
    }

    /// Calls every entry from the first; the count is read again before each
    /// call, so an entry registered by a callback runs in the same pass.
    template<class... Args>
    void Invoke(Args&&... args)
    {
        for (uint32_t i = 0; i < m_NumRegistered; ++i)
            m_Callbacks[i](args...);
    }

    uint32_t GetNumRegistered() const { return m_NumRegistered; }
};
