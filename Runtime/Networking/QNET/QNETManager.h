#pragma once

// The one library manager that scripts use, the per-frame call into the
// managed networking layer, and the player's answer to asset ids.

#include "Runtime/MonoTypes/ScriptingMethod.h"

#include <string>

namespace Orvel
{
class GameObject;
}

class QNETGlobalProfile;

namespace QNET
{
class NetLibraryManager;
}

class QNETManager
{
public:
    /// Creates the manager (from the profile when given), installs the
    /// per-frame updater and registers the manager as the network interface;
    /// nothing when a manager exists.
    static void InitializeClass(const QNETGlobalProfile* profile);
    /// Removes the updater, clears the network interface and destroys the
    /// manager; nothing without one.
    static void Cleanup();
    /// The manager; without one it raises the script null exception.
    static QNET::NetLibraryManager& Get();
    /// A manager exists and it is initialised.
    static bool IsStarted();
};

namespace QNET
{
const char* const kQNetAssemblyName = "OrvelEngine.Networking.dll";
const char* const kQNetNameSpace = "OrvelEngine.Networking";

/// Calls the managed "NetworkIdentity.QNetStaticUpdate" once per frame from
/// its player-loop slot; the method is looked up again after script reloads.
class ScriptingUpdater
{
public:
    static ScriptingUpdater& Get();
    /// Puts the hook into its player-loop slot.
    static void Init();
    /// Empties the slot.
    static void Cleanup();

    void SetUpdatePointer();
    void ClearUpdatePointer() { m_Update = ScriptingMethodMono::Null; }
    const ScriptingMethodMono& GetUpdateMethod() const { return m_Update; }
    /// Invokes the static method without arguments when it is known.
    void Update();

private:
    ScriptingUpdater();
    ScriptingMethodMono m_Update;
};

class QNETAsset
{
public:
    /// The asset id of a game object: always empty in the player.
    static std::string GetAssetId(Orvel::GameObject& gameObject);
};
} // namespace QNET

/// The player-loop hook of the updater.
void QNetUpdate();
