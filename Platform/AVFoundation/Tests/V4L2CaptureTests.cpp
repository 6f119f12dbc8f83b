// The V4L2 back end over fake devices: which nodes are cameras, their sizes
// and frame intervals as presets and frame-rate ranges, what it sets up to
// stream, frames converted to BGRA (YUYV and Motion-JPEG), and frames
// dropped that are short, corrupt or flagged.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/AVFoundation/FrameConversion.h"
#include "Platform/AVFoundation/Tests/FakeV4L2.h"
#include "Platform/AVFoundation/Tests/FrameWriters.h"
#include "Platform/AVFoundation/V4L2Capture.h"

namespace
{
using captest::FakeCamera;
using captest::FakeV4L2;

/// Keeps the frames it is handed: their sizes and first pixel.
class FrameLog : public avf::AVCaptureFrameDelegate
{
public:
    // Runs on the device's queue thread, so it locks against the test's own reads. The pixels are
    // copied because the back end converts each frame into the same buffer, and a kept pointer
    // would show a later frame.
    void captureOutputDidOutputSampleBuffer(const avf::CVPixelBuffer& frame) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++frames;
        width = frame.width;
        height = frame.height;
        bytesPerRow = frame.bytesPerRow;
        format = frame.pixelFormat;
        pixels.assign(frame.baseAddress, frame.baseAddress + frame.bytesPerRow * frame.height);
    }
    std::mutex mutex;
    int frames = 0;
    size_t width = 0, height = 0, bytesPerRow = 0;
    uint32_t format = 0;
    std::vector<uint8_t> pixels;
};

// The bytes widen to int before the subtraction, so a value below the target gives a negative
// difference for std::abs to turn round. Alpha gets no tolerance and must be exactly 255.
bool Near(const uint8_t* bgra, int b, int g, int r, int tolerance)
{
    return std::abs(bgra[0] - b) <= tolerance && std::abs(bgra[1] - g) <= tolerance && std::abs(bgra[2] - r) <= tolerance &&
           bgra[3] == 255;
}

TEST(V4L2Capture, CaptureNodesAreCamerasNamedByTheirCardFacingNowhere)
{
    // Seven nodes go in and three must come out: usb, second and old. The other four fail on their
    // capabilities or on opening.
    FakeV4L2 calls;
    FakeCamera usb;
    usb.card = "USB Camera";
    calls.Add(usb);
    FakeCamera metadata = usb;  // the same camera's metadata node
    metadata.node = "/dev/video1";
    // Card and bus stay those of usb, so the capability bits alone keep this node off the list.
    metadata.deviceCaps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
    calls.Add(metadata);
    FakeCamera second = usb;
    // The same model on another port: equal card, but another node and bus, hence a device of its
    // own under the same name.
    second.node = "/dev/video2";
    second.bus = "usb-0000:00:14.0-2";
    calls.Add(second);
    FakeCamera output;
    output.node = "/dev/video3";
    output.deviceCaps = V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING;
    calls.Add(output);
    FakeCamera closed;
    closed.node = "/dev/video4";
    closed.opens = false;
    calls.Add(closed);
    FakeCamera readOnly;  // captures, but only through read()
    readOnly.node = "/dev/video5";
    readOnly.deviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE;
    calls.Add(readOnly);
    FakeCamera old;  // a driver without separate device capabilities
    old.node = "/dev/video6";
    old.card = "Old Camera";
    // V4L2_CAP_DEVICE_CAPS is absent here, so the backend judges the node by these bits and not by
    // the zero in deviceCaps.
    old.capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    old.deviceCaps = 0;
    calls.Add(old);

    avf::V4L2CaptureBackend backend(calls);
    const std::vector<avf::AVCaptureDevice*> devices = backend.devicesWithMediaTypeVideo();
    ASSERT_EQ(3u, devices.size());
    EXPECT_EQ("USB Camera", devices[0]->localizedName());
    EXPECT_EQ("USB Camera", devices[1]->localizedName());
    EXPECT_EQ("Old Camera", devices[2]->localizedName());
    for (avf::AVCaptureDevice* device : devices)
        EXPECT_EQ(avf::AVCaptureDevicePositionUnspecified, device->position());
    // Listed again, the same cameras are the same objects; every probe closed its node.
    EXPECT_EQ(devices, backend.devicesWithMediaTypeVideo());
    // The index runs over the nodes in the order they were added, including the four the list left
    // out.
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(0, calls.At(i).openHandles) << i;

    FakeV4L2 none;
    avf::V4L2CaptureBackend empty(none);
    EXPECT_TRUE(empty.devicesWithMediaTypeVideo().empty());
}

