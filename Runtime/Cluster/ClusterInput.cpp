/*
 * Keeps named input entries, refreshes them from cluster devices and moves their values between
 * the peers of a cluster. The manager holds two lists, project entries and run-time entries, and
 * its Update lets each entry ask the input module for the value its type calls for. Entries cache
 * a device key that is rebuilt after their definition changes. The frame state carries values for
 * both lists but definitions only for run-time entries, so both peers need the same number of
 * project entries in the same order. Reading works on copies, so a truncated state leaves the
 * lists as they were.
 */
#include "Runtime/Cluster/ClusterInput.h"

#include "Runtime/Cluster/ClusterInputModule.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

// The rotation starts as the identity, and the key starts stale so that the first Update builds
// it.
ClusterInput::ClusterInput()
    : m_ButtonValue(false), m_AxisValue(0.0f), m_TrackerPosition(0.0f, 0.0f, 0.0f),
      m_QuatValue(0.0f, 0.0f, 0.0f, 1.0f), m_Type(kClusterInputButton), m_Index(0), m_KeyStale(true)
{
}

ClusterInput::ClusterInput(const std::string& name, const std::string& deviceName, const std::string& serverUrl,
                           int index, ClusterInputType type)
    : ClusterInput()
{
    // Assigned in the body because a constructor that delegates to another cannot have member
    // initialisers of its own.
    m_Name = name;
    m_DeviceName = deviceName;
    m_ServerUrl = serverUrl;
    m_Index = index;
    m_Type = type;
}

// The words also serve as the first part of the device key, so they must stay distinct: two types
// with the same word would share one record, and the module casts records by type.
const char* ClusterInput::GetInputTypeIDString(int type)
{
    switch (type)
    {
        case kClusterInputButton:
            return "button";
        case kClusterInputAxis:
            return "axis";
        case kClusterInputTracker:
            return "tracker";
        case kClusterInputCustom:
            return "custom";
        default:
            return "";
    }
}

// The name and the current values are left alone: EditInput finds the entry by its name, and the
// old value stays readable until the next Update.
void ClusterInput::SetDefinition(const std::string& deviceName, const std::string& serverUrl, int index,
                                 ClusterInputType type)
{
    m_DeviceName = deviceName;
    m_ServerUrl = serverUrl;
    m_Index = index;
    m_Type = type;
    m_KeyStale = true;
}

// Without a module nothing changes, not even the stale flag. With one, button, axis and tracker
// entries are overwritten on every call, so a SetValue on them lasts only until the next Update.
// Custom entries reach the default case and keep what was set.
void ClusterInput::Update()
{
    ClusterInputModule* module = GetClusterInputModule();
    if (module == nullptr)
        return;
    if (m_KeyStale)
    {
        // An axis entry on device "Joy0" gets the key "axisJoy0", a button entry on the same
        // device "buttonJoy0"; the two therefore use separate records. The index is not part of
        // the key, so entries for different channels share one.
        m_DeviceKey = std::string(GetInputTypeIDString(m_Type)) + m_DeviceName;
        m_KeyStale = false;
    }
    switch (m_Type)
    {
        case kClusterInputButton:
            m_ButtonValue = module->GetButtonValue(m_DeviceKey, m_DeviceName, m_ServerUrl, m_Index);
            break;
        case kClusterInputAxis:
            m_AxisValue = module->GetAxisValue(m_DeviceKey, m_DeviceName, m_ServerUrl, m_Index);
            break;
        case kClusterInputTracker:
            m_TrackerPosition = module->GetTrackerPosition(m_DeviceKey, m_DeviceName, m_ServerUrl, m_Index);
            // Uses the same key as the position call, so it finds the record that call has just
            // looked up or created.
            m_QuatValue = module->GetTrackerRotation(m_DeviceKey, m_DeviceName, m_ServerUrl, m_Index);
            break;
        default:
            break;
    }
}

// Looks up the key as Update last formed it and never opens a connection itself. An entry that was
// never updated still has an empty key and reports false.
bool ClusterInput::ConnectedToServer() const
{
    ClusterInputModule* module = GetClusterInputModule();
    return module != nullptr && module->CheckConnection(m_DeviceKey);
}

