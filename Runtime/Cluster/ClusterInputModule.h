#pragma once

// The devices behind cluster input: one VRPN remote and one record of values
// per device key (type word followed by device name), created when an entry
// first needs it and pumped once per frame on the main thread.

#include <map>
#include <string>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class vrpn_BaseRemote;
struct vrpn_ANALOGCB;
struct vrpn_BUTTONCB;
struct vrpn_TRACKERCB;

/// The channels, buttons or sensors a device record holds.
const int kClusterDeviceValueCount = 32;

struct VrpnDevice
{
    explicit VrpnDevice(vrpn_BaseRemote* remote) : m_Remote(remote) {}
    virtual ~VrpnDevice();
    VrpnDevice(const VrpnDevice&) = delete;
    VrpnDevice& operator=(const VrpnDevice&) = delete;

    vrpn_BaseRemote* m_Remote;
};

struct VrpnAnalogDevice : VrpnDevice
{
    using VrpnDevice::VrpnDevice;
    float m_Channels[kClusterDeviceValueCount] = {};
};

struct VrpnButtonDevice : VrpnDevice
{
    using VrpnDevice::VrpnDevice;
    uint8_t m_Buttons[kClusterDeviceValueCount] = {};
};

struct VrpnTrackerDevice : VrpnDevice
{
    using VrpnDevice::VrpnDevice;
    /// Per sensor: position x, y, z, then rotation x, y, z, w.
    float m_Sensors[kClusterDeviceValueCount][7] = {};
};

/// The VRPN change handlers: they copy a report into the record given as user data.
void handle_analog(void* userdata, const vrpn_ANALOGCB info);
void handle_button(void* userdata, const vrpn_BUTTONCB info);
void handle_tracker(void* userdata, const vrpn_TRACKERCB info);

class ClusterInputModule
{
public:
    enum DeviceKind
    {
        kAnalogDevice,
        kButtonDevice,
        kTrackerDevice
    };

    ClusterInputModule() = default;
    ~ClusterInputModule();
    ClusterInputModule(const ClusterInputModule&) = delete;
    ClusterInputModule& operator=(const ClusterInputModule&) = delete;

    float GetAxisValue(const std::string& key, const std::string& device, const std::string& server, int index);
    bool GetButtonValue(const std::string& key, const std::string& device, const std::string& server, int index);
    Vector3f GetTrackerPosition(const std::string& key, const std::string& device, const std::string& server,
                                int index);
    Quaternionf GetTrackerRotation(const std::string& key, const std::string& device, const std::string& server,
                                   int index);

    /// The record under key, created with a remote "device@server" when there
    /// is none; null for an empty server address.
    VrpnDevice* ConnectToDevice(const std::string& key, const std::string& device, const std::string& server,
                                DeviceKind kind);
    VrpnDevice* GetDevice(const std::string& key);
    bool CheckConnection(const std::string& key);
    /// A slave stops here; else the entries read the records, then every remote is pumped in key order.
    void Update();
    /// Deletes every remote and record.
    void Reset();

    size_t GetDeviceCount() const { return m_Devices.size(); }

private:
    std::map<std::string, VrpnDevice*> m_Devices;
};

/// The module while cluster rendering is enabled, else null.
ClusterInputModule* GetClusterInputModule();
void InitializeClusterInputModule();
void CleanupClusterInputModule();

/// The module's start at the end of graphics initialisation: the module and
/// hook 18, only with cluster rendering enabled.
void InitClusterInput();
/// Player-loop hook 18.
void SynchronizeInputs();
