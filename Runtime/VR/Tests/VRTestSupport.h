/*
 * Lets a test script both the start-up settings that device choice reads and the poses that
 * tracking reports. The settings live in one shared ScriptedVRStartup, read through callbacks,
 * while ScriptedVRInput copies its public poses into VRInput's node arrays on each Update.
 */
#pragma once

// Scripted start-up environments and tracking for the VR tests.

#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRInput.h"

#include <string>

/// The command line, stored preference and settings that device choice reads.
struct ScriptedVRStartup
{
    bool unitTests = false;
    bool hasOption = false;
    std::string option;
    bool preferenceStored = false;
    // Used only when preferenceStored is true; otherwise the caller's fallback is returned.
    int preference = 1;
    bool supported = false;
    bool stereoscopic3D = false;

    static ScriptedVRStartup& Current()
    {
        static ScriptedVRStartup current;
        return current;
    }
    static void Install(const ScriptedVRStartup& startup)
    {
        // Static, because its address is handed over and has to stay valid after Install returns.
        static const VRStartupEnvironment environment = {
            []() { return Current().unitTests; },
            [](const std::string&) { return Current().hasOption; },
            [](const std::string&) { return Current().option; },
            [](const std::string&, int fallback) { return Current().preferenceStored ? Current().preference : fallback; },
            []() { return Current().supported; },
            []() { return Current().stereoscopic3D; }};
        Current() = startup;
        SetVRStartupEnvironment(&environment);
    }
};

/// Tracking that plays whatever pose the test sets for the next frame.
class ScriptedVRInput : public VRInput
{
public:
    void Update(unsigned) override
    {
        for (int node = 0; node < kVRNodeCount; ++node)
        {
            m_NodePositions[node] = positions[node];
            m_NodeRotations[node] = rotations[node];
        }
    }
    void SetNode(VRNode node, const Vector3f& position, const Quaternionf& rotation = Quaternionf::identity())
    {
        positions[node] = position;
        rotations[node] = rotation;
        // Copies the pose at once, so it can be read without running a frame.
        Update(0);
    }

    Vector3f positions[kVRNodeCount];
    Quaternionf rotations[kVRNodeCount];
};
