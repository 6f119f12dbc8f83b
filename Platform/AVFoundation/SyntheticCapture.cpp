/*
 * Plays a camera with one worker thread per started device, which draws numbered test frames and
 * passes them to the delegate. DeliverFrames raises a pending count and blocks; QueueLoop works
 * the count down and signals at zero. One mutex guards the count, the quit flag and the delegate,
 * with a condition variable for each direction. Without a prior startRunning, DeliverFrames
 * returns at once.
 */
#include "Platform/AVFoundation/SyntheticCapture.h"

#include <pthread.h>

#include <cstdio>

namespace avf
{
SyntheticCaptureDevice::SyntheticCaptureDevice(std::string name, int position)
    : m_Name(std::move(name)), m_Position(position)
{
}

SyntheticCaptureDevice::~SyntheticCaptureDevice()
{
    stopRunning();
}

bool SyntheticCaptureDevice::lockForConfiguration()
{
    if (!acceptsConfiguration)
        return false;
    m_Locked = true;
    return true;
}

bool SyntheticCaptureDevice::canAddVideoDataOutput(uint32_t pixelFormat) const
{
    return makesOutput && pixelFormat == kCVPixelFormatType_32BGRA;
}

bool SyntheticCaptureDevice::canSetSessionPreset(const char* preset) const
{
    return preset != nullptr && refusedPresets.count(preset) == 0;
}

void SyntheticCaptureDevice::startRunning(AVCaptureFrameDelegate* delegate, const char* name)
{
    // Ends an earlier run first: assigning to a still joinable std::thread would terminate the
    // program.
    stopRunning();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Delegate = delegate;
    queueName = name ? name : "";
    m_Quit = false;
    m_Queue = std::thread([this] { QueueLoop(); });
}

void SyntheticCaptureDevice::stopRunning()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Queue.joinable())
            return;
        m_Quit = true;
    }
    m_Wake.notify_all();
    // The mutex is free here, since QueueLoop must retake it to see m_Quit and return.
    m_Queue.join();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Delegate = nullptr;
    // Frames still owed are dropped, and a DeliverFrames call waiting for them is let go.
    m_Pending = 0;
    m_Done.notify_all();
}

bool SyntheticCaptureDevice::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Queue.joinable() && !m_Quit;
}

void SyntheticCaptureDevice::DeliverFrames(int count)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (!m_Queue.joinable() || m_Quit || count <= 0)
        return;
    m_Pending += count;
    m_Wake.notify_all();
    m_Done.wait(lock, [this] { return m_Pending == 0 || m_Quit; });
}

void SyntheticCaptureDevice::FramePixel(int frame, int x, int y, uint8_t bgra[4])
{
    bgra[0] = (uint8_t)frame;
    bgra[1] = (uint8_t)x;
    bgra[2] = (uint8_t)y;
    bgra[3] = 255;
}

void SyntheticCaptureDevice::QueueLoop()
{
    // Linux thread names hold 15 characters and a terminator, so a longer queueName is cut to fit.
    char name[16] = {};
    std::snprintf(name, sizeof(name), "%s", queueName.c_str());
    pthread_setname_np(pthread_self(), name);
    char actual[16] = {};
    pthread_getname_np(pthread_self(), actual, sizeof(actual));
    std::unique_lock<std::mutex> lock(m_Mutex);
    deliveryThreadName = actual;
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_Quit || m_Pending > 0; });
        if (m_Quit)
            return;
        const int index = framesDelivered;
        const size_t rowBytes = (size_t)frameWidth * 4;
        m_Frame.resize(rowBytes * (size_t)frameHeight);
        // At the default 8 × 4 size a row is 32 bytes, so pixel (3, 2) starts at byte 2 × 32 + 3 ×
        // 4 = 76; in frame 5 it holds 5, 3, 2, 255.
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < frameWidth; ++x)
                FramePixel(index, x, y, &m_Frame[(size_t)y * rowBytes + (size_t)x * 4]);
        const CVPixelBuffer frame = {m_Frame.data(), (size_t)frameWidth, (size_t)frameHeight, rowBytes,
                                     kCVPixelFormatType_32BGRA};
        AVCaptureFrameDelegate* delegate = m_Delegate;
        // The delegate runs without the mutex, so it can call IsRunning. m_Pending drops only
        // after it returns, which is why DeliverFrames waits for handling and not just for
        // sending.
        lock.unlock();
        if (delegate)
            delegate->captureOutputDidOutputSampleBuffer(frame);
        lock.lock();
        ++framesDelivered;
        --m_Pending;
        if (m_Pending == 0)
            m_Done.notify_all();
    }
}

std::vector<AVCaptureDevice*> SyntheticCaptureBackend::devicesWithMediaTypeVideo()
{
    std::vector<AVCaptureDevice*> list;
    for (auto& device : devices)
        list.push_back(device.get());
    return list;
}

SyntheticCaptureDevice& SyntheticCaptureBackend::AddDevice(const std::string& name, int position)
{
    devices.push_back(std::make_unique<SyntheticCaptureDevice>(name, position));
    return *devices.back();
}
} // namespace avf
