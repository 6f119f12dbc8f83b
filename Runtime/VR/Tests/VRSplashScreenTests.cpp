// The VR splash screen with a test clock and a first scene whose load the
// test finishes: the quad's size and place, the minimum time, the wait for
// the load, the activation and the device's ownership of the splash.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/VR/VRDevices.h"
#include "Runtime/VR/VRSplashScreen.h"

namespace
{
/// A first-scene load the test performs and integrates.
class SplashLoad : public PreloadManagerOperation
{
public:
    // Loading does no work of its own; the tests move the operation along with SetStatus.
    void Perform() override {}
    void SetAllowSceneActivation(bool allow) override { allowed = allow; }
    bool GetAllowSceneActivation() override { return allowed; }
    // It starts as true, so finding it false later proves that the splash held activation back.
    bool allowed = true;
};

// State shared with the splash services, whose lambdas capture nothing. The test moves the clock
// by writing now, calls logs the scene services in order, and load is the last asynchronous load
// handed out.
struct SplashWorld
{
    double now = 0.0;
    SplashLoad* load = nullptr;
    std::vector<std::string> calls;
};
SplashWorld g_SplashWorld;

/// A split device that records its play-mode entry.
class SplashDevice : public VRDeviceSplit
{
public:
    void OnEnterPlayMode() override
    {
        // The entry is counted and then passed on, so the device still enters play mode as usual.
        ++entries;
        VRDeviceSplit::OnEnterPlayMode();
    }
    int entries = 0;
};

class VRSplashScreenTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        g_SplashWorld = SplashWorld();
        // Only an asynchronous start returns an operation to wait for; a start at once returns
        // null and leaves load untouched.
        SetVRSplashServices({[](bool async) -> AsyncOperation* {
                                 g_SplashWorld.calls.push_back(async ? "StartFirstScene async" : "StartFirstScene");
                                 if (!async)
                                     return nullptr;
                                 g_SplashWorld.load = new SplashLoad();
                                 // The operation now has two references: the one from its creation
                                 // goes to the splash, and this one keeps it readable after the
                                 // splash has let go.
                                 g_SplashWorld.load->Retain();  // the player's own reference
                                 return g_SplashWorld.load;
                             },
                             []() { g_SplashWorld.calls.push_back("UnloadGameScene"); },
                             []() { return g_SplashWorld.now; }});
        // The module gets a pointer to a fixture member, so TearDown has to take it out again
        // before the fixture is destroyed.
        SetIVRDevice(&device);
    }
    void TearDown() override
    {
        // The splash goes first, while its device, the load and the services are all still there.
        device.DeleteSplashScreen();
        SetIVRDevice(nullptr);
        // Tests that release the load themselves set the pointer to null, which keeps this from
        // releasing it twice.
        if (g_SplashWorld.load != nullptr)
            g_SplashWorld.load->Release();
        SetVRSplashServices({nullptr, nullptr, nullptr});
        CameraTest::TearDown();
    }

    // Creates a blank texture of the given size and makes it the project's splash picture, which
    // the splash looks up through the player settings.
    Texture2D* SplashTexture(int width, int height)
    {
        Texture2D* texture = NewObject<Texture2D>(ClassTraits_Texture2D::kClassID);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0));
        GetPlayerSettings().m_VirtualRealitySplashScreen = PPtr<Texture2D>(texture);
        return texture;
    }
    /// The splash's quad: the root's only child.
    Transform* Quad(VRSplashScreen& splash)
    {
        Transform& root = splash.GetRootObject()->GetComponentTransform();
        // Any other number of children gives null, so callers check the result before they use it.
        return root.GetChildrenCount() == 1 ? &root.GetChild(0) : nullptr;
    }
    /// Runs updates at time until the splash says it is done or limit updates passed; the updates run.
    int RunUntilDone(VRSplashScreen& splash, double time, int limit)
    {
        g_SplashWorld.now = time;
        for (int i = 1; i <= limit; ++i)
        {
            if (!splash.Update())
                return i;
        }
        return 0;
    }

    SplashDevice device;
};