TEST(V4L2Capture, TheSystemsNodesListWithoutFailing)
{
    // On a machine without a camera the list is empty; with one, every device has its card's name.
    avf::V4L2CaptureBackend backend(avf::SystemV4L2Calls());
    const std::vector<avf::AVCaptureDevice*> devices = backend.devicesWithMediaTypeVideo();
    // Nodes that do not open or do not capture are skipped, so the list may be shorter than the
    // nodes but not longer.
    EXPECT_LE(devices.size(), avf::SystemV4L2Calls().Nodes().size());
    for (avf::AVCaptureDevice* device : devices)
        EXPECT_FALSE(device->localizedName().empty());
}

TEST(V4L2Capture, PresetsAreTheEnumeratedSizesAndRangesTheFrameIntervals)
{
    FakeV4L2 calls;
    FakeCamera camera;
    // Motion-JPEG is listed first, so that the YUYV chosen below shows a preference and not merely
    // the first entry.
    camera.formats = {V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUYV};
    camera.sizes = {{160, 120}, {320, 240}, {640, 480}, {1280, 720}};
    camera.intervals = {{1, 30}, {1, 15}, {2, 15}};
    calls.Add(camera);
    avf::V4L2CaptureBackend backend(calls);
    avf::AVCaptureDevice* device = backend.devicesWithMediaTypeVideo().at(0);
    EXPECT_TRUE(device->canAddVideoDataOutput(avf::kCVPixelFormatType_32BGRA));
    // The formats of the node play no part here: output other than BGRA is refused before the node
    // is asked.
    EXPECT_FALSE(device->canAddVideoDataOutput(0x32315659));

    // A preset is accepted when its exact size is in camera.sizes. Low stands for 192 × 144 and
    // Medium for 480 × 360, which the fake does not list, nor does it list 960 × 540.
    const struct
    {
        const char* const* preset;
        bool accepted;
    } presets[] = {{&avf::AVCaptureSessionPresetLow, false},    {&avf::AVCaptureSessionPreset320x240, true},
                   {&avf::AVCaptureSessionPresetMedium, false}, {&avf::AVCaptureSessionPreset640x480, true},
                   {&avf::AVCaptureSessionPreset960x540, false}, {&avf::AVCaptureSessionPreset1280x720, true}};
    for (const auto& p : presets)
        EXPECT_EQ(p.accepted, device->canSetSessionPreset(*p.preset)) << *p.preset;
    EXPECT_FALSE(device->canSetSessionPreset("no such preset"));

    ASSERT_TRUE(device->lockForConfiguration());
    // This call also fills the interval list that setActiveVideoMinFrameDuration searches below;
    // without it there would be nothing to choose from.
    const std::vector<avf::AVFrameRateRange> ranges = device->videoSupportedFrameRateRanges();
    ASSERT_EQ(3u, ranges.size());
    // A discrete interval makes a range of a single rate: 1/30 s gives 30 at both ends, and 2/15 s
    // gives 7.5.
    EXPECT_DOUBLE_EQ(30.0, ranges[0].minFrameRate);
    EXPECT_DOUBLE_EQ(30.0, ranges[0].maxFrameRate);
    EXPECT_DOUBLE_EQ(1.0 / 30.0, ranges[0].minFrameDuration);
    EXPECT_DOUBLE_EQ(7.5, ranges[2].maxFrameRate);
    device->setActiveVideoMinFrameDuration(ranges[1].minFrameDuration);
    device->unlockForConfiguration();
    // Set after the unlock, when the node is closed again: the size is remembered until
    // startRunning opens the node and sends the format.
    device->setSessionPreset(avf::AVCaptureSessionPreset320x240);

    FrameLog log;
    device->startRunning(&log, "cameraQueue");
    {
        // The queue thread is using the fake by now, so its fields are read under its lock. The
        // block ends before stopRunning, which needs the fake as well.
        auto lock = calls.Lock();
        const FakeCamera& set = calls.At(0);
        EXPECT_TRUE(set.streaming);
        ASSERT_TRUE(set.formatSet);
        EXPECT_EQ((uint32_t)V4L2_PIX_FMT_YUYV, set.format.pixelformat);  // YUYV before Motion-JPEG
        EXPECT_EQ(320u, set.format.width);
        EXPECT_EQ(240u, set.format.height);
        ASSERT_TRUE(set.intervalSet);
        EXPECT_EQ(1u, set.interval.numerator);
        EXPECT_EQ(15u, set.interval.denominator);
    }
    device->stopRunning();
    // No configuration lock is held any more, so stopping also closes the node.
    EXPECT_FALSE(calls.At(0).streaming);
    EXPECT_EQ(0, calls.At(0).openHandles);
}

