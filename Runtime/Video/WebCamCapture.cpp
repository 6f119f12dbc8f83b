/*
 * Sets up a camera and moves its frames into a buffer that belongs to the texture. initCapture
 * picks the device, the rate range and the preset, start begins delivery, and the back end then
 * calls captureOutputDidOutputSampleBuffer for each frame. Until setTexture supplies a buffer, a
 * frame leaves just its size, from which the texture allocates. The mutex covers the buffer
 * pointer and both sizes, because frames arrive on the capture queue while the texture changes
 * them from outside it.
 */
#include "Runtime/Video/WebCamCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Runtime/TextureFormats/TextureFormat.h"

// Widths must stay ascending for ties to go to the smaller size, and initCapture loops over
// exactly six entries.
const AvailableResolution kAvailableResolutions[6] = {
    {192, 144, &avf::AVCaptureSessionPresetLow},       {320, 240, &avf::AVCaptureSessionPreset320x240},
    {480, 360, &avf::AVCaptureSessionPresetMedium},    {640, 480, &avf::AVCaptureSessionPreset640x480},
    {960, 540, &avf::AVCaptureSessionPreset960x540},   {1280, 720, &avf::AVCaptureSessionPreset1280x720},
};

void DecodeCVImageBufferFrame(const avf::CVPixelBuffer* buffer, unsigned long& width, unsigned long& height,
                              void* destination, unsigned long destinationWidth, unsigned long destinationHeight)
{
    if (buffer == nullptr)
        return;
    // The size is stored before the destination is checked, so a frame without a buffer still
    // reports how large a buffer is needed.
    width = (unsigned long)buffer->width;
    height = (unsigned long)buffer->height;
    if (destination == nullptr || buffer->baseAddress == nullptr)
        return;
    // A frame larger than the buffer is copied up to the buffer's rows and row size.
    const unsigned long rows = std::min(height, destinationHeight);
    const unsigned long columns = std::min(width, destinationWidth);
    // The row step follows the buffer's width, not the frame's, or a wider frame would shear the
    // picture.
    const size_t destinationRowBytes = (size_t)GetRowBytesFromWidthAndFormat((int)destinationWidth, kTexFormatARGB32);
    // The cap at bytesPerRow keeps memcpy inside one source row.
    const size_t copyBytes = std::min((size_t)GetRowBytesFromWidthAndFormat((int)columns, kTexFormatARGB32),
                                      buffer->bytesPerRow);
    uint8_t* out = static_cast<uint8_t*>(destination);
    // A 16 x 8 frame in an 8 x 4 buffer: rows 0 to 3 take source rows 7 to 4, 32 bytes each, so
    // the frame's lower left part is kept.
    for (unsigned long r = 0; r < rows; ++r)
        std::memcpy(out + r * destinationRowBytes, buffer->baseAddress + (height - 1 - r) * buffer->bytesPerRow, copyBytes);
}

MyAVController::MyAVController()
    : m_ImageBuffer(nullptr), m_Width(0), m_Height(0), m_isFrontFacing(false), m_IsUpdated(false),
      captureSession(nullptr), captureOutput(false), captureInput(false), m_BufferWidth(0), m_BufferHeight(0),
      m_Running(false)
{
}

MyAVController::~MyAVController()
{
    stop();
}