TEST_F(VRSplashScreenTest, TheQuadTakesTheTexturesShapeThreeAheadOfTheStartingView)
{
    // The scales fit width and height divided by the length of (width, height, 1): 640 / 800.0006
    // is 0.8, and a 1x1 texture gives 1 / sqrt(3) = 0.57735.
    const struct
    {
        int width, height;
        float x, y;
    } cases[] = {{640, 480, 0.8f, 0.6f}, {1024, 512, 0.894427f, 0.447213f}, {1, 1, 0.57735f, 0.57735f}};
    for (const auto& c : cases)
    {
        SplashTexture(c.width, c.height);
        VRSplashScreen splash(true, 4.5f, ColorRGBAf(0, 0, 1, 1), Vector3f(0, 0, 0), 1.0f);
        // The head turns after the splash began: the root stays put.
        Transform& camera = splash.GetCameraObject()->GetComponentTransform();
        // A yaw of 45 degrees, set before the first update. If the root followed the camera, the
        // quad would end up near x = 1 + 2.12 instead of 0.
        camera.SetLocalRotation(Quaternionf(0.0f, 0.3826834f, 0.0f, 0.9238795f));
        camera.SetLocalPosition(Vector3f(1, 2, 3));
        ASSERT_TRUE(splash.Update());
        Transform* quad = Quad(splash);
        ASSERT_NE(nullptr, quad) << c.width << "x" << c.height;
        EXPECT_NEAR(c.x, quad->GetLocalScale().x, 1e-5f) << c.width << "x" << c.height;
        EXPECT_NEAR(c.y, quad->GetLocalScale().y, 1e-5f) << c.width << "x" << c.height;
        EXPECT_NEAR(1.0f, quad->GetLocalScale().z, 1e-5f);
        EXPECT_NEAR(3.0f, quad->GetLocalPosition().z, 1e-5f);
        EXPECT_NEAR(3.0f, quad->GetPosition().z, 1e-5f) << "where the camera looked at the start";
        EXPECT_NEAR(0.0f, quad->GetPosition().x, 1e-5f);
        // The splash hands out the material's instance ID, which has to be resolved to an object
        // first.
        Orvel::Material* material = dynamic_cast<Orvel::Material*>(Object::IDToPointer(splash.GetQuadMaterial()));
        ASSERT_NE(nullptr, material);
        EXPECT_EQ(61, material->GetHideFlags());
        // The splash never finished: its reference and the player's go here.
        ASSERT_NE(nullptr, g_SplashWorld.load);
        g_SplashWorld.load->Release();
        g_SplashWorld.load->Release();
        // Both references are gone, and with null here TearDown does not release the load again.
        g_SplashWorld.load = nullptr;
    }
}

TEST_F(VRSplashScreenTest, TheSplashStaysItsMinimumTimeAndUntilTheSceneIsLoaded)
{
    SplashTexture(640, 480);
    // The splash hides at the later of its 4.5 second minimum and the end of the load: loaded at 1
    // gives 4.5, loaded at 10 gives 10.
    const struct
    {
        double loadedAt;
        double hiddenAt;
    } cases[] = {{1.0, 4.5}, {10.0, 10.0}};
    for (const auto& c : cases)
    {
        // Starting at 100 shows that the minimum is measured from the start of the splash; against
        // the bare clock value it would be over at once.
        g_SplashWorld.now = 100.0;
        g_SplashWorld.calls.clear();
        VRSplashScreen splash(true, 4.5f, ColorRGBAf(0, 0, 1, 1), Vector3f(0, 0, 0), 1.0f);
        ASSERT_TRUE(splash.Update());
        ASSERT_NE(nullptr, g_SplashWorld.load);
        EXPECT_EQ(std::vector<std::string>{"StartFirstScene async"}, g_SplashWorld.calls);
        EXPECT_FALSE(g_SplashWorld.load->allowed) << "activation held back";
        // Time passes in steps of a quarter second; the load finishes at loadedAt.
        double hidden = -1.0;
        // Quarter seconds are exact in binary, so the times can be compared without a tolerance.
        // If the splash never hides, the loop ends at 12 and hidden stays -1, which fails the
        // check below.
        for (double t = 0.25; t <= 12.0 && hidden < 0.0; t += 0.25)
        {
            g_SplashWorld.now = 100.0 + t;
            if (t >= c.loadedAt)
                g_SplashWorld.load->SetStatus(PreloadManagerOperation::kPerformed);
            ASSERT_TRUE(splash.Update());
            if (!splash.GetShowing())
                hidden = t;
        }
        EXPECT_DOUBLE_EQ(c.hiddenAt, hidden) << "loaded at " << c.loadedAt;
        EXPECT_FALSE(splash.GetRootObject()->IsActive());
        // Then the scene is activated and integrated: the splash is done.
        ASSERT_TRUE(splash.Update());
        EXPECT_TRUE(g_SplashWorld.load->allowed);
        g_SplashWorld.load->SetStatus(PreloadManagerOperation::kIntegrated);
        EXPECT_FALSE(splash.Update());
        EXPECT_FALSE(splash.Update()) << "stays done";
        // One release is enough here, because a finished splash has already given up its own
        // reference.
        g_SplashWorld.load->Release();
        g_SplashWorld.load = nullptr;
    }
}

