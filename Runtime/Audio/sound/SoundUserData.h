#pragma once

// The user data this layer hands to the kit with a sound or a channel: a type
// tag, the owner and the type's name. A kit callback accepts it only when the
// tag is that of the type it expects.

#include <cstdint>

struct SoundUserDataGeneric
{
    uint32_t m_Type = 0;
    void* m_Owner = nullptr;
    const char* m_TypeName = nullptr;

    /// The tag of T: a CRC-32 of T::kUserDataTypeName, computed once.
    template<class T>
    static uint32_t GetUserDataType()
    {
        static const uint32_t type = ComputeUserDataType(T::kUserDataTypeName);
        return type;
    }
    template<class T>
    void Set(T* owner)
    {
        m_Type = GetUserDataType<T>();
        m_Owner = owner;
        m_TypeName = T::kUserDataTypeName;
    }
    /// The owner when the tag is T's, else null.
    template<class T>
    T* Get() const
    {
        return m_Type == GetUserDataType<T>() ? static_cast<T*>(m_Owner) : nullptr;
    }

    static uint32_t ComputeUserDataType(const char* text);
};
