#pragma once

// The scripts' game-service platform over the run-time loaded kit
// (Platform/GameKit): the callback queue that the main thread drains, the
// direct calls into the managed GameCenterPlatform from any thread, the local
// user with its friends, other users and their photos.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/MonoTypes/ScriptingTypes.h"

namespace GameKit
{
struct GKError;
struct GKImage;
}

namespace GameCenter
{
/// The argument value of a queued callback whose method takes no argument.
const int kNoCallbackArgument = -1000;

/// The domain a foreign thread is attached to before it calls managed code;
/// taken when the local user is first made.
extern MonoDomain* s_ScriptingDomain;
/// Takes the domain when it is still unknown; call on the main thread (the
/// local user does at its construction, and every request before it starts
/// the kit, so that completions on other threads can attach).
void TakeScriptingDomain();

/// One queued callback: a managed method name (a constant text) and its argument.
struct GcCallback
{
    const char* name;
    int value;
};

/// The record of one user that reaches scripts (the managed GcUserProfileData).
struct GcUserProfileData
{
    MonoString* userName;
    MonoString* userID;
    int32_t isFriend;
    MonoObject* image;
};

// The queue, drained on the main thread.
void TriggerCallbackOnMainThread(const char* name, int value);
void TriggerCallbackOnMainThread(const char* name);
/// Runs the front callback, if any, with the queue's lock held; one per call.
void ExecuteGameCenterCallbacks();

// Calls of a static method of the managed GameCenterPlatform at once, on the
// calling thread (attached to the scripting domain when it is not the main one).
void InvokeGameCenterCallback(const char* name);
void InvokeGameCenterCallback(const char* name, int value);
void InvokeGameCenterCallback(const char* name, MonoArray* array);
void InvokeGameCenterCallback(const char* name, MonoObject* object, int value);
void InvokeGameCenterCallback(const char* name, void* record, int value);
void TriggerCallback(const char* name, int value);
void TriggerCallback(const char* name, MonoObject* object, int value);
void TriggerCallback(const char* name, void* record, int value);
void TriggerCallback(const char* name, MonoArray* array);

/// Attaches a thread other than the main one to the scripting domain while it lives.
class ScopedGameCenterThreadAttach
{
public:
    ScopedGameCenterThreadAttach();
    ~ScopedGameCenterThreadAttach();
    ScopedGameCenterThreadAttach(const ScopedGameCenterThreadAttach&) = delete;
    ScopedGameCenterThreadAttach& operator=(const ScopedGameCenterThreadAttach&) = delete;

private:
    void* m_Thread;
};

// Images.
/// A new 76 x 76 ARGB32 texture without mip maps or pixels; its script object.
MonoObject* CreateEmptyUserImage();
/// A new texture of the image's size in points, holding the image's pixels.
MonoObject* GCImageToTexture2D(const GameKit::GKImage& image);
MonoObject* CreateUserImage(const GameKit::GKImage* image, const GameKit::GKError* error);

// Strings between scripts and the kit.
/// The user IDs of a managed string array (null elements give ""); empty for null.
std::vector<std::string> ScriptingArrayToNSArray(MonoArray* array);
/// A managed string of the kit's text, invalid UTF-8 sequences as U+FFFD.
MonoString* KitStringToScripting(const std::string& text);
/// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string SanitizeKitUTF8(const std::string& text);

class GcLocalUser
{
public:
    static GcLocalUser* GetInstance();

    void SetGameCenterSupported();
    void Authenticate();
    bool GetAuthenticated() const;
    std::string GetUserName() const;
    std::string GetUserID() const;
    bool GetIsUnderage() const;
    MonoObject* GetUserImage();
    void LoadFriends();
    void LoadUsers(MonoArray* userIDs);

    /// Called by the kit's authentication handlers.
    void HandleAuthentication(bool hasViewController, const GameKit::GKError* error);
    void SetUserImage(MonoObject* image);
    bool IsSupported() const { return m_Supported; }

private:
    GcLocalUser();

    bool m_Supported;
    /// The stored user image, by its texture's instance ID (0: none).
    int m_UserImage;
};
}
