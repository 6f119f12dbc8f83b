#pragma once

// Web-camera textures: a video texture fed by a camera through the capture
// controller (class 158), the device list with unique display names, and a
// registry through which other code adds named devices with their own
// texture factories.

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Video/BaseVideoTexture.h"

class MyAVController;
class BaseWebCamTexture;
struct PlatformDependentCaptureData;

/// One entry of a device list: the display name and flags (1: faces the user).
/// Scripts receive it as a 16-byte record of a managed string and the flags.
struct WebCamDeviceName
{
    std::string name;
    int flags;
};
typedef std::vector<WebCamDeviceName> WebCamDeviceList;

struct WebCamDevice
{
    std::string name;
    bool isFrontFacing;
    BaseWebCamTexture* (*factory)();
};

void RegisterWebCamDevice(const std::string& name, bool isFrontFacing, BaseWebCamTexture* (*factory)());
void UnregisterWebCamDevice(const std::string& name);
bool IsWebCamDeviceRegistered(const std::string& name);
BaseWebCamTexture* CreateWebCamTexture(const std::string& name);
/// Appends the registered devices whose names are not in list yet, in registry order.
void GetRegisteredWebCamDevices(WebCamDeviceList& list);

class BaseWebCamTexture : public BaseVideoTexture
{
public:
    BaseWebCamTexture(MemLabelIdentifier label, ObjectCreationMode mode)
        : BaseVideoTexture(label, mode), m_RequestedWidth(0), m_RequestedHeight(0), m_RequestedFPS(0.0f)
    {
    }

    virtual bool IsRunning() const = 0;

    /// The stored name, else the first device's, else "no camera available.".
    std::string GetDevice() const;
    /// The buffer into dest in format, bottom-up rows; false when not running or too small.
    bool GetPixels(TextureFormat format, void* dest, unsigned long destSize) const;

    int32_t m_RequestedWidth;
    int32_t m_RequestedHeight;
    float m_RequestedFPS;
    std::string m_DeviceName;
};

class WebCamTexture : public BaseWebCamTexture
{
    // Registered under the texture base (class 27), as the class list has it.
    DECLARE_OBJECT_CLASS(WebCamTexture, Texture)
public:
    WebCamTexture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~WebCamTexture() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    void Update() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    /// Format 14: bytes blue, green, red, alpha (the capture's).
    TextureFormat GetBufferTextureFormat() const override { return kTexFormatBGRA32; }
    bool IsRunning() const override { return m_IsCreated; }
    virtual bool CaptureNextFrame(PlatformDependentCaptureData*) { return false; }
    virtual void HandleCaptureRequests() {}
    virtual Matrix4x4f GetWorldOffset() { return Matrix4x4f::identity; }
    virtual Matrix4x4f GetCameraProjection() { return Matrix4x4f::identity; }

    void Create();
    MyAVController* GetCaptureController() const { return m_CaptureController.get(); }

    static void GetDeviceNames(WebCamDeviceList& list, bool);
    static void EnsureUniqueName(WebCamDeviceName& device, const WebCamDeviceList& list);
    int GetDeviceIdFromDeviceList(const std::string& name) const;

private:
    bool m_IsCreated;
    std::unique_ptr<MyAVController> m_CaptureController;
};
