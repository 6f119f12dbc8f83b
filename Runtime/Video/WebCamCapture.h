#pragma once

// The capture controller of a web-camera texture: sets a camera up (preset by
// width, the closest frame-rate range, BGRA frames on the serial queue
// "cameraQueue") and copies each frame bottom-up into the texture's buffer
// under m_ImageBufferMutex.

#include <atomic>
#include <cstdint>

#include "Platform/AVFoundation/AVCapture.h"
#include "Runtime/Core/Threads/Mutex.h"

/// The capture sizes, in order.
struct AvailableResolution
{
    int width;
    int height;
    const char* const* preset;
};
extern const AvailableResolution kAvailableResolutions[6];

/// Stores the frame's size; with a destination copies its rows bottom-up,
/// at most destinationWidth x destinationHeight pixels (the buffer's size).
void DecodeCVImageBufferFrame(const avf::CVPixelBuffer* buffer, unsigned long& width, unsigned long& height,
                              void* destination, unsigned long destinationWidth, unsigned long destinationHeight);

class MyAVController : public avf::AVCaptureFrameDelegate
{
public:
    MyAVController();
    ~MyAVController() override;

    bool initCapture(int deviceIndex, int width, int height, int fps, bool readable);
    void start();
    void pause();
    void stop();
    bool hasTexture();
    /// The destination of the frames (null: none) with its size in pixels.
    void setTexture(void* buffer, unsigned long bufferWidth = 0, unsigned long bufferHeight = 0);
    /// The same with m_ImageBufferMutex already held by the caller.
    void setTextureLocked(void* buffer, unsigned long bufferWidth, unsigned long bufferHeight);

    void captureOutputDidOutputSampleBuffer(const avf::CVPixelBuffer& frame) override;

    Mutex m_ImageBufferMutex;
    void* m_ImageBuffer;
    unsigned long m_Width;
    unsigned long m_Height;
    bool m_isFrontFacing;
    std::atomic<bool> m_IsUpdated;
    /// The session over the device (held while set up).
    avf::AVCaptureDevice* captureSession;
    bool captureOutput;
    bool captureInput;

private:
    unsigned long m_BufferWidth;
    unsigned long m_BufferHeight;
    bool m_Running;
};