TEST(V4L2Capture, FramesArriveAsBGRAOnTheQueueAndBadOnesAreDropped)
{
    FakeV4L2 calls;
    FakeCamera yuyv;
    yuyv.sizes = {{64, 48}};
    yuyv.width = 64;
    yuyv.height = 48;
    yuyv.bytesPerLine = 160;  // rows padded past their 128 bytes
    calls.Add(yuyv);
    FakeCamera mjpeg;
    mjpeg.node = "/dev/video2";
    mjpeg.formats = {V4L2_PIX_FMT_MJPEG};
    mjpeg.sizes = {{64, 48}};
    mjpeg.width = 64;
    mjpeg.height = 48;
    calls.Add(mjpeg);
    avf::V4L2CaptureBackend backend(calls);
    const std::vector<avf::AVCaptureDevice*> devices = backend.devicesWithMediaTypeVideo();
    ASSERT_EQ(2u, devices.size());

    // (Y, U, V) = (81, 90, 240) is red; the JPEG's flat colour is blue.
    const std::vector<uint8_t> blue = captest::FlatJpeg(64, 48, 255, 0, 0);
    // The bad frames fail in different ways. For YUYV, 24 rows hold 24 × 160 = 3840 bytes where 47
    // × 160 + 128 = 7648 are needed, and then there are just 7 bytes. For JPEG there is a cut
    // stream, a whole picture of another size, and bytes that are no JPEG.
    const struct
    {
        size_t camera;
        std::vector<uint8_t> good;
        std::vector<std::vector<uint8_t>> bad;
        // YUYV conversion is plain arithmetic, so a tolerance of 1 is enough; JPEG is lossy and
        // gets 8.
        int b, g, r, tolerance;
    } cases[] = {
        {0, captest::YuyvFrame(64, 48, 81, 90, 240, 160),
         {captest::YuyvFrame(64, 24, 81, 90, 240, 160), std::vector<uint8_t>(7, 0)},
         0, 0, 254, 1},
        {1, blue,
         {std::vector<uint8_t>(blue.begin(), blue.begin() + 200), captest::FlatJpeg(32, 24, 255, 0, 0), std::vector<uint8_t>(500, 0x5a)},
         255, 0, 0, 8},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.camera);
        FrameLog log;
        devices[c.camera]->startRunning(&log, "cameraQueue");
        int handed = 0;
        for (const std::vector<uint8_t>& bad : c.bad)
        {
            calls.Deliver(c.camera, bad);
            ++handed;
        }
        // The bytes are those of the good frame, so the flag alone must cause this drop.
        calls.Deliver(c.camera, c.good, V4L2_BUF_FLAG_ERROR);  // flagged by the driver
        calls.Deliver(c.camera, c.good);
        handed += 2;
        // The loop queues a buffer again after the delegate call, and does so for dropped frames
        // too. Waiting for all of them, 4 in the YUYV case and 5 in the JPEG case, makes sure that
        // the good frame was handled before the stop.
        ASSERT_TRUE(calls.WaitReturned(c.camera, handed, std::chrono::seconds(5)));
        devices[c.camera]->stopRunning();
        std::lock_guard<std::mutex> lock(log.mutex);
        ASSERT_EQ(1, log.frames);
        EXPECT_EQ(64u, log.width);
        EXPECT_EQ(48u, log.height);
        EXPECT_EQ(64u * 4, log.bytesPerRow);
        EXPECT_EQ(avf::kCVPixelFormatType_32BGRA, log.format);
        // 97 shares no factor with the width of 64, so the 32 samples out of 3072 pixels fall in
        // 32 different columns.
        for (size_t p = 0; p < 64 * 48; p += 97)
            ASSERT_TRUE(Near(&log.pixels[p * 4], c.b, c.g, c.r, c.tolerance))
                << p << ": " << (int)log.pixels[p * 4] << " " << (int)log.pixels[p * 4 + 1] << " " << (int)log.pixels[p * 4 + 2];
    }
}

