/*
 * Plays a camera into a texture and keeps a separate registry of cameras made by factories. Play
 * creates the controller when needed: the device name becomes an index into the freshly built
 * list, and initCapture opens that index. Frames then arrive on the capture queue, and Update
 * uploads them under the controller's mutex, allocating the texture memory at the first one. Pause
 * keeps controller and memory for a quick resume, while Stop drops both, so the next Play starts
 * again from the device lookup.
 */
#include "Runtime/Video/WebCamTexture.h"

#include <algorithm>

#include "Platform/AVFoundation/AVCapture.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/TextureFormats/TextureFormat.h"
#include "Runtime/Video/WebCamCapture.h"

namespace
{
std::vector<WebCamDevice>& WebCamRegistry()
{
    // A function-local static is built on first use, so other static initialisers can register
    // cameras whatever order they run in.
    static std::vector<WebCamDevice> sWebCams;
    return sWebCams;
}

void WebCamError(const std::string& message)
{
    DebugStringToFile(message.c_str(), 0, "", 0, kLogModeError);
}
} // namespace

// ---- Registry ------------------------------------------------------------------------

void RegisterWebCamDevice(const std::string& name, bool isFrontFacing, BaseWebCamTexture* (*factory)())
{
    if (IsWebCamDeviceRegistered(name))
        return;
    WebCamRegistry().push_back({name, isFrontFacing, factory});
}

void UnregisterWebCamDevice(const std::string& name)
{
    std::vector<WebCamDevice>& devices = WebCamRegistry();
    devices.erase(std::remove_if(devices.begin(), devices.end(), [&](const WebCamDevice& d) { return d.name == name; }),
                  devices.end());
}

bool IsWebCamDeviceRegistered(const std::string& name)
{
    for (const WebCamDevice& device : WebCamRegistry())
        if (device.name == name)
            return true;
    return false;
}

BaseWebCamTexture* CreateWebCamTexture(const std::string& name)
{
    // A camera registered with a null factory gives null, just like an unknown name.
    for (const WebCamDevice& device : WebCamRegistry())
        if (device.name == name)
            return device.factory ? device.factory() : nullptr;
    return nullptr;
}

void GetRegisteredWebCamDevices(WebCamDeviceList& list)
{
    for (const WebCamDevice& device : WebCamRegistry())
    {
        // Unlike GetDeviceNames, this adds to the caller's list, and names already there keep
        // their entry and flags.
        const bool named =
            std::any_of(list.begin(), list.end(), [&](const WebCamDeviceName& entry) { return entry.name == device.name; });
        if (!named)
            list.push_back({device.name, device.isFrontFacing ? 1 : 0});
    }
}

// ---- Device list -----------------------------------------------------------------------

void WebCamTexture::GetDeviceNames(WebCamDeviceList& list, bool)
{
    // Cleared first, so the list is empty when capture is not available.
    list.clear();
    avf::AVCaptureBackend& backend = avf::GetAVCaptureBackend();
    if (!backend.isCaptureDeviceClassAvailable())
    {
        WebCamError("Video Capture is not available on this device. Make sure you are running iOS 4.0 or newer");
        return;
    }
    for (avf::AVCaptureDevice* device : backend.devicesWithMediaTypeVideo())
    {
        WebCamDeviceName entry = {device->localizedName(), device->position() == avf::AVCaptureDevicePositionFront ? 1 : 0};
        EnsureUniqueName(entry, list);
        // One entry per device in the back end's order, with none skipped:
        // GetDeviceIdFromDeviceList returns a position in this list, and initCapture uses it as a
        // device index.
        list.push_back(entry);
    }
}

void WebCamTexture::EnsureUniqueName(WebCamDeviceName& device, const WebCamDeviceList& list)
{
    std::string name = device.name;
    for (int attempt = 1;; ++attempt)
    {
        const bool taken =
            std::any_of(list.begin(), list.end(), [&](const WebCamDeviceName& entry) { return entry.name == name; });
        if (!taken)
            break;
        // The number is added to the name tried last, not to the original: with "Cam" and "Cam 1"
        // taken, the result is "Cam 1 2".
        name += Format(" %d", attempt);
    }
    device.name = name;
}

int WebCamTexture::GetDeviceIdFromDeviceList(const std::string& name) const
{
    WebCamDeviceList list;
    GetDeviceNames(list, true);
    if (name.empty())
    {
        if (!list.empty())
            return 0;
        WebCamError("No available webcams are found. Either there is no webcam connected, or they are all in use by other "
                    "applications (like Skype).");
        return -1;
    }
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name)
            return (int)i;
    WebCamError("Cannot find webcam device " + name + ".");
    return -1;
}

