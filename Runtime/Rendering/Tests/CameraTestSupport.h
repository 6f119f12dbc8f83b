#pragma once

#include "Runtime/GfxDevice/GfxDeviceObjects.h"

// A fixture for camera tests: the object model, a headless screen of a chosen
// size, a recording graphics device with back buffers, cameras on game objects
// and the render trace.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/DisplayManager.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/Tests/RenderTraceTestSupport.h"
#include "Runtime/RenderRecords/Tests/MatrixKeepingGfxDevice.h"
#include "Runtime/Textures/RenderBufferManager.h"

/// A VR device whose answers the tests set.
class FakeVRDevice : public IVRDevice
{
public:
    void BeginFrameGfxThread(unsigned) override {}
    void EndFrameGfxThread(unsigned) override {}
    void EndEyeGfxThread(int) override {}
    bool GetActive() const override { return active; }
    bool GetEnabled() const override { return enabled; }
    bool GetOverrideFieldOfView() const override { return overrideFieldOfView; }
    bool GetOverrideAspect() const override { return overrideAspect; }
    bool GetOverrideStereoSeparation() const override { return overrideSeparation; }
    float GetFieldOfView() const override { return fieldOfView; }
    float GetAspect() const override { return aspect; }
    float GetStereoSeparation() const override { return separation; }
    Matrix4x4f GetViewMatrix(int eye) const override { return views[eye]; }
    Matrix4x4f GetProjectionMatrix(int eye) const override { return projections[eye]; }

    bool active = true;
    bool enabled = true;
    bool overrideFieldOfView = false;
    bool overrideAspect = false;
    bool overrideSeparation = false;
    float fieldOfView = 90.0f;
    float aspect = 2.0f;
    float separation = 0.1f;
    Matrix4x4f views[2];
    Matrix4x4f projections[2];
};

class CameraTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        m_OwnScreen = GetScreenManagerPtr() == nullptr;
        InitScreenManager();
        GetHeadlessScreenManagerPtr()->SetSize(1024, 768);
        m_SavedCaps = GetGraphicsCaps();
        // A device on which every rendering path runs.
        GetGraphicsCaps().hasRenderToTexture = true;
        GetGraphicsCaps().hasPrePassRenderLoop = true;
        GetGraphicsCaps().hasDeferredRenderLoop = true;
        device.MakeBackBuffers();
        SetGfxDevice(&device);
        m_SavedQuality = GetQualitySettingsPtr();
        QualitySettings* quality = NewObject<QualitySettings>(QualitySettings::GetClassIDStatic());
        quality->Reset();
        SetQualitySettingsPtr(quality);
        m_SavedPlayerSettings = GetPlayerSettingsPtr();
        PlayerSettings* player = NewObject<PlayerSettings>(PlayerSettings::GetClassIDStatic());
        player->Reset();
        player->usePlayerLog = false; // the console stays on the test's own output
        SetPlayerSettingsPtr(player);
    }
    void TearDown() override
    {
        // The pool's textures were made on this test's device: none outlives it.
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            pool->Cleanup();
        SetIVRDevice(nullptr);
        SetQualitySettingsPtr(m_SavedQuality);
        SetPlayerSettingsPtr(m_SavedPlayerSettings);
        GameObjectTest::TearDown();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        SetIVRDevice(nullptr);
        SetOrvelDisplayDevicesForTests({});
        GetRenderManager().SetCurrentCamera(nullptr);
        if (m_OwnScreen)
            ReleaseScreenManager();
    }

    /// A camera added to an active game object, as a component added by code.
    Camera& NewCamera(const Vector3f& position = Vector3f(0, 0, 0))
    {
        Orvel::GameObject& go = NewGameObject("Camera");
        go.GetComponentTransform().SetPosition(position);
        Camera* camera = static_cast<Camera*>(AddComponentUnchecked(go, ClassTraits_Camera::kClassID, nullptr, nullptr));
        EXPECT_NE(nullptr, camera);
        return *camera;
    }

    MatrixKeepingGfxDevice device;
    FakeVRDevice vr;
    /// The camera's passes are traced while the test runs (GetRenderStandInCalls).
    RenderTraceScope renderTrace;
    /// The current quality level, for changing its anti-aliasing.
    QualitySettings::QualitySetting& Quality()
    {
        return const_cast<QualitySettings::QualitySetting&>(GetQualitySettings().GetCurrent());
    }

private:
    GraphicsCaps m_SavedCaps;
    QualitySettings* m_SavedQuality = nullptr;
    PlayerSettings* m_SavedPlayerSettings = nullptr;
    bool m_OwnScreen = false;
};
