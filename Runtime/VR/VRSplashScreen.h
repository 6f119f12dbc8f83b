#pragma once

// The project's VR splash texture on a quad in front of the viewer, shown for
// a minimum time while the first scene loads in the background.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"

class AsyncOperation;
class Texture2D;
class Transform;
namespace Orvel
{
class GameObject;
}

class VRSplashScreen
{
public:
    VRSplashScreen(bool loadAsync, float minDuration, ColorRGBAf background, Vector3f position, float scale);
    /// The splash holds only pointers: its objects belong to the scene that is open.
    ~VRSplashScreen() {}

    /// False once the splash is done.
    bool Update();
    void CreateSplashObjects();

    Orvel::GameObject* GetCameraObject() const { return m_CameraObject; }
    Orvel::GameObject* GetRootObject() const { return m_RootObject; }
    int GetQuadMaterial() const { return m_QuadMaterial; }
    bool GetStarted() const { return m_Started; }
    bool GetShowing() const { return m_Showing; }

private:
    Orvel::GameObject* m_CameraObject;
    Orvel::GameObject* m_RootObject;
    AsyncOperation* m_LoadOperation;
    int m_QuadMaterial;
    bool m_Started;
    bool m_Showing;
    bool m_LoadAsync;
    double m_StartTime;
    double m_MinDuration;
};

/// The quad "Quad" under parent showing texture; the instance ID of its material.
int CreateSplashQuad(Transform& parent, PPtr<Texture2D> texture, const Vector3f& position, const Vector3f& scale);

/// What the splash needs of the player: starting the first scene (in the
/// background or at once), unloading the current game scene, and the clock.
/// The player installs its own; tests theirs.
struct VRSplashServices
{
    AsyncOperation* (*startFirstScene)(bool loadAsync);
    void (*unloadGameScene)();
    double (*timeSinceStartup)();
};
void SetVRSplashServices(const VRSplashServices& services);
/// The project's splash texture when it resolves, else null.
Texture2D* GetVRSplashTexture();
