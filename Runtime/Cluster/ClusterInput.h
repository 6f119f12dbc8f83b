#pragma once

// Named input values of a rendering cluster: entries that read VRPN devices
// (buttons, analog axes, trackers) or that scripts set (custom), listed in the
// project's ClusterInputManager and added by scripts at run time. The master
// reads the devices; the values reach the slaves inside the frame state.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

enum ClusterInputType : int32_t
{
    kClusterInputButton = 0,
    kClusterInputAxis = 1,
    kClusterInputTracker = 2,
    kClusterInputCustom = 3,
};

/// The highest device index an entry reads (channel, button or sensor).
const int kClusterInputMaxIndex = 31;
/// The bytes of one entry's values in the frame state.
const size_t kClusterInputStateSize = 33;

class ClusterInput
{
public:
    ClusterInput();
    ClusterInput(const std::string& name, const std::string& deviceName, const std::string& serverUrl, int index,
                 ClusterInputType type);

    /// "button", "axis", "tracker", "custom"; the empty word for any other type.
    static const char* GetInputTypeIDString(int type);

    /// Forms the key when stale and reads the entry's value from its device.
    void Update();
    bool ConnectedToServer() const;

    bool GetValue(bool*) const { return m_ButtonValue; }
    float GetValue(float*) const { return m_AxisValue; }
    Vector3f GetValue(Vector3f*) const { return m_TrackerPosition; }
    Quaternionf GetValue(Quaternionf*) const { return m_QuatValue; }
    static bool GetDefaultValue(bool*) { return false; }
    static float GetDefaultValue(float*) { return 0.0f; }
    static Vector3f GetDefaultValue(Vector3f*) { return Vector3f(0.0f, 0.0f, 0.0f); }
    static Quaternionf GetDefaultValue(Quaternionf*) { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }
    void SetValue(bool value) { m_ButtonValue = value; }
    void SetValue(float value) { m_AxisValue = value; }
    void SetValue(const Vector3f& value) { m_TrackerPosition = value; }
    void SetValue(const Quaternionf& value) { m_QuatValue = value; }

    /// The 33 bytes of values: button, axis, position, rotation (x, y, z, w).
    template<class TransferFunction>
    void TransferState(TransferFunction& transfer);

    static const char* GetTypeString() { return "ClusterInput"; }
    /// The serialized definition: name, device name, server address, index, type.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    /// Takes over name, device, server, index and type of another entry; the key goes stale.
    void SetDefinition(const std::string& deviceName, const std::string& serverUrl, int index, ClusterInputType type);
    void MarkKeyStale() { m_KeyStale = true; }

    std::string m_Name;
    std::string m_DeviceName;
    std::string m_ServerUrl;
    bool m_ButtonValue;
    float m_AxisValue;
    Vector3f m_TrackerPosition;
    Quaternionf m_QuatValue;
    ClusterInputType m_Type;
    int32_t m_Index;
    std::string m_DeviceKey;
    bool m_KeyStale;
};

class ClusterInputManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ClusterInputManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    ClusterInputManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ClusterInputManager() override;

    bool ShouldWriteForBuild() const override;

    bool AddInput(const std::string& name, const std::string& deviceName, const std::string& serverUrl, int index,
                  ClusterInputType type);
    bool EditInput(const std::string& name, const std::string& deviceName, const std::string& serverUrl, int index,
                   ClusterInputType type);
    /// The project entry of that name, else the run-time one, else null.
    ClusterInput* GetInput(const std::string& name);
    bool CheckConnectionToServer(const std::string& name);
    void Update();

    /// The per-frame values of every entry and the run-time entries' definitions.
    void VirtualTransferState(StreamedBinaryWrite<false>& transfer);
    /// Reads what the write gave. A state whose counts or lengths exceed the
    /// bytes left changes nothing and marks the reader out of bounds.
    void VirtualTransferState(StreamedBinaryRead<false>& transfer);

    static ClusterInput* GetInputFromArray(const std::string& name, std::vector<ClusterInput>& inputs);

    std::vector<ClusterInput>& GetProjectInputs() { return m_Inputs; }
    std::vector<ClusterInput>& GetRuntimeInputs() { return m_RuntimeInputs; }

private:
    std::vector<ClusterInput> m_Inputs;
    std::vector<ClusterInput> m_RuntimeInputs;
};

/// The manager in manager-context slot 18, or null.
ClusterInputManager* GetClusterInputManagerPtr();
ClusterInputManager& GetClusterInputManager();
