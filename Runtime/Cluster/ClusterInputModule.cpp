/*
 * Connects cluster input entries to VRPN devices and caches what the devices report. A getter
 * looks up or creates the record for a key and returns the cached value, while the change handlers
 * fill the records when the remotes are pumped. Update, run from a player-loop hook, does both on
 * the master: entries read first, then every remote is pumped. The single module is created at the
 * end of graphics initialisation if cluster rendering is enabled, and it owns all records, which
 * in turn own their remotes.
 */
#include "Runtime/Cluster/ClusterInputModule.h"

#include "Platform/VRPN/vrpn_Analog.h"
#include "Platform/VRPN/vrpn_Button.h"
#include "Platform/VRPN/vrpn_Tracker.h"
#include "Runtime/Cluster/ClusterInput.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"

namespace
{
ClusterInputModule* gClusterInputModule = nullptr;

// Valid indices are 0 to 31, matching the 32 slots of each record. kClusterInputMaxIndex must stay
// below kClusterDeviceValueCount, or the getters would read past the arrays.
bool ClusterIndexValid(int index)
{
    return index >= 0 && index <= kClusterInputMaxIndex;
}
} // namespace

// The record owns its remote. The destructor is virtual in the header because Reset deletes the
// derived records through VrpnDevice pointers.
VrpnDevice::~VrpnDevice()
{
    ORVEL_DELETE(m_Remote, kMemClusterInput);
}

void handle_analog(void* userdata, const vrpn_ANALOGCB info)
{
    VrpnAnalogDevice* device = static_cast<VrpnAnalogDevice*>(userdata);
    // A report with 40 channels fills slots 0 to 31 and drops the rest; one with 4 channels leaves
    // slots 4 to 31 as they were.
    const int count = info.num_channel < kClusterDeviceValueCount ? info.num_channel : kClusterDeviceValueCount;
    for (int i = 0; i < count; ++i)
        device->m_Channels[i] = (float)info.channel[i];
}

void handle_button(void* userdata, const vrpn_BUTTONCB info)
{
    VrpnButtonDevice* device = static_cast<VrpnButtonDevice*>(userdata);
    // A report covers one button, so the others keep their state. Any non-zero state is stored as
    // 1.
    if (info.button >= 0 && info.button < kClusterDeviceValueCount)
        device->m_Buttons[info.button] = info.state != 0 ? 1 : 0;
}

void handle_tracker(void* userdata, const vrpn_TRACKERCB info)
{
    VrpnTrackerDevice* device = static_cast<VrpnTrackerDevice*>(userdata);
    if (info.sensor < 0 || info.sensor >= kClusterDeviceValueCount)
        return;
    float* sensor = device->m_Sensors[info.sensor];
    for (int i = 0; i < 3; ++i)
        sensor[i] = (float)info.pos[i];
    // The rotation follows the position in slots 3 to 6, in the order x, y, z, w;
    // GetTrackerRotation reads the same slots.
    for (int i = 0; i < 4; ++i)
        sensor[3 + i] = (float)info.quat[i];
}

ClusterInputModule::~ClusterInputModule()
{
    Reset();
}

// Entries may go on using their keys afterwards: the next getter call creates the record anew.
void ClusterInputModule::Reset()
{
    for (auto& entry : m_Devices)
        ORVEL_DELETE(entry.second, kMemClusterInput);
    m_Devices.clear();
}

VrpnDevice* ClusterInputModule::GetDevice(const std::string& key)
{
    auto it = m_Devices.find(key);
    return it == m_Devices.end() ? nullptr : it->second;
}

// An empty server address gives null before the lookup, and the getters then return their
// defaults. After that the key alone decides whether a record is reused; device and server only
// name a new remote. The getters cast the result by kind, which holds because the key begins with
// the type word.
VrpnDevice* ClusterInputModule::ConnectToDevice(const std::string& key, const std::string& device,
                                                const std::string& server, DeviceKind kind)
{
    if (server.empty())
        return nullptr;
    if (VrpnDevice* found = GetDevice(key))
        return found;
    // Device "Joy0" on server "host" becomes "Joy0@host", the form in which VRPN names a device.
    const std::string name = device + "@" + server;
    VrpnDevice* record = nullptr;
    switch (kind)
    {
        case kAnalogDevice:
        {
            vrpn_Analog_Remote* remote = ORVEL_NEW(vrpn_Analog_Remote, kMemClusterInput)(name.c_str());
            record = ORVEL_NEW(VrpnAnalogDevice, kMemClusterInput)(remote);
            // The record has to exist before the handler is registered, since it is the user data
            // the handler writes to.
            remote->register_change_handler(record, &handle_analog);
            break;
        }
        case kButtonDevice:
        {
            vrpn_Button_Remote* remote = ORVEL_NEW(vrpn_Button_Remote, kMemClusterInput)(name.c_str());
            record = ORVEL_NEW(VrpnButtonDevice, kMemClusterInput)(remote);
            remote->register_change_handler(record, &handle_button);
            break;
        }
        case kTrackerDevice:
        {
            vrpn_Tracker_Remote* remote = ORVEL_NEW(vrpn_Tracker_Remote, kMemClusterInput)(name.c_str());
            record = ORVEL_NEW(VrpnTrackerDevice, kMemClusterInput)(remote);
            // One handler serves all sensors; it sorts the reports by their sensor number.
            remote->register_change_handler(record, &handle_tracker, vrpn_ALL_SENSORS);
            break;
        }
    }
    // The record is kept whether or not the server answers; CheckConnection tells the difference.
    m_Devices[key] = record;
    return record;
}

