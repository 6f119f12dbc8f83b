#include "Runtime/Animation/Motion.h"

#include "Runtime/Objects/ObjectImplement.h"

Motion::Motion(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_UserList(this, kMemDynamicArray)
{
}

// The links went in MainThreadCleanup; the destructor, which may run on the
// thread that deletes unloaded objects, only releases the list's storage.
Motion::~Motion() = default;

void Motion::MainThreadCleanup()
{
    m_UserList.Clear();
    Super::MainThreadCleanup();
}

void Motion::AddSelfToDependencies(UserList& dependencies)
{
    dependencies.AddUser(m_UserList);
}

void Motion::NotifyObjectUsers(const MessageIdentifier& message)
{
    m_UserList.SendMessage(message);
}

void Motion::AddObjectUser(UserList& user)
{
    m_UserList.AddUser(user);
}

template<class TransferFunction>
void Motion::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(Motion, Motion)
IMPLEMENT_OBJECT_SERIALIZE(Motion)
