// Web-camera textures over synthetic cameras: the device list and its unique
// names, device selection, the capture set-up (presets by width, frame-rate
// ranges), the frame flow into the texture and the device registry.

#include <gtest/gtest.h>

#include "Platform/AVFoundation/SyntheticCapture.h"
#include "Platform/AVFoundation/Tests/FakeV4L2.h"
#include "Platform/AVFoundation/Tests/FrameWriters.h"
#include "Platform/AVFoundation/V4L2Capture.h"
#include "Runtime/Video/Tests/VideoTestSupport.h"
#include "Runtime/Video/WebCamCapture.h"
#include "Runtime/Video/WebCamTexture.h"

using namespace movietest;

namespace
{
// Cameras added to capture.backend belong to one test: gtest builds a new fixture object for each,
// so the device list starts empty every time.
class WebCamTextureTest : public VideoTest
{
protected:
    // An empty name stands for the first camera in the list. No camera is touched here; the device
    // is looked up at the first Play, so a test can still change the requested size and rate after
    // this call.
    WebCamTexture* NewWebCam(const std::string& name = std::string())
    {
        WebCamTexture* texture = static_cast<WebCamTexture*>(Produce(WebCamTexture::GetClassIDStatic()));
        texture->m_DeviceName = name;
        return texture;
    }
    // Matches the whole message text, not a part of it, so a change of wording in
    // WebCamTexture.cpp shows up here.
    static bool Logged(const GfxTestLogCapture& log, const std::string& text)
    {
        for (const auto& message : log.messages)
            if (message.first == text)
                return true;
        return false;
    }

