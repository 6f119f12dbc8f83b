/*
 * Checks the screenshot queue by capturing from a fake device that paints predictable pixels, then
 * decoding the PNG files written. In most tests QueueScreenshot stores a request,
 * UpdateCaptureScreenshot takes it and reads the device, and FinishAllCaptureScreenshot runs
 * before the test looks at the file; CaptureScreenshotImmediate does it in one call. The queue,
 * the current device and the player loop hooks live outside the tests, so the fixture sets them up
 * and puts them back. Super-sized captures are checked both for their pixels and for the camera,
 * texture and sRGB state during and after them.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Rendering/Tests/CameraRenderTestSupport.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Tests/ImageCodecFixtures.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
/// Captures fill every pixel with the number of the capture (1, 2, ...), so a
/// super-sized picture shows which tile each pixel came from.
class CaptureDevice : public ClearRecordingGfxDevice
{
public:
    // Stands in for reading the screen: the rectangle is recorded and the buffer is filled from
    // the capture count and the pixel index. The buffer must hold width * height * 4 bytes. With
    // failCapture set it returns false and leaves the buffer untouched, though the attempt is
    // still counted.
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override
    {
        Record("CaptureScreenshot");
        ++captures;
        lastRect = RectT<int>(left, bottom, width, height);
        // The hook runs after the count goes up but before the failure check, so it sees the
        // engine's state at the moment of reading, even for a capture that then fails.
        if (onCapture)
            onCapture();
        if (failCapture)
            return false;
        for (int i = 0; i < width * height; ++i)
        {
            // The count is cut to a byte, which is exact for the few captures a test makes.
            rgba32[i * 4 + 0] = (uint8_t)captures;
            // The index modulo 251 fits a byte and gives neighbouring rows different values. In a
            // capture 100 wide, pixel (5, 3) has index 305 and gets 54, while (5, 2) below it has
            // 205, so a row shift shows up in the file.
            rgba32[i * 4 + 1] = (uint8_t)(i % 251);
            rgba32[i * 4 + 2] = 7;
            rgba32[i * 4 + 3] = 255;
        }
        return true;
    }
    // Just remembers the flag, so a test can read which state the capture code had set at a given
    // moment.
    void SetSRGBWrite(bool enable) override { srgb = enable; }
    bool GetSRGBWrite() override { return srgb; }
    void SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter,
                          TextureWrapMode wrap, int anisoLevel, float mipBias, bool hasMipMap,
                          TextureColorSpace colorSpace, ShadowSamplingMode shadowSamplingMode) override
    {
        // The base class still handles the call; this override adds a record of the anisotropy by
        // texture.
        ClearRecordingGfxDevice::SetTextureParams(texture, dimension, filter, wrap, anisoLevel, mipBias, hasMipMap,
                                                  colorSpace, shadowSamplingMode);
        lastAniso[texture] = anisoLevel;
    }

    // Doubles as the red value of the next picture, so a test that checks colours over several
    // captures sets it back to 0 first.
    int captures = 0;
    bool failCapture = false;
    bool srgb = true;
    RectT<int> lastRect;
    // Called from inside CaptureScreenshot. Tests store lambdas here that refer to their own
    // locals, so no capture may run once the test body has returned.
    std::function<void()> onCapture;
    std::map<TextureID, int> lastAniso;  ///< the anisotropy each texture was last given
};

// Gives the tests a 100 x 50 screen, the fake device as current device, a temporary folder and an
// empty queue. The expected picture sizes below follow from that screen: factor 2 gives 200 x 100.
class ScreenshotTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        capture.MakeBackBuffers();
        // The global device pointer now refers to a member of this fixture, so a test that
        // installs another device must put this one back.
        SetGfxDevice(&capture);
        GetHeadlessScreenManagerPtr()->SetSize(100, 50);
        folder = testsupport::MakeTemporaryFolder("orvel-shots");
        ASSERT_FALSE(folder.empty());
        // The queue outlives a test, so a request left by an earlier one would otherwise be
        // captured here.
        ClearQueuedScreenshot();
        // Tests overwrite single hooks in this global; the copy lets TearDown restore the whole
        // set.
        savedHooks = gPlayerLoopCallbacks;
    }
    void TearDown() override
    {
        // Outstanding captures are finished before the folder they write into is removed and
        // before the base fixture is torn down.
        FinishAllCaptureScreenshot();
        ClearQueuedScreenshot();
        gPlayerLoopCallbacks = savedHooks;
        testsupport::RemoveTree(folder);
        CameraRenderTest::TearDown();
    }
    std::string Path(const char* name) const { return folder + "/" + name; }

    CaptureDevice capture;
    std::string folder;
    PlayerLoopCallbacks savedHooks;
};

// A player started without a graphics device takes the request and says why
// nothing is written; it asks no device for pixels.
TEST_F(ScreenshotTest, WithoutAGraphicsDeviceCapturesAreRefusedWithAWarning)
{
    // The device "-nographics" makes: a client with no worker and no API device.
    GfxDeviceClient client(false, kGfxCreateNoWorker);
    // The client is left without a real device and is told which renderer to report, since it has
    // none to ask.
    client.SetRealGfxDevice(nullptr);
    client.SetRendererWithoutRealDevice(kGfxRendererNull);
    SetGfxDevice(&client);
    g_ForcedNoGraphicsDevice = true;
    ASSERT_TRUE(IsRunningWithoutGraphicsDevice());
    {
        LogCapture log;
        // Both ways in are tried, the queue and the immediate call, and both must be refused with
        // the same wording.
        QueueScreenshot(Path("queued.png"), 2);
        UpdateCaptureScreenshot();
        CaptureScreenshotImmediate(Path("immediate.png"), 0, 0, 10, 10);
        FinishAllCaptureScreenshot();
        EXPECT_FALSE(IsScreenshotQueued());
        // Starts with the quote that closes the path, because the path is put in front of it
        // below.
        const std::string why = "\" not captured: the player runs without a graphics device (-nographics).\n";
        // Comparing the whole list also proves the order and that FinishAllCaptureScreenshot adds
        // no message of its own.
        EXPECT_EQ((std::vector<std::pair<std::string, int> >{{"Screenshot \"" + Path("queued.png") + why, 0x200},
                                                             {"Screenshot \"" + Path("immediate.png") + why, 0x200}}),
                  log.Messages());
    }
    EXPECT_FALSE(IsFileCreated(Path("queued.png")));
    EXPECT_FALSE(IsFileCreated(Path("immediate.png")));
    EXPECT_EQ(0, capture.captures);

    // The flag is global and the client is a local of this test, so both are undone before the
    // client is destroyed.
    g_ForcedNoGraphicsDevice = false;
    SetGfxDevice(&capture);
    EXPECT_FALSE(IsRunningWithoutGraphicsDevice());
}

TEST_F(ScreenshotTest, RequestsAreClampedMadeAbsoluteAndReplaced)
{
    // The factor asked for and the factor the queue should hold; the accepted range is 0 to 16, so
    // -3 becomes 0 and 40 becomes 16.
    struct Case
    {
        int asked, stored;
    };
    for (const Case& c : {Case{-3, 0}, Case{0, 0}, Case{1, 1}, Case{16, 16}, Case{40, 16}})
    {
        QueueScreenshot("shot.png", c.asked);
        std::string path;
        // Starts outside the accepted range, so a factor that was never written cannot pass for a
        // stored one.
        int factor = -1;
        ASSERT_TRUE(GetQueuedScreenshot(path, factor));
        EXPECT_EQ(c.stored, factor) << c.asked;
        // The path is made absolute when the request is queued, so the stored request no longer
        // depends on the current directory.
        EXPECT_EQ(PathToAbsolutePath("shot.png"), path);
    }
    // Reading the request in the loop did not take it from the queue; it stays until it is cleared
    // or captured.
    EXPECT_TRUE(IsScreenshotQueued());
    ClearQueuedScreenshot();
    EXPECT_FALSE(IsScreenshotQueued());
    UpdateCaptureScreenshot();
    EXPECT_EQ(0, capture.captures) << "nothing queued, nothing captured";
}

TEST_F(ScreenshotTest, PlainCaptureWritesTheScreenWithoutAlphaAndOnlyTheLastRequest)
{
    QueueScreenshot(Path("first.png"), 1);
    // The queue holds one request, so this one replaces the first, and its factor 0 also gives a
    // plain capture.
    QueueScreenshot(Path("second.png"), 0);
    UpdateCaptureScreenshot();
    EXPECT_FALSE(IsScreenshotQueued());
    FinishAllCaptureScreenshot();

    EXPECT_EQ(1, capture.captures);
    EXPECT_EQ(RectT<int>(0, 0, 100, 50), capture.lastRect);
    EXPECT_FALSE(IsFileCreated(Path("first.png")));
    const codecfixtures::DecodedPng picture = codecfixtures::ReadPngFile(Path("second.png"));
    EXPECT_EQ(100, picture.width);
    EXPECT_EQ(50, picture.height);
    EXPECT_EQ(2, picture.colorType) << "RGB without alpha";
    ASSERT_FALSE(picture.rgba.empty());
    // Red 1 marks the first capture and blue 7 is the device's constant, so these bytes came
    // through the device.
    EXPECT_EQ(1, picture.rgba[0]);
    EXPECT_EQ(7, picture.rgba[2]);
}

// Every pixel of the file is the captured pixel without its alpha, rows from
// the bottom as the device reads them, in a plain, a super-sized and an
// immediate capture.
TEST_F(ScreenshotTest, EveryPixelOfTheFileIsTheCapturedColour)
{
    struct Case
    {
        const char* name;
        int superSize; // -1: immediate, 20 x 10
        int width;
        int height;
    };
    const Case cases[] = { { "plain.png", 0, 100, 50 }, { "super.png", 2, 200, 100 }, { "now.png", -1, 20, 10 } };
    for (const Case& c : cases)
    {
        // Restarts the numbering, so the first tile of this case is 1 again.
        capture.captures = 0;
        if (c.superSize < 0)
        {
            CaptureScreenshotImmediate(Path(c.name), 0, 0, c.width, c.height);
        }
        else
        {
            QueueScreenshot(Path(c.name), c.superSize);
            UpdateCaptureScreenshot();
            FinishAllCaptureScreenshot();
        }
        const codecfixtures::DecodedPng picture = codecfixtures::ReadPngFile(Path(c.name));
        ASSERT_EQ(c.width, picture.width) << c.name;
        ASSERT_EQ(c.height, picture.height) << c.name;
        EXPECT_EQ(2, picture.colorType) << c.name;
        // Factors 0 and -1 both mean a single tile, so the formulas below then reduce to tile 1
        // and the plain pixel index.
        const int s = c.superSize > 1 ? c.superSize : 1;
        const int tileWidth = c.width / s;
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                // A factor s splits the picture into blocks of s x s pixels, one from each tile,
                // with tiles numbered along x first. For s = 2, pixel (3, 2) belongs to tile 1 + 0
                // * 2 + 1 = 2 and is that tile's pixel (1, 1), so with tiles 100 wide its index is
                // 1 * 100 + 1 = 101 and its colour is (2, 101, 7).
                const int tile = 1 + (y % s) * s + x % s;
                const int i = (y / s) * tileWidth + x / s;
                const std::vector<int> expected = { tile, i % 251, 7 };
                // The count rises on a mismatch alone, and the first three are printed, so a
                // broken picture does not flood the log while the total stays exact.
                if (picture.RgbFromBottom(x, y) != expected && wrong++ < 3)
                    ADD_FAILURE() << c.name << " at " << x << ", " << y << ": " << picture.RgbFromBottom(x, y)[0]
                                  << " " << picture.RgbFromBottom(x, y)[1] << " " << picture.RgbFromBottom(x, y)[2];
            }
        EXPECT_EQ(0, wrong) << c.name;
    }
}

TEST_F(ScreenshotTest, RequestsInConsecutiveFramesWriteBothFiles)
{
    QueueScreenshot(Path("a.png"), 0);
    UpdateCaptureScreenshot();
    // Queued after the first request was captured but before FinishAllCaptureScreenshot, so the
    // first file must survive a second request.
    QueueScreenshot(Path("b.png"), 0);
    UpdateCaptureScreenshot();
    FinishAllCaptureScreenshot();
    EXPECT_TRUE(IsFileCreated(Path("a.png")));
    EXPECT_TRUE(IsFileCreated(Path("b.png")));
}

TEST_F(ScreenshotTest, FailuresAreLoggedAndTheRequestDropped)
{
    {
        // A new log in each block makes its count start from nothing.
        LogCapture log;
        capture.failCapture = true;
        QueueScreenshot(Path("none.png"), 0);
        UpdateCaptureScreenshot();
        FinishAllCaptureScreenshot();
        EXPECT_EQ(1, log.Count("Failed to capture screen shot"));
        EXPECT_FALSE(IsScreenshotQueued());
        EXPECT_FALSE(IsFileCreated(Path("none.png")));
        // The queue is already empty, so this update must not reach the device and the count stays
        // at 1.
        UpdateCaptureScreenshot();
        EXPECT_EQ(1, capture.captures) << "a failed request is not retried";
    }
    {
        LogCapture log;
        capture.failCapture = false;
        // Here the capture works and the writing fails, as the folder does not exist, which gives
        // a different message.
        QueueScreenshot(Path("missing/folder/shot.png"), 0);
        UpdateCaptureScreenshot();
        FinishAllCaptureScreenshot();
        EXPECT_EQ(1, log.Count("Failed to store screen shot"));
    }
    {
        // A super-sized capture whose tiles the device cannot read.
        LogCapture log;
        capture.failCapture = true;
        // Factor 2 means four tiles, yet the failure is logged once for the picture and not once
        // per tile.
        QueueScreenshot(Path("none-big.png"), 2);
        UpdateCaptureScreenshot();
        FinishAllCaptureScreenshot();
        EXPECT_EQ(1, log.Count("Failed to capture screen shot"));
        EXPECT_FALSE(IsFileCreated(Path("none-big.png")));
    }
    {
        LogCapture log;
        capture.failCapture = true;
        CaptureScreenshotImmediate(Path("immediate.png"), 0, 0, 10, 10);
        EXPECT_EQ(1, log.Count("Failed to capture screen shot"));
        EXPECT_FALSE(IsFileCreated(Path("immediate.png")));
    }
}

TEST_F(ScreenshotTest, ImmediateCaptureWritesTheRectangleAtOnce)
{
    // No call to FinishAllCaptureScreenshot follows: the file must be complete when this returns.
    // The offset (3, 4) has to reach the device unchanged.
    CaptureScreenshotImmediate(Path("now.png"), 3, 4, 20, 10);
    EXPECT_EQ(RectT<int>(3, 4, 20, 10), capture.lastRect);
    const codecfixtures::DecodedPng picture = codecfixtures::ReadPngFile(Path("now.png"));
    EXPECT_EQ(20, picture.width);
    EXPECT_EQ(10, picture.height);
}

TEST_F(ScreenshotTest, SuperSizeInterleavesTilesRendersCamerasAndRestoresState)
{
    Camera& camera = NewCamera();
    GetRenderManager().AddRemoveCamerasDelayed();
    const Rectf viewport(0.0f, 0.0f, 0.5f, 1.0f);
    // A viewport other than the full screen, so that restoring it after the capture can be told
    // from resetting it.
    camera.SetNormalizedViewportRect(viewport);
    Matrix4x4f scripted;
    scripted.Get(0, 0) = 3.0f;
    camera.SetProjectionMatrix(scripted);
    // Reads the projection the camera works out by itself, then puts the scripted one back, so the
    // capture starts with the scripted matrix in place.
    const Matrix4x4f implicitProjection = [&] {
        Matrix4x4f keep = camera.GetProjectionMatrix();
        camera.ResetProjectionMatrix();
        Matrix4x4f result = camera.GetProjectionMatrix();
        camera.SetProjectionMatrix(keep);
        return result;
    }();

    // Three textures cover the cases of the bias change: a 2D texture with mip maps, one without,
    // and a cube map.
    Texture2D* mipped = NewObject<Texture2D>(ClassTraits_Texture2D::kClassID);
    ASSERT_TRUE(mipped->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask, 1, -1, 0));
    mipped->SetMipMapBias(0.5f);
    Texture2D* flat = NewObject<Texture2D>(ClassTraits_Texture2D::kClassID);
    ASSERT_TRUE(flat->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, -1, 0));
    flat->SetMipMapBias(0.25f);
    Cubemap* cube = NewObject<Cubemap>(ClassTraits_Cubemap::kClassID);
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask));
    cube->SetMipMapBias(0.5f);

    // Taken before the capture, to compare with the limits after it.
    int minAniso = 0, maxAniso = 0;
    TextureSettings::GetAnisoLimits(minAniso, maxAniso);
    std::vector<float> mippedBias, flatBias, cubeBias;
    std::vector<int> anisoDuring;
    std::vector<Matrix4x4f> projections;
    // Samples bias, limits and projection once per tile, while the capture's temporary state is in
    // force.
    capture.onCapture = [&] {
        mippedBias.push_back(mipped->GetSettings().m_MipBias);
        flatBias.push_back(flat->GetSettings().m_MipBias);
        cubeBias.push_back(cube->GetSettings().m_MipBias);
        int lo = 0, hi = 0;
        TextureSettings::GetAnisoLimits(lo, hi);
        anisoDuring.push_back(lo);
        anisoDuring.push_back(hi);
        projections.push_back(camera.GetProjectionMatrix());
    };
    // The overlay hook below is a lambda without captures, so it reaches the device and hands back
    // its result through statics.
    static bool s_SRGBInOverlay = true;
    static CaptureDevice* s_Device = nullptr;
    s_Device = &capture;
    gPlayerLoopCallbacks.IMGUIRenderOverlays = [](int display) {
        EXPECT_EQ(0, display);
        s_SRGBInOverlay = s_Device->GetSRGBWrite();
    };
    // Starts switched on, so that the hook finding it off proves the capture switched it off for
    // the overlays.
    capture.srgb = true;

    QueueScreenshot(Path("big.png"), 2);
    UpdateCaptureScreenshot();
    FinishAllCaptureScreenshot();

    ASSERT_EQ(4, capture.captures) << "one capture per tile";
    EXPECT_EQ(4u, capture.clears.size()) << "the camera rendered once per tile";
    for (size_t i = 0; i < mippedBias.size(); ++i)
    {
        // In this factor 2 capture the bias falls from 0.5 to -1.5, and it must be the same for
        // the four tiles: a change that piled up from tile to tile would fail here.
        EXPECT_FLOAT_EQ(-1.5f, mippedBias[i]);
        EXPECT_FLOAT_EQ(0.25f, flatBias[i]) << "no mip maps: bias kept";
        EXPECT_FLOAT_EQ(0.5f, cubeBias[i]) << "a cube map keeps its bias";
    }
    // The lower and upper limits are both in this list, so anisotropy is pinned to 16 during the
    // capture.
    for (int value : anisoDuring)
        EXPECT_EQ(16, value);
    EXPECT_FALSE(s_SRGBInOverlay);
    EXPECT_TRUE(capture.srgb) << "sRGB writing restored";

    // Tile (tx, ty) shifts the perspective projection by (tx/2 - 0.5) pixels.
    const Rectf rect = camera.GetCameraRect(true);
    ASSERT_EQ(4u, projections.size());
    // Captures come with tx running fastest, so index ty * 2 + tx finds a tile. Dividing by half
    // the width turns pixels into clip units, which span -1 to 1: for a rect 50 wide, -0.5 pixels
    // is -0.5 / 25 = -0.02.
    EXPECT_FLOAT_EQ(implicitProjection.Get(0, 2) + (-0.5f) / (rect.width * 0.5f), projections[0].Get(0, 2));
    EXPECT_FLOAT_EQ(implicitProjection.Get(0, 2) + (0.0f) / (rect.width * 0.5f), projections[1].Get(0, 2));
    // Index 2 is tile (0, 1), whose vertical shift is 1 / 2 - 0.5 = 0.
    EXPECT_FLOAT_EQ(implicitProjection.Get(1, 2) + (0.0f) / (rect.height * 0.5f), projections[2].Get(1, 2));

    EXPECT_FLOAT_EQ(0.5f, mipped->GetSettings().m_MipBias);
    EXPECT_FLOAT_EQ(0.5f, cube->GetSettings().m_MipBias);
    int lo = 0, hi = 0;
    TextureSettings::GetAnisoLimits(lo, hi);
    EXPECT_EQ(minAniso, lo);
    EXPECT_EQ(maxAniso, hi);
    EXPECT_EQ(viewport, camera.GetNormalizedViewportRect());
    // The camera ends on its implicit matrix: unlike the viewport, a scripted projection does not
    // survive a super-sized capture.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(implicitProjection[i], camera.GetProjectionMatrix()[i]) << "the script's projection is gone";

    const codecfixtures::DecodedPng picture = codecfixtures::ReadPngFile(Path("big.png"));
    ASSERT_EQ(200, picture.width);
    ASSERT_EQ(100, picture.height);
    EXPECT_EQ(2, picture.colorType) << "RGB without alpha";
    // Rows are stored top first; the image's row 0 (bottom) is the file's last row.
    auto red = [&](int x, int y) { return picture.RgbFromBottom(x, y)[0]; };
    EXPECT_EQ(1, red(0, 0)) << "tile (0, 0)";
    EXPECT_EQ(2, red(1, 0)) << "tile (1, 0)";
    EXPECT_EQ(3, red(0, 1)) << "tile (0, 1)";
    EXPECT_EQ(4, red(1, 1)) << "tile (1, 1)";
    // The 2 x 2 pattern repeats over the picture: x = 3 is odd and y = 2 is even, which is tile
    // (1, 0) again.
    EXPECT_EQ(2, red(3, 2));
}

// A texture made while a super-sized capture runs (a render texture or an
// atlas that a camera makes on its first render, say) is given the limits in
// force after the capture, not the capture's own.
TEST_F(ScreenshotTest, ATextureMadeDuringASuperSizedCaptureEndsWithTheLimitsRestored)
{
    NewCamera();
    GetRenderManager().AddRemoveCamerasDelayed();
    Texture2D* made = nullptr;
    // Creates the texture in the first tile and does nothing in the later ones, so the texture
    // lives through the rest of the capture and its end.
    capture.onCapture = [&] {
        if (made != nullptr)
            return;
        made = NewObject<Texture2D>(ClassTraits_Texture2D::kClassID);
        ASSERT_TRUE(made->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask, 1, -1, 0));
        // Sends the settings to the device at once, so lastAniso has an entry made under the
        // capture's limits.
        made->ApplySettings();
        EXPECT_EQ(16, capture.lastAniso[made->GetTextureID()]) << "the capture's limits while it runs";
    };

    QueueScreenshot(Path("made.png"), 2);
    UpdateCaptureScreenshot();
    FinishAllCaptureScreenshot();

    ASSERT_NE(nullptr, made);
    const int restored = made->GetSettings().GetAniso();
    // Were both values 16, the last check would pass without any restoring, so the test stops here
    // instead.
    ASSERT_NE(16, restored) << "the limits in force outside the capture differ from the capture's";
    // The device must have been given the settings again after the capture, for a texture that did
    // not exist when the capture began.
    EXPECT_EQ(restored, capture.lastAniso[made->GetTextureID()]);
}

TEST_F(ScreenshotTest, OrthographicTilesMoveTheTranslation)
{
    Camera& camera = NewCamera();
    GetRenderManager().AddRemoveCamerasDelayed();
    camera.SetOrthographic(true);
    // Drops any set matrix, so the projection follows the orthographic setting.
    camera.ResetProjectionMatrix();
    const Matrix4x4f implicitProjection = camera.GetProjectionMatrix();
    std::vector<Matrix4x4f> projections;
    capture.onCapture = [&] { projections.push_back(camera.GetProjectionMatrix()); };

    QueueScreenshot(Path("ortho.png"), 2);
    UpdateCaptureScreenshot();
    FinishAllCaptureScreenshot();

    const Rectf rect = camera.GetCameraRect(true);
    ASSERT_EQ(4u, projections.size());
    // Without a perspective divide by depth the shift goes into the translation column. Its sign
    // is the reverse of the perspective case, where w is -z and the divide flips the third
    // column's offset: 0.5 here and -0.5 there move the picture the same way.
    EXPECT_FLOAT_EQ(implicitProjection.Get(0, 3) + 0.5f / (rect.width * 0.5f), projections[0].Get(0, 3));
    EXPECT_FLOAT_EQ(implicitProjection.Get(1, 3) + 0.5f / (rect.height * 0.5f), projections[0].Get(1, 3));
    EXPECT_FLOAT_EQ(implicitProjection.Get(0, 2), projections[0].Get(0, 2));
    // The last tile is (1, 1), whose shift is 1 / 2 - 0.5 = 0, so its translation is the camera's
    // own.
    EXPECT_FLOAT_EQ(implicitProjection.Get(1, 3), projections[3].Get(1, 3));
}
} // namespace

TEST_F(ScreenshotTest, EachSuperSizedTileEndsTheVRFrameBeforeItIsRead)
{
    // A device that composes its eyes at the frame's end (the split device)
    // must have put the tile's picture together before it is captured.
    NewCamera();
    GetRenderManager().AddRemoveCamerasDelayed();
    // The hook captures nothing and reaches the list through this static pointer, which is reset
    // at the end because the list is a local.
    static std::vector<std::string>* s_Order = nullptr;
    std::vector<std::string> order;
    s_Order = &order;
    gPlayerLoopCallbacks.VREndFrame = []() { s_Order->push_back("VREndFrame"); };
    capture.onCapture = [&] { order.push_back("capture"); };
    // A plain capture reads the back buffer without ending a VR frame; factor 2 must give four
    // pairs, with the frame ended just before its tile is read.
    const struct
    {
        int superSize;
        std::vector<std::string> expected;
    } cases[] = {
        {0, {"capture"}},
        {2, {"VREndFrame", "capture", "VREndFrame", "capture", "VREndFrame", "capture", "VREndFrame", "capture"}},
    };
    for (const auto& c : cases)
    {
        order.clear();
        QueueScreenshot(Path("vr.png"), c.superSize);
        UpdateCaptureScreenshot();
        FinishAllCaptureScreenshot();
        EXPECT_EQ(c.expected, order) << "super size " << c.superSize;
    }
    s_Order = nullptr;
}