std::string BaseWebCamTexture::GetDevice() const
{
    // A set name is returned as it is, without checking that such a camera exists.
    if (!m_DeviceName.empty())
        return m_DeviceName;
    WebCamDeviceList list;
    WebCamTexture::GetDeviceNames(list, true);
    return list.empty() ? std::string("no camera available.") : list[0].name;
}

bool BaseWebCamTexture::GetPixels(TextureFormat format, void* dest, unsigned long destSize) const
{
    if (!IsRunning())
    {
        WebCamError("Cannot get pixels when webcam is not running");
        return false;
    }
    const int width = GetDataWidth(), height = GetDataHeight();
    // The product is taken in 64 bits so that a large picture cannot overflow it. A 4 x 4 picture
    // in a 4-byte format needs 64 bytes.
    const int64_t needed = (int64_t)GetRowBytesFromWidthAndFormat(width, format) * height;
    if (needed > (int64_t)destSize)
    {
        WebCamError("Buffer is too small to get image data");
        return false;
    }
    // Running without a buffer counts as success and leaves dest untouched.
    if (GetImageBuffer() == nullptr)
        return true;
    const ImageReference source(width, height, GetRowBytesFromWidthAndFormat(width, GetBufferTextureFormat()),
                                GetBufferTextureFormat(), GetImageBuffer());
    // Both images have the same size, so the blit never scales; just format and row size can
    // differ.
    ImageReference destination(width, height, GetRowBytesFromWidthAndFormat(width, format), format, dest);
    destination.BlitImage(source, ImageReference::kBlitCopy);
    return true;
}

// ---- The texture ------------------------------------------------------------------------

WebCamTexture::WebCamTexture(MemLabelIdentifier label, ObjectCreationMode mode)
    : BaseWebCamTexture(label, mode), m_IsCreated(false)
{
}

WebCamTexture::~WebCamTexture()
{
    if (m_CaptureController)
    {
        m_CaptureController->setTexture(nullptr);
        m_CaptureController->stop();
        m_CaptureController.reset();
    }
}

void WebCamTexture::Create()
{
    const int device = GetDeviceIdFromDeviceList(m_DeviceName);
    // The controller stays null and m_IsCreated false, so a later Play looks for the camera again.
    if (device == -1)
        return;
    m_CaptureController.reset(new MyAVController());
    // The rate loses its fraction here: 29.97 becomes 29.
    m_IsCreated = m_CaptureController->initCapture(device, m_RequestedWidth, m_RequestedHeight, (int)m_RequestedFPS, true);
    // Stop discards the controller that failed its set-up.
    if (!m_IsCreated)
        Stop();
}

void WebCamTexture::Play()
{
    if (!m_IsCreated)
        Create();
    if (m_IsCreated)
        m_CaptureController->start();
    // Set even when no camera was found or its set-up failed.
    m_IsPlaying = true;
}

void WebCamTexture::Pause()
{
    if (m_IsCreated)
        m_CaptureController->pause();
    m_IsPlaying = false;
}

void WebCamTexture::Stop()
{
    if (m_CaptureController)
    {
        // No frame is written any more before the buffer goes.
        m_CaptureController->setTexture(nullptr);
        // The device must stop before the controller is destroyed, since it delivers frames to
        // that object. The texture memory goes last, when nothing points to it any more.
        m_CaptureController->stop();
        m_CaptureController.reset();
        m_IsCreated = false;
        ReleaseVideoMemory();
    }
    m_IsPlaying = false;
}

void WebCamTexture::Update()
{
    MyAVController* controller = m_CaptureController.get();
    if (controller == nullptr || !controller->m_IsUpdated)
        return;
    // The upload never overlaps a frame copy on the capture queue.
    Mutex::AutoLock lock(controller->m_ImageBufferMutex);
    if (!controller->hasTexture())
    {
        // The first frame only sizes the texture and hands the buffer over.
        InitVideoMemory((int)controller->m_Width, (int)controller->m_Height);
        // The mutex is already held here, hence the locked variant. The size passed on is the
        // texture's own and limits later frames, as the memory is not allocated again when the
        // camera changes size.
        controller->setTextureLocked(GetImageBuffer(), (unsigned long)GetDataWidth(), (unsigned long)GetDataHeight());
    }
    UploadTextureData();
    // Cleared under the mutex once the data is uploaded, so the same frame is not normally
    // uploaded twice.
    controller->m_IsUpdated = false;
}

IMPLEMENT_OBJECT_CLASS(WebCamTexture, WebCamTexture)
