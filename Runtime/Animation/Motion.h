#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/UserList.h"

class MessageIdentifier;

/// The base of everything an animation state can play (class 207, abstract).
/// It owns the two-way user list through which a motion tells the controllers
/// and Animators that depend on it that it changed or is going away.
class Motion : public NamedObject
{
    DECLARE_OBJECT_CLASS(Motion, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    Motion(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Motion() override;

    /// Dissolves every link of the user list.
    void MainThreadCleanup() override;

    virtual float GetAverageDuration() = 0;
    virtual float GetAverageAngularSpeed() = 0;
    virtual Vector3f GetAverageSpeed() = 0;
    virtual float GetApparentSpeed() = 0;
    virtual bool IsHumanMotion() = 0;
    virtual bool IsLooping() = 0;
    virtual bool IsLegacy() = 0;
    /// Links a dependency list with this motion's user list.
    virtual void AddSelfToDependencies(UserList& dependencies);

    /// Sends message to every object linked with the user list.
    void NotifyObjectUsers(const MessageIdentifier& message);
    /// Links this motion's user list with user (an Animator's list).
    void AddObjectUser(UserList& user);
    UserList& GetUserList() { return m_UserList; }

protected:
    UserList m_UserList;
};
