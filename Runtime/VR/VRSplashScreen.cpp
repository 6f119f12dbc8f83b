/*
 * Runs the VR splash as a small state machine that the device advances through its update. The
 * constructor sets up a camera and a root object, the first update builds the textured quad and
 * may start loading the first scene, and later updates wait, hide the quad and hand over to that
 * scene. Scene activation is held back until the quad has been hidden. Loading, unloading and the
 * clock come from installed service functions, which may be null. When an update returns false the
 * device deletes the splash.
 */
#include "Runtime/VR/VRSplashScreen.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/VR/VRDevice.h"

#include <cmath>

namespace
{
VRSplashServices s_VRSplashServices = {nullptr, nullptr, nullptr};

const int kSplashMaterialHideFlags = 61;
const int kSplashMeshClassID = 43;
const int kSplashShaderClassID = 48;

// Without a clock the time stands at 0, so a splash with a positive minimum duration stays in its
// waiting step until a clock is installed.
double SplashClock()
{
    return s_VRSplashServices.timeSinceStartup != nullptr ? s_VRSplashServices.timeSinceStartup() : 0.0;
}

/// Whether the first scene finished loading on the loading thread (its
/// integration waits for the activation the splash holds back).
bool SplashSceneLoaded(AsyncOperation& operation)
{
    // IsDone would be the wrong test for a preload operation: it also needs the activation that
    // Update grants only after this function returns true.
    if (PreloadManagerOperation* preload = dynamic_cast<PreloadManagerOperation*>(&operation))
        return preload->GetStatus() >= PreloadManagerOperation::kPerformed;
    return operation.IsDone();
}
} // namespace

void SetVRSplashServices(const VRSplashServices& services)
{
    s_VRSplashServices = services;
}

Texture2D* GetVRSplashTexture()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? static_cast<Texture2D*>(settings->m_VirtualRealitySplashScreen) : nullptr;
}

bool VRDevice::GetShowVRSplashScreen() const
{
    return GetVRSplashTexture() != nullptr;
}

// Keeps an existing splash, so a repeated call does not restart its timer. It loads asynchronously
// and shows for at least 4.5 on the splash clock.
void VRDevice::CreateVRSplashScreen()
{
    if (m_SplashScreen != nullptr)
        return;
    // The background is replaced by the constructor while the texture resolves.
    m_SplashScreen = ORVEL_NEW(VRSplashScreen, kMemVR)(true, 4.5f, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f),
                                                        Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
}

void VRDevice::DeleteSplashScreen()
{
    if (m_SplashScreen != nullptr)
        ORVEL_DELETE(m_SplashScreen, kMemVR);
    m_SplashScreen = nullptr;
}

// The splash reports its end by returning false; it is deleted here, after its own Update has
// returned.
void VRDevice::UpdateVRSplashScreen()
{
    if (m_SplashScreen != nullptr && !m_SplashScreen->Update())
        DeleteSplashScreen();
}

VRSplashScreen::VRSplashScreen(bool loadAsync, float minDuration, ColorRGBAf background, Vector3f position, float scale)
    : m_CameraObject(nullptr)
    , m_RootObject(nullptr)
    , m_LoadOperation(nullptr)
    , m_QuadMaterial(0)
    , m_Started(false)
    , m_Showing(true)
    , m_LoadAsync(loadAsync)
    , m_StartTime(0.0)
    , m_MinDuration(minDuration)
{
    m_CameraObject = &CreateGameObject("camera", "Transform", "Camera", nullptr);
    Camera* camera = static_cast<Camera*>(m_CameraObject->QueryComponentImplementation(ClassTraits_Camera::kClassID));
    if (camera != nullptr)
    {
        // With a splash texture the clear colour is black with zero alpha; the caller's background
        // is used only when no texture resolves.
        camera->SetBackgroundColor(GetVRSplashTexture() != nullptr ? ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f) : background);
        camera->Clear();
    }
    if (VRDevice* device = GetVRDevice())
        device->EnterPlayMode();
    m_RootObject = &CreateGameObject("SplashRootObject", "Transform", nullptr);
    Transform& root = m_RootObject->GetComponentTransform();
    // Parented to the camera for a moment so that the position and scale below are taken relative
    // to its pose.
    root.SetParent(&m_CameraObject->GetComponentTransform(), Transform::kKeepWorldPose);
    root.SetLocalPosition(position);
    root.SetLocalScale(Vector3f(scale, scale, 1.0f));
    // Detached again: the root stays where the camera looked when the splash began.
    root.SetParent(nullptr, Transform::kKeepWorldPose);
}

