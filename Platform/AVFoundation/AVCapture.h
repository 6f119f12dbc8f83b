#pragma once

// Camera capture: the devices with their names and positions, a device's
// configuration lock, frame-rate ranges and session presets, and the frames
// it delivers, one at a time, to a delegate on a serial queue of the
// device's own. The back end is chosen by SetAVCaptureBackend; the default
// one is this system's cameras (V4L2Capture.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace avf
{
/// Four bytes per pixel: blue, green, red, alpha.
constexpr uint32_t kCVPixelFormatType_32BGRA = 1111970369;
constexpr int AVCaptureDevicePositionUnspecified = 0;
constexpr int AVCaptureDevicePositionBack = 1;
constexpr int AVCaptureDevicePositionFront = 2;

extern const char* const AVCaptureSessionPresetLow;
extern const char* const AVCaptureSessionPreset320x240;
extern const char* const AVCaptureSessionPresetMedium;
extern const char* const AVCaptureSessionPreset640x480;
extern const char* const AVCaptureSessionPreset960x540;
extern const char* const AVCaptureSessionPreset1280x720;

/// A supported frame-rate range; durations in seconds (1 / rate).
struct AVFrameRateRange
{
    double minFrameRate;
    double maxFrameRate;
    double minFrameDuration;
    double maxFrameDuration;
};

/// One captured frame, valid during the delegate call.
struct CVPixelBuffer
{
    const uint8_t* baseAddress;
    size_t width;
    size_t height;
    size_t bytesPerRow;
    uint32_t pixelFormat;
};

class AVCaptureFrameDelegate
{
public:
    virtual ~AVCaptureFrameDelegate() {}
    /// Called on the device's serial queue.
    virtual void captureOutputDidOutputSampleBuffer(const CVPixelBuffer& frame) = 0;
};

/// A camera and the capture session over it.
class AVCaptureDevice
{
public:
    virtual ~AVCaptureDevice() {}
    virtual std::string localizedName() const = 0;
    virtual int position() const = 0;

    virtual bool lockForConfiguration() = 0;
    virtual void unlockForConfiguration() = 0;
    virtual bool respondsToSetActiveVideoMinFrameDuration() const = 0;
    virtual bool respondsToSetActiveVideoMaxFrameDuration() const = 0;
    virtual std::vector<AVFrameRateRange> videoSupportedFrameRateRanges() const = 0;
    virtual void setActiveVideoMinFrameDuration(double seconds) = 0;
    virtual void setActiveVideoMaxFrameDuration(double seconds) = 0;

    /// Whether a video data output with this pixel format can be made.
    virtual bool canAddVideoDataOutput(uint32_t pixelFormat) const = 0;
    virtual bool canSetSessionPreset(const char* preset) const = 0;
    virtual void setSessionPreset(const char* preset) = 0;
    /// Starts delivering frames to delegate on a serial queue named queueName.
    virtual void startRunning(AVCaptureFrameDelegate* delegate, const char* queueName) = 0;
    /// Stops delivering; no delegate call runs once this returns.
    virtual void stopRunning() = 0;
};

class AVCaptureBackend
{
public:
    virtual ~AVCaptureBackend() {}
    /// Whether the capture device class exists at all.
    virtual bool isCaptureDeviceClassAvailable() const { return true; }
    /// The video devices, in the system's order.
    virtual std::vector<AVCaptureDevice*> devicesWithMediaTypeVideo() = 0;
};

/// The installed back end (the system's cameras by default).
AVCaptureBackend& GetAVCaptureBackend();
/// Installs backend; null restores the system's.
void SetAVCaptureBackend(AVCaptureBackend* backend);
} // namespace avf
