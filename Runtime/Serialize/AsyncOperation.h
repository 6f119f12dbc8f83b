#pragma once

#include <atomic>

class Object;

/// The base of every operation that scripts can wait for. It lives as long as
/// its reference count: the creator holds one reference and every waiter adds
/// one. A waiting coroutine is resumed through the coroutine callback once.
class AsyncOperation
{
public:
    typedef void CoroutineCallback(Object* object, void* userData);
    typedef void CoroutineCleanup(void* userData);

    AsyncOperation();
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual ~AsyncOperation();
    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int) {}
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool) {}

    /// Adds a reference (atomic add with a full barrier).
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    /// Deletes the operation when the last reference goes.
    void Release();
    int GetRefCount() const { return m_RefCount.load(); }

    /// Stores the callback; the object is kept as its instance ID (0 for none).
    void SetCoroutineCallback(CoroutineCallback* callback, Object* object, void* userData, CoroutineCleanup* cleanup);
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }
    /// Resumes the waiter with its object when that object exists or loads,
    /// then runs the clean-up and forgets the callback.
    void InvokeCoroutine();
    /// Runs the clean-up and forgets the callback without resuming anything.
    void CleanupCoroutine();

private:
    std::atomic<int> m_RefCount;
    CoroutineCallback* m_CoroutineCallback;
    CoroutineCleanup* m_CoroutineCleanup;
    void* m_UserData;
    int m_CoroutineObjectID;
};
