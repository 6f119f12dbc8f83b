#pragma once

// Fixtures for the lighting tests: game objects with lights, render settings
// in the active-scene slot, a chosen colour space, the built-in "Soft.psd"
// registered as a square texture, and a recording graphics device.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Lighting/HaloManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/Textures/Texture2D.h"

namespace lightingtests
{
/// Makes GetActiveColorSpace answer space while it lives (player settings with
/// that space on a device with sRGB support).
class ScopedColorSpace
{
public:
    explicit ScopedColorSpace(ColorSpace space)
        : m_Previous(GetPlayerSettingsPtr()), m_HadSRGB(GetGraphicsCaps().hasSRGBReadWrite)
    {
        GetGraphicsCaps().hasSRGBReadWrite = true;
        m_Settings.m_ActiveColorSpace = space;
        // A first log line while these settings stand (a worker thread's, say)
        // would otherwise open the player log file and take the test's output.
        m_Settings.usePlayerLog = false;
        SetPlayerSettingsPtr(&m_Settings);
    }
    /// Another space from the same settings (worker threads that read the
    /// settings meanwhile keep seeing the same object).
    void SetSpace(ColorSpace space) { m_Settings.m_ActiveColorSpace = space; }
    ~ScopedColorSpace()
    {
        SetPlayerSettingsPtr(m_Previous);
        GetGraphicsCaps().hasSRGBReadWrite = m_HadSRGB;
        SetActiveColorSpaceForTests(kUninitializedColorSpace);
    }

private:
    PlayerSettings m_Settings;
    PlayerSettings* m_Previous;
    bool m_HadSRGB;
};

/// A transfer root for an object's own Transfer, so that the test-support readers take it.
template<class T>
struct Fields
{
    T* object;
    static const char* GetTypeString() { return ClassTraitsByID<T::GetClassIDStatic()>::kName; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        object->Transfer(transfer);
    }
};

/// The direct child of the root named name in tree (null iterator when none).
inline TypeTreeIterator FindField(const TypeTree& tree, const char* name)
{
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        if (std::string(child.Name()) == name)
            return child;
    }
    return TypeTreeIterator();
}

class LightingTest : public GameObjectTest
{
protected:
    static void SetUpTestSuite()
    {
        GameObjectTest::SetUpTestSuite();
        Lumora::CommonPropertyNames::StaticInitialize();
        keywords::Initialize();
    }

    void SetUp() override
    {
        GameObjectTest::SetUp();
        InitializeHaloManager();
        m_SavedCaps = gGraphicsCaps;
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
    }

    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        if (m_SoftID != 0)
            GetBuiltinResourceManager().RegisterResource(Texture2D::GetClassIDStatic(), "Soft.psd", 0);
        GameObjectTest::TearDown();
        CleanupHaloManager();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        gGraphicsCaps = m_SavedCaps;
    }

    /// A light of the type on a new active game object (named name, on layer 0).
    Light& NewLight(LightType type, const char* name = "Light")
    {
        Orvel::GameObject& go = NewGameObject(name);
        Light* light = static_cast<Light*>(AddComponentUnchecked(go, ClassTraits_Light::kClassID, nullptr, nullptr));
        light->SetType(type);
        return *light;
    }

    /// A light of the type at position, its shared data changed by edit when one is given.
    Light& MakeLight(LightType type, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f),
                     const std::function<void(SharedLightData&)>& edit = nullptr)
    {
        Light& light = NewLight(type);
        light.GetGameObject().QueryComponentTransform()->SetPosition(position);
        if (edit)
        {
            light.UnshareLightData();
            edit(light.GetWritableLightData());
            light.Precalc();
        }
        return light;
    }

    /// A run-time 2D texture of the size, destroyed after the test.
    Texture2D& NewTexture(int width, int height)
    {
        Texture2D* texture = NewObject<Texture2D>(ClassTraits_Texture2D::kClassID);
        texture->Reset();
        texture->InitTexture(width, height, kTexFormatAlpha8, 0);
        return *texture;
    }

    /// Registers a square "Soft.psd" texture as a built-in resource; returns its instance ID.
    int RegisterSoftCookie()
    {
        m_SoftID = NewTexture(32, 32).GetInstanceID();
        GetBuiltinResourceManager().RegisterResource(Texture2D::GetClassIDStatic(), "Soft.psd", m_SoftID);
        return m_SoftID;
    }

    /// Reset render settings, in the active-scene slot unless told otherwise.
    RenderSettings& NewRenderSettings(bool active = true)
    {
        RenderSettings* settings = NewObject<RenderSettings>(ClassTraits_RenderSettings::kClassID);
        settings->Reset();
        if (active)
            SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
        return *settings;
    }

    /// A built-in vector of the device by name.
    Vector4f BuiltinVector(const char* name)
    {
        int slot = -1;
        EXPECT_TRUE(IsVectorBuiltinParam(name, &slot)) << name;
        return m_Device.GetBuiltinParamValues().GetVectorParam(slot);
    }

    RecordingGfxDevice m_Device;
    GraphicsCaps m_SavedCaps;
    int m_SoftID = 0;
};

/// The bytes of a as a standard vector, for comparisons.
inline std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& a)
{
    return std::vector<uint8_t>(a.begin(), a.end());
}

inline void ExpectVectorNear(const Vector4f& expected, const Vector4f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

inline void ExpectColorNear(const ColorRGBAf& expected, const ColorRGBAf& actual, float tolerance = 1e-5f)
{
    ExpectVectorNear(Vector4f(expected.r, expected.g, expected.b, expected.a),
                     Vector4f(actual.r, actual.g, actual.b, actual.a), tolerance);
}
}
