// Input: one frame state as a slave receives it from its master, applied to a
// node whose cluster input has two project entries. A refused state must leave
// the node's own state; an accepted one never grows the run-time list beyond
// what the bytes can hold.

#include <cstdint>
#include <cstring>

#include "Runtime/Cluster/ClusterTransfer.h"
#include "Runtime/Cluster/Tests/ClusterTestSupport.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"

namespace
{
std::vector<ClusterInput> ClusterFuzzProjectEntries()
{
    return {ClusterInput("Wheel", "", "", 0, kClusterInputCustom),
            ClusterInput("Stick", "Joystick", "127.0.0.1:1", 0, kClusterInputAxis)};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = (FuzzEntrySupport::InitializeObjectModelFuzzEntry(), true);
    (void)initialized;
    ClusterTestManagers managers(ClusterFuzzProjectEntries());
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    buffer.resize_uninitialized(size);
    if (size != 0)
        memcpy(buffer.data(), data, size);
    ClusterTransfer transfer;
    const bool accepted = transfer.TransferFromBuffer(buffer);
    const size_t runtimeCount = managers.clusterInput->GetRuntimeInputs().size();
    if (!accepted && runtimeCount != 0)
        __builtin_trap();
    if (runtimeCount > size / 53)
        __builtin_trap();
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    ClusterTestManagers managers(ClusterFuzzProjectEntries());
    ClusterTransfer transfer;
    dynamic_array<uint8_t> plain(kMemTempAlloc);
    transfer.TransferToBuffer(plain);
    FuzzEntrySupport::WriteSeed(folder, "project-entries-only", plain);
    managers.clusterInput->AddInput("Runtime", "Device", "127.0.0.1:2", 3, kClusterInputTracker);
    managers.clusterInput->GetRuntimeInputs()[0].SetValue(Vector3f(1.0f, 2.0f, 3.0f));
    dynamic_array<uint8_t> withRuntime(kMemTempAlloc);
    transfer.TransferToBuffer(withRuntime);
    FuzzEntrySupport::WriteSeed(folder, "one-runtime-entry", withRuntime);
    withRuntime.resize_uninitialized(withRuntime.size() - 10);
    FuzzEntrySupport::WriteSeed(folder, "truncated", withRuntime);
}