    avf::ScopedSyntheticCapture capture;
};

TEST_F(WebCamTextureTest, NamesAreMadeUniqueAndNamesSelectDevices)
{
    // All four cameras report the same name, and the one at index 1 faces front, which is why
    // list[1] alone has flag 1.
    for (int i = 0; i < 4; ++i)
        capture.backend.AddDevice("Cam", i == 1 ? avf::AVCaptureDevicePositionFront : avf::AVCaptureDevicePositionBack);
    WebCamDeviceList list;
    WebCamTexture::GetDeviceNames(list, true);
    ASSERT_EQ(4u, list.size());
    EXPECT_EQ("Cam", list[0].name);
    EXPECT_EQ("Cam 1", list[1].name);
    // The suffixes pile up because each try appends to the last one: the third camera finds "Cam"
    // and "Cam 1" taken and ends as "Cam 1 2", the fourth goes one step further.
    EXPECT_EQ("Cam 1 2", list[2].name);
    EXPECT_EQ("Cam 1 2 3", list[3].name);
    EXPECT_EQ(0, list[0].flags);
    EXPECT_EQ(1, list[1].flags);

    WebCamTexture* texture = NewWebCam();
    EXPECT_EQ(0, texture->GetDeviceIdFromDeviceList(""));
    EXPECT_EQ(2, texture->GetDeviceIdFromDeviceList("Cam 1 2"));
    // With no name set, GetDevice reports the first listed camera, the same one that the empty
    // name selects as index 0.
    EXPECT_EQ("Cam", texture->GetDevice());
    GfxTestLogCapture log;
    EXPECT_EQ(-1, texture->GetDeviceIdFromDeviceList("Rear"));
    EXPECT_TRUE(Logged(log, "Cannot find webcam device Rear."));
}

TEST_F(WebCamTextureTest, WithoutCamerasNothingIsFoundAndPlayStillPlays)
{
    WebCamTexture* texture = NewWebCam();
    EXPECT_EQ("no camera available.", texture->GetDevice());
    {
        GfxTestLogCapture log;
        EXPECT_EQ(-1, texture->GetDeviceIdFromDeviceList(""));
        EXPECT_TRUE(Logged(log, "No available webcams are found. Either there is no webcam connected, or they are all "
                                "in use by other applications (like Skype)."));
    }
    GfxTestLogCapture log;
    // Create finds no device and leaves the controller null, yet Play still sets the playing flag.
    // That is why IsPlaying and IsRunning differ here, and why the update below has no frame to
    // take.
    texture->Play();
    EXPECT_TRUE(texture->IsPlaying());
    EXPECT_FALSE(texture->IsRunning());
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_FALSE(texture->DidUpdateThisFrame());

    // This differs from an empty device list: the whole capture class is missing, so
    // GetDeviceNames logs its own message and returns before asking for devices.
    capture.backend.classAvailable = false;
    WebCamDeviceList list;
    WebCamTexture::GetDeviceNames(list, true);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(Logged(log, "Video Capture is not available on this device. Make sure you are running iOS 4.0 or newer"));
}

TEST_F(WebCamTextureTest, PresetsArePickedByWidthAndRatesByTheClosestRange)
{
    avf::SyntheticCaptureDevice& device = capture.backend.AddDevice("Cam");
    // The two ranges meet at 15. A request of 24 is clamped to 15 in the first (distance 9) and
    // fits the second (distance 0), so the second range's durations are expected below.
    device.ranges = {{1, 15, 1.0 / 15, 1.0}, {15, 30, 1.0 / 30, 1.0 / 15}};
    struct Case
    {
        int width;
        bool refuse640;
        const char* preset;
    };
    // Two rows are ties: 560 is 80 away from both 480 and 640, and 400 is 80 away from both 320
    // and 480; the smaller size wins each time. With 640 refused, 600 falls back to 480 (distance
    // 120) rather than 960 (distance 360).
    const Case cases[] = {
        {600, false, avf::AVCaptureSessionPreset640x480},
        {200, false, avf::AVCaptureSessionPresetLow},
        {560, false, avf::AVCaptureSessionPresetMedium},
        {600, true, avf::AVCaptureSessionPresetMedium},
        {1000, false, avf::AVCaptureSessionPreset960x540},
        {1300, false, avf::AVCaptureSessionPreset1280x720},
        {400, false, avf::AVCaptureSessionPreset320x240},
    };
    for (const Case& c : cases)
    {
        // The device is shared by all rows, so a refusal set for one row must be cleared before
        // the next.
        device.refusedPresets.clear();
        if (c.refuse640)
            device.refusedPresets.insert(avf::AVCaptureSessionPreset640x480);
        MyAVController controller;
        // The height of 9999 matches no preset, which shows that the height has no say in the
        // choice.
        ASSERT_TRUE(controller.initCapture(0, c.width, 9999, 24, true));
        EXPECT_EQ(c.preset, device.sessionPreset) << c.width;
    }
    EXPECT_DOUBLE_EQ(1.0 / 30, device.activeMinFrameDuration);
    EXPECT_DOUBLE_EQ(1.0 / 15, device.activeMaxFrameDuration);

    // A device that refuses configuration keeps its rates.
    device.activeMinFrameDuration = device.activeMaxFrameDuration = 0.0;
    // The rates are set only if lockForConfiguration succeeds. Its failure is no error for
    // initCapture, which goes on to the preset and still returns true.
    device.acceptsConfiguration = false;
    MyAVController locked;
    ASSERT_TRUE(locked.initCapture(0, 640, 480, 24, true));
    EXPECT_EQ(0.0, device.activeMinFrameDuration);
}

TEST_F(WebCamTextureTest, TheFirstFrameSizesTheTextureAndTheNextBringsPixels)
{
    avf::SyntheticCaptureDevice& device = capture.backend.AddDevice("Cam");
    device.frameWidth = 8;
    device.frameHeight = 4;
    WebCamTexture* texture = NewWebCam();
    texture->Play();
    ASSERT_TRUE(texture->IsRunning());
    EXPECT_EQ("cameraQueue", device.queueName);
    // No buffer exists yet, so this frame leaves just its size, 8 x 4, in the controller. The
    // update that follows allocates the buffer from it, and pixels arrive with the next frame.
    device.DeliverFrames(1);
    EXPECT_EQ("cameraQueue", device.deliveryThreadName);
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_EQ(8, texture->GetDataWidth());
    EXPECT_EQ(4, texture->GetDataHeight());
    ASSERT_NE(nullptr, texture->GetImageBuffer());
    EXPECT_EQ(255u, texture->GetImageBuffer()[0]) << "sized only: still the fill";

    device.DeliverFrames(1);
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_TRUE(texture->DidUpdateThisFrame());
    // Bottom-up: buffer row 0 holds the frame's last row (y 3); bytes unchanged (BGRA).
    const uint8_t* row0 = reinterpret_cast<const uint8_t*>(texture->GetImageBuffer());
    uint8_t expected[4];
    // Arguments are frame number, x and y. Frames count from 0, so the second one delivered is
    // number 1.
    avf::SyntheticCaptureDevice::FramePixel(1, 5, 3, expected);
    EXPECT_EQ(0, std::memcmp(row0 + 5 * 4, expected, 4));

    // A larger frame is cut to the buffer; nothing is written past it.
    device.frameWidth = 16;
    device.frameHeight = 8;
    // The buffer stays 8 x 4, since memory is set up only while the controller has none; row0
    // therefore still points into it. Its row 0 now comes from the new frame's last row, y 7.
    device.DeliverFrames(1);
    BaseVideoTexture::UpdateVideoTextures();
    avf::SyntheticCaptureDevice::FramePixel(2, 5, 7, expected);
    EXPECT_EQ(0, std::memcmp(row0 + 5 * 4, expected, 4));

    // After Stop the buffer is gone and further frames go nowhere.
    MyAVController* controller = texture->GetCaptureController();
    // With the destination taken away by hand, the next frame records its size and copies nothing,
    // although the camera is still running.
    controller->setTexture(nullptr);
    device.DeliverFrames(1);
    // Stop destroys the controller, so the controller pointer above must not be used after this
    // line.
    texture->Stop();
    EXPECT_FALSE(texture->IsPlaying());
    EXPECT_EQ(nullptr, texture->GetImageBuffer());
    EXPECT_FALSE(device.IsRunning());
    device.DeliverFrames(1);
}

TEST_F(WebCamTextureTest, PixelsAreReadOnlyWhileRunning)
{
    capture.backend.AddDevice("Cam").frameWidth = 4;
    WebCamTexture* texture = NewWebCam();
    std::vector<uint8_t> pixels(4 * 4 * 4);
    {
        GfxTestLogCapture log;
        EXPECT_FALSE(texture->GetPixels(kTexFormatRGBA32, pixels.data(), pixels.size()));
        EXPECT_TRUE(Logged(log, "Cannot get pixels when webcam is not running"));
    }
    texture->Play();
    // Two rounds are needed: the first frame sizes the texture, the second fills it.
    for (int i = 0; i < 2; ++i)
    {
        capture.backend.devices[0]->DeliverFrames(1);
        BaseVideoTexture::UpdateVideoTextures();
    }
    GfxTestLogCapture log;
    // 15 bytes cannot hold even one row of four 4-byte pixels (16), so the size check refuses
    // before anything is written.
    EXPECT_FALSE(texture->GetPixels(kTexFormatRGBA32, pixels.data(), 15));
    EXPECT_TRUE(Logged(log, "Buffer is too small to get image data"));
    EXPECT_TRUE(texture->GetPixels(kTexFormatRGBA32, pixels.data(), pixels.size()));
    texture->Stop();
}

// A plain function, because the registry stores a bare function pointer as its factory. It
// bypasses the fixture's own Produce, so a caller has to pass the result to Track.
BaseWebCamTexture* MakeRegisteredCamera()
{
    return static_cast<BaseWebCamTexture*>(
        Object::Produce(WebCamTexture::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The system's back end over fake V4L2 nodes: two cameras of one card named
// apart, the preset chosen over the sizes the camera lists and the rate over
// its frame intervals, and its YUYV frames in the texture as BGRA.
TEST_F(WebCamTextureTest, AV4L2CameraIsListedSetUpAndPlaysIntoTheTexture)
{
    captest::FakeV4L2 calls;
    captest::FakeCamera camera;
    camera.card = "USB Camera";
    camera.sizes = {{320, 240}, {640, 480}};
    camera.intervals = {{1, 30}, {1, 15}};
    // The camera starts at 320 x 240, so finding 640 x 480 later proves that the set-up changed
    // the format.
    camera.width = 320;
    camera.height = 240;
    calls.Add(camera);
    // The same struct is added again with another node and bus but an unchanged card, so both
    // cameras report one name and the list has to tell them apart.
    camera.node = "/dev/video2";
    camera.bus = "usb-0000:00:14.0-2";
    calls.Add(camera);
    avf::V4L2CaptureBackend backend(calls);
    avf::SetAVCaptureBackend(&backend);

    WebCamDeviceList list;
    WebCamTexture::GetDeviceNames(list, true);
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("USB Camera", list[0].name);
    EXPECT_EQ("USB Camera 1", list[1].name);
    EXPECT_EQ(0, list[0].flags);
    EXPECT_EQ(0, list[1].flags);

    WebCamTexture* texture = NewWebCam("USB Camera");
    texture->m_RequestedWidth = 1000;  // 640 x 480 is the listed size nearest
    texture->m_RequestedFPS = 20.0f;   // 15 frames a second is the nearer rate
    texture->Play();
    ASSERT_TRUE(texture->IsRunning());
    {
        // The camera is streaming by now, so its state is read under the fake's lock.
        auto lock = calls.Lock();
        EXPECT_EQ(640u, calls.At(0).format.width);
        EXPECT_EQ(480u, calls.At(0).format.height);
        EXPECT_EQ(15u, calls.At(0).interval.denominator);
        EXPECT_TRUE(calls.At(0).streaming);
    }
    const std::vector<uint8_t> red = captest::YuyvFrame(640, 480, 81, 90, 240);
    calls.Deliver(0, red);
    ASSERT_TRUE(calls.WaitReturned(0, 1, std::chrono::seconds(5)));
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_EQ(640, texture->GetDataWidth());
    EXPECT_EQ(480, texture->GetDataHeight());
    // A full YUYV frame takes 640 * 480 * 2 = 614400 bytes.
    calls.Deliver(0, std::vector<uint8_t>(red.begin(), red.begin() + 1000));  // short: dropped
    calls.Deliver(0, red);
    // The count runs from the start: the sizing frame, the short one and the full one. A dropped
    // frame's buffer thus has to be handed back as well.
    ASSERT_TRUE(calls.WaitReturned(0, 3, std::chrono::seconds(5)));
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_TRUE(texture->DidUpdateThisFrame());
    // The frame has a single colour, so the bottom-up copy does not affect which pixel is tested.
    // Bytes run blue, green, red, with a tolerance of one step for the colour conversion.
    const uint8_t* pixel = reinterpret_cast<const uint8_t*>(texture->GetImageBuffer()) + (100 * 640 + 300) * 4;
    EXPECT_LE(pixel[0], 1);
    EXPECT_LE(pixel[1], 1);
    EXPECT_GE(pixel[2], 254);
    texture->Stop();
    EXPECT_FALSE(calls.At(0).streaming);
    // backend and calls are locals of this test, so the global pointer has to leave them before
    // they are destroyed.
    avf::SetAVCaptureBackend(&capture.backend);
}

TEST_F(WebCamTextureTest, TheRegistryKeepsOneEntryPerName)
{
    RegisterWebCamDevice("Virtual", true, &MakeRegisteredCamera);
    // This repeat is ignored as a whole. The flag checked below and the non-null texture from
    // CreateWebCamTexture show that neither the facing nor the factory was replaced.
    RegisterWebCamDevice("Virtual", false, nullptr);
    RegisterWebCamDevice("Other", false, &MakeRegisteredCamera);
    EXPECT_TRUE(IsWebCamDeviceRegistered("Virtual"));
    // "Other" is already in the list, so the registry adds "Virtual" alone, and two entries remain
    // instead of three.
    WebCamDeviceList list = {{"Other", 0}};
    GetRegisteredWebCamDevices(list);
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("Virtual", list[1].name);
    EXPECT_EQ(1, list[1].flags) << "the first registration stays";
    EXPECT_EQ(nullptr, CreateWebCamTexture("Unknown"));
    BaseWebCamTexture* made = CreateWebCamTexture("Virtual");
    ASSERT_NE(nullptr, made);
    Track(made);
    // The registry is a static that outlives the fixture, so names left in it would reach later
    // tests.
    UnregisterWebCamDevice("Virtual");
    UnregisterWebCamDevice("Other");
    EXPECT_FALSE(IsWebCamDeviceRegistered("Virtual"));
    EXPECT_FALSE(IsWebCamDeviceRegistered("Other"));
}
} // namespace