void VRSplashScreen::CreateSplashObjects()
{
    Texture2D* texture = GetVRSplashTexture();
    // A texture that no longer resolves shows a square quad without a picture.
    const float w = texture != nullptr ? (float)texture->GetDataWidth() : 1.0f;
    const float h = texture != nullptr ? (float)texture->GetDataHeight() : 1.0f;
    // Dividing by the length of (w, h, 1) keeps the aspect ratio and holds the quad's diagonal
    // just under 1 whatever the resolution. A 1024 x 512 texture gives n of about 1144.9 and a
    // scale of about 0.894 x 0.447; without a texture both sides are about 0.577. The added 1 also
    // keeps n above zero.
    const float n = std::sqrt(w * w + h * h + 1.0f);
    m_QuadMaterial = CreateSplashQuad(m_RootObject->GetComponentTransform(), PPtr<Texture2D>(texture),
                                      Vector3f(0.0f, 0.0f, 3.0f), Vector3f(w / n, h / n, 1.0f));
}

// Builds the quad from the built-in mesh and shader. The caller gets the material's instance ID
// instead of a pointer, so it holds no direct reference to the object.
int CreateSplashQuad(Transform& parent, PPtr<Texture2D> texture, const Vector3f& position, const Vector3f& scale)
{
    Orvel::GameObject& quad = CreateGameObject("Quad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    if (MeshFilter* filter = static_cast<MeshFilter*>(quad.QueryComponentImplementation(ClassTraits_MeshFilter::kClassID)))
        filter->SetSharedMesh(PPtr<Mesh>(static_cast<Mesh*>(resources.GetResource(kSplashMeshClassID, "Quad.fbx"))));
    Shader* shader = static_cast<Shader*>(resources.GetResource(kSplashShaderClassID, "Internal-GUITexture.shader"));
    Orvel::Material* material = Orvel::Material::CreateMaterial(shader, kSplashMaterialHideFlags);
    material->SetTexture(Lumora::FastPropertyName("_MainTex").index, static_cast<Texture2D*>(texture));
    if (MeshRenderer* renderer =
            static_cast<MeshRenderer*>(quad.QueryComponentImplementation(ClassTraits_MeshRenderer::kClassID)))
    {
        // The slot count is set first so that index 0 exists when the material is assigned.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Orvel::Material>(material), 0);
    }
    Transform& t = quad.GetComponentTransform();
    t.SetParent(&parent, Transform::kKeepWorldPose);
    // Position and scale are set after parenting, so they are relative to the parent and replace
    // what keeping the world pose had produced.
    t.SetLocalPosition(position);
    t.SetLocalScale(scale);
    return material->GetInstanceID();
}

// Moves at most one stage per call and returns true while the splash still needs calls. After the
// end m_CameraObject is null, so a further call just returns false again.
bool VRSplashScreen::Update()
{
    if (m_CameraObject == nullptr)
        return false;
    if (!m_Started)
    {
        CreateSplashObjects();
        if (m_LoadAsync && s_VRSplashServices.startFirstScene != nullptr)
        {
            // A null operation is allowed: the later stages then have nothing to wait for and go
            // by the minimum duration alone.
            m_LoadOperation = s_VRSplashServices.startFirstScene(true);
            // Lets the scene load but not take over while the quad is still showing.
            if (m_LoadOperation != nullptr)
                m_LoadOperation->SetAllowSceneActivation(false);
        }
        // Taken after the quad is built and the load started, so that work does not shorten the
        // display. A start at 10.0 with a minimum of 4.5 holds the splash until 14.5.
        m_StartTime = SplashClock();
        m_Started = true;
        return true;
    }
    if (SplashClock() < m_StartTime + m_MinDuration)
        return true;
    if (m_Showing)
    {
        if (m_LoadAsync && m_LoadOperation != nullptr && !SplashSceneLoaded(*m_LoadOperation))
            return true;
        // Hiding has a call of its own: returning true here puts activation off to a later update,
        // after the quad has been deactivated.
        m_RootObject->Deactivate(Orvel::kNormalDeactivate);
        m_Showing = false;
        return true;
    }
    if (m_LoadAsync)
    {
        if (m_LoadOperation != nullptr)
        {
            // Repeated on each call until the operation is done; the splash stays alive meanwhile
            // because it still holds the operation.
            m_LoadOperation->SetAllowSceneActivation(true);
            if (!m_LoadOperation->IsDone())
                return true;
        }
        // The objects belong to the open scene, so the pointers are dropped without destroying
        // anything. The operation is released only once it is done.
        m_RootObject = nullptr;
        m_CameraObject = nullptr;
        if (m_LoadOperation != nullptr)
            m_LoadOperation->Release();
        m_LoadOperation = nullptr;
        return false;
    }
    // Without background loading the current game scene is unloaded first and the first scene
    // started afterwards. The pointers are cleared beforehand because the unload may take their
    // objects with it.
    m_RootObject = nullptr;
    m_CameraObject = nullptr;
    if (s_VRSplashServices.unloadGameScene != nullptr)
        s_VRSplashServices.unloadGameScene();
    if (s_VRSplashServices.startFirstScene != nullptr)
        s_VRSplashServices.startFirstScene(false);
    return false;
}
