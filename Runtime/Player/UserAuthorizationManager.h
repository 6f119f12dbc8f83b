#pragma once

#include "Runtime/Serialize/AsyncOperation.h"

class DizoDadurized;

/// Which of the web camera (1) and microphone (2) permissions the user
/// granted, and the one pending request for more. Main thread only.
class UserAuthorizationManager
{
public:
    enum { kWebCam = 1, kMicrophone = 2 };

    /// A request's operation: done once the manager has no pending request.
    class UserAuthorizationManagerOperation : public AsyncOperation
    {
    public:
        explicit UserAuthorizationManagerOperation(UserAuthorizationManager& manager) : m_Manager(manager) {}
        ~UserAuthorizationManagerOperation() override {}
        bool IsDone() override { return m_Manager.m_PendingOperation == nullptr; }
        float GetProgress() override { return 0.0f; }

    private:
        UserAuthorizationManager& m_Manager;
    };

    /// The answer to a request that needs no reply: always done.
    class UserAuthorizationManagerErrorOperation : public AsyncOperation
    {
    public:
        ~UserAuthorizationManagerErrorOperation() override {}
        bool IsDone() override { return true; }
        float GetProgress() override { return 0.0f; }
    };

    UserAuthorizationManager();
    ~UserAuthorizationManager();

    /// Both permissions granted, no request pending.
    void Reset();
    /// The caller owns one reference of the returned operation.
    AsyncOperation* RequestUserAuthorization(int mode);
    /// Grants the pending permissions when granted is true, then completes the request.
    void ReplyToUserAuthorizationRequest(bool granted, bool remember);
    bool HasUserAuthorization(int mode) const { return (m_Authorized & mode) == mode; }
    int GetAuthorizationRequest() const { return m_Requested; }
    /// While a request is pending: the script component of the hidden dialog
    /// game object that asks the user, created on the first call. Otherwise
    /// destroys a remaining dialog and returns null.
    DizoDadurized* GetAuthorizationDialog();

private:
    int m_Authorized;
    int m_Requested;
    AsyncOperation* m_PendingOperation;
    int m_Dialog;
};

UserAuthorizationManager& GetUserAuthorizationManager();