TEST(V4L2Capture, ACameraThatGoesAwayEndsItsFramesAndStopsCleanly)
{
    FakeV4L2 calls;
    FakeCamera camera;
    camera.sizes = {{8, 4}};
    camera.width = 8;
    camera.height = 4;
    calls.Add(camera);
    avf::V4L2CaptureBackend backend(calls);
    avf::AVCaptureDevice* device = backend.devicesWithMediaTypeVideo().at(0);
    FrameLog log;
    device->startRunning(&log, "cameraQueue");
    calls.Deliver(0, captest::YuyvFrame(8, 4, 128, 128, 128));
    // Without this wait the camera could vanish before its first frame was read, and the count
    // below would be 0.
    ASSERT_TRUE(calls.WaitReturned(0, 1, std::chrono::seconds(5)));
    calls.Disappear(0);
    calls.Deliver(0, captest::YuyvFrame(8, 4, 128, 128, 128));
    // Gives the loop time to notice the loss, and a frame delivered by mistake time to show up in
    // the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    // The queue thread may have left its loop by itself; stopRunning must still join it and
    // release the buffers. One wait for a frame lasts 100 ms at most, so a second is ample.
    device->stopRunning();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    std::lock_guard<std::mutex> lock(log.mutex);
    EXPECT_EQ(1, log.frames);
    EXPECT_TRUE(backend.devicesWithMediaTypeVideo().empty());  // gone from the list too
}

TEST(V4L2Capture, ACameraThatRefusesItsFormatDeliversNothing)
{
    FakeV4L2 calls;
    FakeCamera camera;
    camera.formats = {0x32315659};  // YV12 only: no converter
    calls.Add(camera);
    avf::V4L2CaptureBackend backend(calls);
    avf::AVCaptureDevice* device = backend.devicesWithMediaTypeVideo().at(0);
    EXPECT_FALSE(device->canAddVideoDataOutput(avf::kCVPixelFormatType_32BGRA));
    FrameLog log;
    // Configure finds no usable pixel format, so the node is closed again and no thread starts.
    // The stopRunning below then returns at once.
    device->startRunning(&log, "cameraQueue");
    EXPECT_FALSE(calls.At(0).streaming);
    device->stopRunning();
    EXPECT_EQ(0, calls.At(0).openHandles);
}

// ---- the converters -----------------------------------------------------------------

