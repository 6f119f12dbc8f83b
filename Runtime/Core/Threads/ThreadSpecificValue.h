#pragma once

#include <pthread.h>

/// One value per thread, held in a system thread-local key. The key is created
/// with the object (for a static, when the program loads), without a destructor
/// function: a thread's value is simply dropped when the thread ends. The key is
/// deleted with the object (for a static, at exit). T must fit in a pointer.
template<class T>
class ThreadSpecificValue
{
public:
    ThreadSpecificValue() : m_Valid(pthread_key_create(&m_Key, nullptr) == 0) {}
    ~ThreadSpecificValue()
    {
        if (m_Valid)
            pthread_key_delete(m_Key);
        m_Valid = false;
    }
    ThreadSpecificValue(const ThreadSpecificValue&) = delete;
    ThreadSpecificValue& operator=(const ThreadSpecificValue&) = delete;

    /// The calling thread's value; a null/zero value when it never set one.
    operator T() const { return m_Valid ? (T)(pthread_getspecific(m_Key)) : T(); }
    /// Sets the calling thread's value.
    ThreadSpecificValue& operator=(T value)
    {
        if (m_Valid)
            pthread_setspecific(m_Key, (const void*)value);
        return *this;
    }

private:
    static_assert(sizeof(T) <= sizeof(void*), "a thread-specific value must fit in a pointer");
    pthread_key_t m_Key;
    bool m_Valid;
};
