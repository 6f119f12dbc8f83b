#include "Runtime/Serialize/AsyncOperation.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ObjectLookup.h"

AsyncOperation::AsyncOperation()
    : m_RefCount(1), m_CoroutineCallback(nullptr), m_CoroutineCleanup(nullptr), m_UserData(nullptr), m_CoroutineObjectID(0)
{
}

AsyncOperation::~AsyncOperation()
{
}

void AsyncOperation::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        delete this;
}

void AsyncOperation::SetCoroutineCallback(CoroutineCallback* callback, Object* object, void* userData,
                                          CoroutineCleanup* cleanup)
{
    m_CoroutineCallback = callback;
    m_CoroutineObjectID = object != nullptr ? object->GetInstanceID() : 0;
    m_UserData = userData;
    m_CoroutineCleanup = cleanup;
}

void AsyncOperation::InvokeCoroutine()
{
    CoroutineCallback* callback = m_CoroutineCallback;
    if (callback == nullptr)
        return;
    // Cleared first: a resumed coroutine that reaches this operation again resumes nothing more.
    m_CoroutineCallback = nullptr;
    if (m_CoroutineObjectID != 0)
    {
        Object* object = Object::IDToPointer(m_CoroutineObjectID);
        if (object == nullptr)
            object = ReadObjectFromPersistentManager(m_CoroutineObjectID);
        if (object != nullptr)
            callback(object, m_UserData);
    }
    if (m_CoroutineCleanup != nullptr)
        m_CoroutineCleanup(m_UserData);
}

void AsyncOperation::CleanupCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    if (m_CoroutineCleanup != nullptr)
        m_CoroutineCleanup(m_UserData);
    m_CoroutineCallback = nullptr;
}