TEST(FrameConversion, YuyvPixelsBecomeBGRAThroughStudioRangeBT601)
{
    // Studio range puts black at Y 16 and white at Y 235, so luma is stretched by 255/219: Y 126
    // gives (126 - 16) × 255 / 219, about 128.
    const struct
    {
        uint8_t y, u, v;
        int b, g, r;
    } cases[] = {{16, 128, 128, 0, 0, 0},      {235, 128, 128, 255, 255, 255}, {81, 90, 240, 0, 0, 255},
                 {145, 54, 34, 0, 255, 0},     {41, 240, 110, 255, 0, 0},      {126, 128, 128, 128, 128, 128}};
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> frame = captest::YuyvFrame(4, 2, c.y, c.u, c.v);
        std::vector<uint8_t> bgra(4 * 2 * 4);
        // A source row is 4 pixels of 2 bytes, so 8; a destination row is 4 pixels of 4 bytes, so
        // 16.
        ASSERT_TRUE(avf::ConvertYUYVToBGRA(frame.data(), frame.size(), 8, 4, 2, bgra.data(), 16));
        for (size_t p = 0; p < 8; ++p)
            EXPECT_TRUE(Near(&bgra[p * 4], c.b, c.g, c.r, 2))
                << (int)c.y << "," << (int)c.u << "," << (int)c.v << " -> " << (int)bgra[p * 4] << " " << (int)bgra[p * 4 + 1] << " "
                << (int)bgra[p * 4 + 2];
    }
    // The two pixels of a pair keep their own luma.
    std::vector<uint8_t> pair = {16, 128, 235, 128};
    std::vector<uint8_t> out(8);
    ASSERT_TRUE(avf::ConvertYUYVToBGRA(pair.data(), pair.size(), 4, 2, 1, out.data(), 8));
    // These are the blue bytes of the first and second pixel. With neutral chroma they follow luma
    // alone: 16 gives 0 and 235 gives 255.
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ(255, out[4]);

    // The fill of 7 makes a write by a refused call visible.
    std::vector<uint8_t> dst(64 * 4, 7);
    const std::vector<uint8_t> frame = captest::YuyvFrame(4, 4, 81, 90, 240);
    EXPECT_FALSE(avf::ConvertYUYVToBGRA(frame.data(), frame.size() - 1, 8, 4, 4, dst.data(), 16));  // a byte short
    EXPECT_FALSE(avf::ConvertYUYVToBGRA(frame.data(), frame.size(), 8, 3, 4, dst.data(), 16));      // odd width
    EXPECT_FALSE(avf::ConvertYUYVToBGRA(frame.data(), frame.size(), 6, 4, 4, dst.data(), 16));      // stride below a row
    EXPECT_FALSE(avf::ConvertYUYVToBGRA(frame.data(), frame.size(), 8, 4, 0, dst.data(), 16));
    EXPECT_EQ(7, dst[0]);  // refused frames leave the destination alone
    // A padded last row need not be there in full.
    const std::vector<uint8_t> padded = captest::YuyvFrame(4, 2, 81, 90, 240, 12);
    // Two rows of stride 12 take 24 bytes, but the last pixel ends at 12 + 8 = 20, so the final 4
    // bytes of padding may be missing.
    EXPECT_TRUE(avf::ConvertYUYVToBGRA(padded.data(), padded.size() - 4, 12, 4, 2, dst.data(), 16));
}

TEST(FrameConversion, MotionJpegDecodesToBGRAOrIsRefused)
{
    // Left half blue, right half red, in 16-pixel blocks.
    const std::vector<uint8_t> jpeg = captest::JpegFrame(32, 16, [](int x, int, uint8_t* bgr) {
        // The colour changes at x = 16, a block edge, and the samples below at x = 4 and x = 28
        // lie well away from it.
        bgr[0] = x < 16 ? 255 : 0;
        bgr[1] = 0;
        bgr[2] = x < 16 ? 0 : 255;
    });
    std::vector<uint8_t> bgra(32 * 16 * 4);
    ASSERT_TRUE(avf::DecodeMJPEGToBGRA(jpeg.data(), jpeg.size(), 32, 16, bgra.data(), 32 * 4));
    EXPECT_TRUE(Near(&bgra[(8 * 32 + 4) * 4], 255, 0, 0, 12));
    EXPECT_TRUE(Near(&bgra[(8 * 32 + 28) * 4], 0, 0, 255, 12));

    const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + (std::ptrdiff_t)(jpeg.size() / 2));
    // libjpeg by itself just warns when the data ends early and fills in the rest, so the decoder
    // has to turn that into a refusal.
    EXPECT_FALSE(avf::DecodeMJPEGToBGRA(cut.data(), cut.size(), 32, 16, bgra.data(), 32 * 4));
    EXPECT_FALSE(avf::DecodeMJPEGToBGRA(jpeg.data(), jpeg.size(), 16, 16, bgra.data(), 32 * 4));  // another size
    std::vector<uint8_t> noise(400);
    // The noise begins with 11 and 48, not with the FF D8 that opens a JPEG.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = (uint8_t)(i * 37 + 11);
    EXPECT_FALSE(avf::DecodeMJPEGToBGRA(noise.data(), noise.size(), 32, 16, bgra.data(), 32 * 4));
    // A length of 0 is refused even though the pointer is a good one.
    EXPECT_FALSE(avf::DecodeMJPEGToBGRA(jpeg.data(), 0, 32, 16, bgra.data(), 32 * 4));
}
} // namespace