// Raw values with no names or lengths: 1 byte for the button, 4 for the axis, 12 for the position
// and 16 for the rotation, 33 in all. Reader and writer share this one order; a field added here
// must also be counted in kClusterInputStateSize, which the bounds check in the state read uses.
template<class TransferFunction>
void ClusterInput::TransferState(TransferFunction& transfer)
{
    transfer.TransferBasicData(m_ButtonValue);
    transfer.TransferBasicData(m_AxisValue);
    transfer.TransferBasicData(m_TrackerPosition.x);
    transfer.TransferBasicData(m_TrackerPosition.y);
    transfer.TransferBasicData(m_TrackerPosition.z);
    transfer.TransferBasicData(m_QuatValue.x);
    transfer.TransferBasicData(m_QuatValue.y);
    transfer.TransferBasicData(m_QuatValue.z);
    transfer.TransferBasicData(m_QuatValue.w);
}

template<class TransferFunction>
void ClusterInput::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_DeviceName, "m_DeviceName");
    transfer.Transfer(m_ServerUrl, "m_ServerUrl");
    transfer.Transfer(m_Index, "m_Index");
    // The enum passes through a plain 32-bit integer in both directions and is cast back only when
    // reading. A number outside the enum is kept, and Update then reads nothing for that entry.
    int32_t type = m_Type;
    transfer.Transfer(type, "m_Type");
    if constexpr (TransferFunction::IsReading())
    {
        m_Type = (ClusterInputType)type;
        // The device name or type may just have changed, so the old key can no longer be used.
        m_KeyStale = true;
    }
}

// ---- the manager ----

ClusterInputManager::ClusterInputManager(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

ClusterInputManager::~ClusterInputManager() = default;

// The manager goes into a build only when cluster rendering is enabled; missing build settings
// count as disabled.
bool ClusterInputManager::ShouldWriteForBuild() const
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr && settings->hasClusterRendering;
}

// Linear search with an exact match; the first hit wins. The pointer leads into the vector, so it
// must not be kept across an AddInput or a state read, which can move or remove entries.
ClusterInput* ClusterInputManager::GetInputFromArray(const std::string& name, std::vector<ClusterInput>& inputs)
{
    for (ClusterInput& input : inputs)
        if (input.m_Name == name)
            return &input;
    return nullptr;
}

// Project entries come first, so they hide a run-time entry of the same name.
ClusterInput* ClusterInputManager::GetInput(const std::string& name)
{
    if (ClusterInput* input = GetInputFromArray(name, m_Inputs))
        return input;
    return GetInputFromArray(name, m_RuntimeInputs);
}

// A name must be new to both lists, because GetInput could reach only one of two equal names.
// Nothing connects here: the device is first asked for at the next Update.
bool ClusterInputManager::AddInput(const std::string& name, const std::string& deviceName,
                                   const std::string& serverUrl, int index, ClusterInputType type)
{
    if (GetInputFromArray(name, m_Inputs) != nullptr)
    {
        printf_console("Cluster Input : Cannot add input %s. It existed in serialized Cluster Input. Check Project "
                       "Settings > Cluster Input.\n",
                       name.c_str());
        return false;
    }
    if (GetInputFromArray(name, m_RuntimeInputs) != nullptr)
    {
        printf_console("Cluster Input : Cannot add input %s. It was added before. Use EditInput if you like to edit "
                       "added input.\n",
                       name.c_str());
        return false;
    }
    m_RuntimeInputs.push_back(ClusterInput(name, deviceName, serverUrl, index, type));
    return true;
}

// Only run-time entries can be edited. Project entries send their values but not their definitions
// to the other peers, so a change made here would stay local.
bool ClusterInputManager::EditInput(const std::string& name, const std::string& deviceName,
                                    const std::string& serverUrl, int index, ClusterInputType type)
{
    if (GetInputFromArray(name, m_Inputs) != nullptr)
    {
        printf_console("Cluster Input : Cannot Edit input %s. It existed in serialized Cluster Input. Edit at Project "
                       "Settings > Cluster Input.\n",
                       name.c_str());
        return false;
    }
    ClusterInput* input = GetInputFromArray(name, m_RuntimeInputs);
    if (input == nullptr)
    {
        printf_console("Cluster Input : Cannot find input %s. Use AddInput if you like to add a new input entry.\n",
                       name.c_str());
        return false;
    }
    input->SetDefinition(deviceName, serverUrl, index, type);
    return true;
}

// False covers both an unknown name and an entry whose device is not connected.
bool ClusterInputManager::CheckConnectionToServer(const std::string& name)
{
    ClusterInput* input = GetInput(name);
    return input != nullptr && input->ConnectedToServer();
}