float ClusterInputModule::GetAxisValue(const std::string& key, const std::string& device, const std::string& server,
                                       int index)
{
    // The device is looked up or opened before the index is checked, so an entry with a bad index
    // still creates its record and then reads 0.
    VrpnAnalogDevice* record = static_cast<VrpnAnalogDevice*>(ConnectToDevice(key, device, server, kAnalogDevice));
    return record != nullptr && ClusterIndexValid(index) ? record->m_Channels[index] : 0.0f;
}

bool ClusterInputModule::GetButtonValue(const std::string& key, const std::string& device, const std::string& server,
                                        int index)
{
    VrpnButtonDevice* record = static_cast<VrpnButtonDevice*>(ConnectToDevice(key, device, server, kButtonDevice));
    return record != nullptr && ClusterIndexValid(index) && record->m_Buttons[index] != 0;
}

Vector3f ClusterInputModule::GetTrackerPosition(const std::string& key, const std::string& device,
                                                const std::string& server, int index)
{
    VrpnTrackerDevice* record =
        static_cast<VrpnTrackerDevice*>(ConnectToDevice(key, device, server, kTrackerDevice));
    // Without a record or a valid index the tracker sits at the origin; GetTrackerRotation returns
    // the identity in the same case.
    if (record == nullptr || !ClusterIndexValid(index))
        return Vector3f(0.0f, 0.0f, 0.0f);
    const float* sensor = record->m_Sensors[index];
    return Vector3f(sensor[0], sensor[1], sensor[2]);
}

Quaternionf ClusterInputModule::GetTrackerRotation(const std::string& key, const std::string& device,
                                                   const std::string& server, int index)
{
    VrpnTrackerDevice* record =
        static_cast<VrpnTrackerDevice*>(ConnectToDevice(key, device, server, kTrackerDevice));
    if (record == nullptr || !ClusterIndexValid(index))
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    const float* sensor = record->m_Sensors[index];
    return Quaternionf(sensor[3], sensor[4], sensor[5], sensor[6]);
}

// Does not create a record, so a key that no entry has read yet counts as not connected.
bool ClusterInputModule::CheckConnection(const std::string& key)
{
    VrpnDevice* record = GetDevice(key);
    return record != nullptr && record->m_Remote->connectionPtr()->connected();
}

void ClusterInputModule::Update()
{
    IClusterRenderer* cluster = GetIClusterRenderer();
    // With no cluster renderer the machine reads its own devices. A slave does not, as its values
    // come from the master's frame state.
    if (cluster != nullptr && !cluster->IsMasterOfCluster())
        return;
    if (ClusterInputManager* manager = GetClusterInputManagerPtr())
        manager->Update();
    // Pumping runs the change handlers. As the entries have already been read, a report that
    // arrives here shows up in them at the next Update. A remote created by the manager's Update
    // above is pumped in this same call.
    for (auto& entry : m_Devices)
        entry.second->m_Remote->mainloop();
}

ClusterInputModule* GetClusterInputModule()
{
    return gClusterInputModule;
}

void InitializeClusterInputModule()
{
    if (gClusterInputModule == nullptr)
        gClusterInputModule = ORVEL_NEW(ClusterInputModule, kMemClusterInput)();
}

// Deleting the module also deletes its records and remotes through Reset. Clearing the pointer
// makes a second call harmless and lets the module be created again.
void CleanupClusterInputModule()
{
    if (gClusterInputModule != nullptr)
        ORVEL_DELETE(gClusterInputModule, kMemClusterInput);
    gClusterInputModule = nullptr;
}

void SynchronizeInputs()
{
    if (gClusterInputModule != nullptr)
        gClusterInputModule->Update();
}

// Without cluster rendering neither the module nor the hook is set, so GetClusterInputModule stays
// null and the entries' Update does nothing.
void InitClusterInput()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    if (settings == nullptr || !settings->hasClusterRendering)
        return;
    InitializeClusterInputModule();
    gPlayerLoopCallbacks.SynchronizeInputs = &SynchronizeInputs;
}

void InitializeModule_ClusterInput()
{
    GlobalCallbacks::Get().initializedEngineGraphics.Register(&InitClusterInput);
}

// Runs even if InitClusterInput never created a module; the cleanup tests for null.
void CleanupModule_ClusterInput()
{
    CleanupClusterInputModule();
    GlobalCallbacks::Get().initializedEngineGraphics.Unregister(&InitClusterInput);
    gPlayerLoopCallbacks.SynchronizeInputs = nullptr;
}
