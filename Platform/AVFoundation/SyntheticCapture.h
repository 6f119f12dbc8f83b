#pragma once

// A capture back end of synthetic cameras for tests: chosen names and
// positions, frames of a known pattern at a chosen size, presets and frame-rate
// ranges it accepts or refuses, and a record of what the capture set up.
// Frames go out on the device's serial queue when the test asks for them.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Platform/AVFoundation/AVCapture.h"

namespace avf
{
class SyntheticCaptureDevice : public AVCaptureDevice
{
public:
    SyntheticCaptureDevice(std::string name, int position);
    ~SyntheticCaptureDevice() override;

    std::string localizedName() const override { return m_Name; }
    int position() const override { return m_Position; }
    bool lockForConfiguration() override;
    void unlockForConfiguration() override { m_Locked = false; }
    bool respondsToSetActiveVideoMinFrameDuration() const override { return true; }
    bool respondsToSetActiveVideoMaxFrameDuration() const override { return true; }
    std::vector<AVFrameRateRange> videoSupportedFrameRateRanges() const override { return ranges; }
    void setActiveVideoMinFrameDuration(double seconds) override { activeMinFrameDuration = seconds; }
    void setActiveVideoMaxFrameDuration(double seconds) override { activeMaxFrameDuration = seconds; }
    bool canAddVideoDataOutput(uint32_t pixelFormat) const override;
    bool canSetSessionPreset(const char* preset) const override;
    void setSessionPreset(const char* preset) override { sessionPreset = preset; }
    void startRunning(AVCaptureFrameDelegate* delegate, const char* queueName) override;
    void stopRunning() override;

    /// Delivers count frames on the serial queue to the running delegate and
    /// waits until they were handled; nothing when not running.
    void DeliverFrames(int count);
    bool IsRunning() const;

    /// The pattern: pixel (x, y) of frame n (y from the top) is blue n, green x, red y, alpha 255.
    static void FramePixel(int frame, int x, int y, uint8_t bgra[4]);

    // Set by the test.
    int frameWidth = 8;
    int frameHeight = 4;
    bool acceptsConfiguration = true;
    bool makesOutput = true;
    /// Presets refused (every other one is accepted).
    std::set<std::string> refusedPresets;
    std::vector<AVFrameRateRange> ranges;

    // Recorded.
    std::string sessionPreset;
    double activeMinFrameDuration = 0.0;
    double activeMaxFrameDuration = 0.0;
    std::string queueName;
    /// The name the serial queue's thread carried.
    std::string deliveryThreadName;
    int framesDelivered = 0;

private:
    void QueueLoop();

    std::string m_Name;
    int m_Position;
    bool m_Locked = false;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Done;
    AVCaptureFrameDelegate* m_Delegate = nullptr;
    int m_Pending = 0;
    bool m_Quit = false;
    std::thread m_Queue;
    std::vector<uint8_t> m_Frame;
};

class SyntheticCaptureBackend : public AVCaptureBackend
{
public:
    bool isCaptureDeviceClassAvailable() const override { return classAvailable; }
    std::vector<AVCaptureDevice*> devicesWithMediaTypeVideo() override;
    SyntheticCaptureDevice& AddDevice(const std::string& name, int position = AVCaptureDevicePositionBack);

    bool classAvailable = true;
    std::vector<std::unique_ptr<SyntheticCaptureDevice>> devices;
};

/// Installs a synthetic back end while alive.
class ScopedSyntheticCapture
{
public:
    ScopedSyntheticCapture() { SetAVCaptureBackend(&backend); }
    ~ScopedSyntheticCapture() { SetAVCaptureBackend(nullptr); }
    SyntheticCaptureBackend backend;
};
} // namespace avf