void ClusterInputManager::Update()
{
    for (ClusterInput& input : m_Inputs)
        input.Update();
    for (ClusterInput& input : m_RuntimeInputs)
        input.Update();
}

// Layout: the values of all project entries, a 4-byte count, all run-time definitions, then all
// run-time values. With two project entries the count follows 66 bytes of values. The project part
// has no count of its own, so the reader relies on its own list having the same length.
void ClusterInputManager::VirtualTransferState(StreamedBinaryWrite<false>& transfer)
{
    for (ClusterInput& input : m_Inputs)
        input.TransferState(transfer);
    uint32_t count = (uint32_t)m_RuntimeInputs.size();
    transfer.TransferBasicData(count);
    for (ClusterInput& input : m_RuntimeInputs)
        input.Transfer(transfer);
    for (ClusterInput& input : m_RuntimeInputs)
        input.TransferState(transfer);
}

void ClusterInputManager::VirtualTransferState(StreamedBinaryRead<false>& transfer)
{
    // Everything is read into copies first and applied only when the whole
    // state was there: a peer never resizes the list beyond the bytes it sent.
    CachedReader& reader = transfer.GetCachedReader();
    // The copy supplies the number of entries to read; only the values read into it are used
    // later.
    std::vector<ClusterInput> project = m_Inputs;
    for (ClusterInput& input : project)
        input.TransferState(transfer);
    uint32_t count = 0;
    transfer.TransferBasicData(count);
    // A definition is at least five 4-byte fields, its values 33 bytes.
    const size_t smallestEntry = 5 * 4 + kClusterInputStateSize;
    // The smallest entry takes 20 + 33 = 53 bytes, so a count of 3 needs at least 159 bytes still
    // unread. Testing this before the vector is built keeps a bad count from causing a huge
    // allocation.
    if (reader.IsOutOfBounds() || !reader.FitsInReadableRange((size_t)count * smallestEntry))
    {
        reader.OutOfBoundsError(reader.GetPosition(), (size_t)count * smallestEntry);
        return;
    }
    std::vector<ClusterInput> runtime(count);
    for (ClusterInput& input : runtime)
        input.Transfer(transfer);
    for (ClusterInput& input : runtime)
        input.TransferState(transfer);
    // The first check assumed the shortest strings; longer ones can still run past the end, so the
    // reader is tested again before any member changes.
    if (reader.IsOutOfBounds())
        return;
    for (size_t i = 0; i < project.size(); ++i)
    {
        // Only the values are taken over; the definition of a project entry stays the local one.
        m_Inputs[i].SetValue(project[i].m_ButtonValue);
        m_Inputs[i].SetValue(project[i].m_AxisValue);
        m_Inputs[i].SetValue(project[i].m_TrackerPosition);
        m_Inputs[i].SetValue(project[i].m_QuatValue);
    }
    // The list takes the sender's length and is then overwritten by position, names included. With
    // three local entries and a count of 1, a single entry remains, holding the sender's first.
    m_RuntimeInputs.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        ClusterInput& mine = m_RuntimeInputs[i];
        const ClusterInput& theirs = runtime[i];
        mine.m_Name = theirs.m_Name;
        mine.SetDefinition(theirs.m_DeviceName, theirs.m_ServerUrl, theirs.m_Index, theirs.m_Type);
        mine.SetValue(theirs.m_ButtonValue);
        mine.SetValue(theirs.m_AxisValue);
        mine.SetValue(theirs.m_TrackerPosition);
        mine.SetValue(theirs.m_QuatValue);
    }
}

template<class TransferFunction>
void ClusterInputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Run-time entries are left out: they are not saved with the project and travel only in the
    // frame state.
    transfer.Transfer(m_Inputs, "m_Inputs");
}

ClusterInputManager* GetClusterInputManagerPtr()
{
    return CastObjectByClassTable<ClusterInputManager>(GetManagerPtrFromContext(ManagerContext::kClusterInputManager));
}

// For callers that know the manager exists; the pointer is dereferenced without a test. Others use
// GetClusterInputManagerPtr.
ClusterInputManager& GetClusterInputManager()
{
    return *GetClusterInputManagerPtr();
}

IMPLEMENT_OBJECT_CLASS(ClusterInputManager, ClusterInputManager)
IMPLEMENT_OBJECT_SERIALIZE(ClusterInputManager)