TEST_F(VRSplashScreenTest, TheDeviceShowsTheSplashOnlyWithAResolvingTexture)
{
    EXPECT_FALSE(device.GetShowVRSplashScreen()) << "a project without a splash texture starts its scene directly";
    Texture2D* texture = SplashTexture(640, 480);
    EXPECT_TRUE(device.GetShowVRSplashScreen());
    // The splash texture is still set at this point, so the refusal comes from the null device
    // itself.
    VRDeviceNull none;
    EXPECT_FALSE(none.GetShowVRSplashScreen());

    device.CreateVRSplashScreen();
    VRSplashScreen* splash = device.GetSplashScreen();
    ASSERT_NE(nullptr, splash);
    EXPECT_EQ(1, device.entries) << "the splash puts the device in play mode";
    // A second call must not replace the running splash, which would restart its time and its
    // load.
    device.CreateVRSplashScreen();
    EXPECT_EQ(splash, device.GetSplashScreen()) << "once";

    // The texture gone by the first update: a square quad without a picture.
    GetPlayerSettings().m_VirtualRealitySplashScreen = PPtr<Texture2D>();
    (void)texture;
    g_SplashWorld.now = 0.0;
    device.UpdateVRSplashScreen();
    Transform* quad = Quad(*splash);
    ASSERT_NE(nullptr, quad);
    EXPECT_NEAR(quad->GetLocalScale().x, quad->GetLocalScale().y, 1e-6f);
    g_SplashWorld.now = 5.0;
    // The load jumps straight to integrated, so the splash has to accept a scene that is already
    // further along than performed.
    g_SplashWorld.load->SetStatus(PreloadManagerOperation::kIntegrated);
    // Hiding, activating and finishing take several updates. The device deletes the splash during
    // the last one, so the local pointer must not be used after this loop.
    for (int i = 0; i < 4 && device.GetSplashScreen() != nullptr; ++i)
        device.UpdateVRSplashScreen();
    EXPECT_EQ(nullptr, device.GetSplashScreen()) << "deleted once done";
}

TEST_F(VRSplashScreenTest, ASplashLoadingAtOnceUnloadsTheGameSceneAndStartsTheFirstScene)
{
    SplashTexture(64, 64);
    VRSplashScreen splash(false, 4.5f, ColorRGBAf(0, 0, 1, 1), Vector3f(0, 0, 0), 1.0f);
    // With the clock at 0 three updates pass without an end, and neither scene service has been
    // called.
    EXPECT_EQ(0, RunUntilDone(splash, 0.0, 3)) << "the minimum time first";
    EXPECT_TRUE(g_SplashWorld.calls.empty());
    // The first update at 5.0 is past the 4.5 second minimum and hides the splash; the second
    // reports the end, with no load to wait for.
    EXPECT_EQ(2, RunUntilDone(splash, 5.0, 3)) << "hidden, then done";
    // The order matters: the game scene is unloaded before the first scene starts.
    EXPECT_EQ((std::vector<std::string>{"UnloadGameScene", "StartFirstScene"}), g_SplashWorld.calls);
}
}