bool MyAVController::initCapture(int deviceIndex, int width, int, int fps, bool)
{
    Mutex::AutoLock lock(m_ImageBufferMutex);
    m_ImageBuffer = nullptr;
    m_Width = m_Height = 0;
    const std::vector<avf::AVCaptureDevice*> devices = avf::GetAVCaptureBackend().devicesWithMediaTypeVideo();
    if (deviceIndex < 0 || (size_t)deviceIndex >= devices.size())
        return false;
    avf::AVCaptureDevice* device = devices[(size_t)deviceIndex];
    captureInput = true;
    m_isFrontFacing = device->position() == avf::AVCaptureDevicePositionFront;

    if (!device->canAddVideoDataOutput(avf::kCVPixelFormatType_32BGRA))
        return false;
    captureOutput = true;

    if (device->lockForConfiguration())
    {
        if (device->respondsToSetActiveVideoMinFrameDuration())
        {
            // Starting at infinity lets the first range win at first; later ones must be strictly
            // closer. For 20 frames a second with ranges 1-15 and 30-30, the distances are 5 and
            // 10, so the first stays.
            double best = std::numeric_limits<double>::infinity();
            for (const avf::AVFrameRateRange& range : device->videoSupportedFrameRateRanges())
            {
                const double request = (double)fps;
                const double clamped =
                    request > range.maxFrameRate ? range.maxFrameRate : (request > range.minFrameRate ? request : range.minFrameRate);
                const double distance = std::fabs(clamped - request);
                if (distance < best)
                {
                    best = distance;
                    // The whole range is applied, not the requested rate itself, so the camera may
                    // vary its rate within it.
                    device->setActiveVideoMinFrameDuration(range.minFrameDuration);
                    if (device->respondsToSetActiveVideoMaxFrameDuration())
                        device->setActiveVideoMaxFrameDuration(range.maxFrameDuration);
                }
            }
        }
        device->unlockForConfiguration();
    }
    // Set only after both failure returns, so start does nothing on a new controller whose set-up
    // failed.
    captureSession = device;

    // Only widths are compared; ties keep the earlier entry; the height is not used.
    int chosen = -1;
    for (int i = 0; i < 6; ++i)
    {
        const bool candidate =
            chosen < 0 || std::abs(kAvailableResolutions[i].width - width) < std::abs(kAvailableResolutions[chosen].width - width);
        // The device is asked only about sizes that beat the current choice, and a refused one
        // leaves that choice standing.
        if (candidate && device->canSetSessionPreset(*kAvailableResolutions[i].preset))
            chosen = i;
    }
    // If every preset was refused, the device keeps the one it had and the set-up still succeeds.
    if (chosen >= 0)
        device->setSessionPreset(*kAvailableResolutions[chosen].preset);
    return true;
}

void MyAVController::start()
{
    if (captureSession && !m_Running)
    {
        captureSession->startRunning(this, "cameraQueue");
        m_Running = true;
    }
}

void MyAVController::pause()
{
    if (captureSession && m_Running)
    {
        captureSession->stopRunning();
        m_Running = false;
    }
}

void MyAVController::stop()
{
    // pause needs captureSession to stop the device, so the pointer is cleared afterwards.
    pause();
    captureSession = nullptr;
    captureOutput = captureInput = false;
}

bool MyAVController::hasTexture()
{
    return m_ImageBuffer != nullptr;
}

void MyAVController::setTexture(void* buffer, unsigned long bufferWidth, unsigned long bufferHeight)
{
    Mutex::AutoLock lock(m_ImageBufferMutex);
    setTextureLocked(buffer, bufferWidth, bufferHeight);
}

void MyAVController::setTextureLocked(void* buffer, unsigned long bufferWidth, unsigned long bufferHeight)
{
    m_ImageBuffer = buffer;
    m_BufferWidth = buffer ? bufferWidth : 0;
    m_BufferHeight = buffer ? bufferHeight : 0;
}

void MyAVController::captureOutputDidOutputSampleBuffer(const avf::CVPixelBuffer& frame)
{
    {
        // Held for the whole copy: setTexture(nullptr) waits for a copy in progress, and later
        // frames find no destination.
        Mutex::AutoLock lock(m_ImageBufferMutex);
        DecodeCVImageBufferFrame(&frame, m_Width, m_Height, m_ImageBuffer, m_BufferWidth, m_BufferHeight);
    }
    // Raised after the copy, so whoever sees the flag finds the frame complete.
    m_IsUpdated = true;
}
