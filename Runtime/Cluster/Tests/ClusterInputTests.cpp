/*
 * Runs the cluster input module against a fake device server in the same process, and tests the
 * report handlers and the entry list by themselves. The module's frames and the server's polls
 * alternate on one thread, so nothing arrives unless a test steps both; FramesUntil does that.
 * Tests that need a cluster role register RoleOnlyCluster in place of a real renderer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Platform/VRPN/Tests/FakeDeviceServer.h"
#include "Platform/VRPN/vrpn_Analog.h"
#include "Platform/VRPN/vrpn_Button.h"
#include "Platform/VRPN/vrpn_Tracker.h"
#include "Runtime/Cluster/ClusterInput.h"
#include "Runtime/Cluster/ClusterInputModule.h"
#include "Runtime/Cluster/Tests/ClusterTestSupport.h"
#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/ModuleInterfaces.h"

namespace
{
/// A registered cluster renderer that only answers whether it is the master.
class RoleOnlyCluster : public IClusterRenderer
{
public:
    // The role is fixed for the object's life; the remaining answers are constants.
    explicit RoleOnlyCluster(bool master) : m_Master(master) {}
    void InitCluster() override {}
    void SynchronizeCluster() override {}
    bool IsMasterOfCluster() override { return m_Master; }
    bool IsDisconnected() override { return true; }
    void ShutdownCluster() override {}
    int GetNodeIndex() override { return 0; }
    void SetNodeIndex(int) override {}

private:
    bool m_Master;
};

class ClusterInputTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // The server has to be running before a test asks for its address to build entries.
        ASSERT_TRUE(server.Start());
        InitializeClusterInputModule();
    }
    void TearDown() override
    {
        // The module goes first, while the object model its managers belong to still exists.
        // Clearing the renderer keeps a test's local one from staying registered.
        CleanupClusterInputModule();
        SetIClusterRenderer(nullptr);
        ObjectModelTest::TearDown();
    }

    /// Frames of the module (and polls of the fake server) until done() or two seconds.
    bool FramesUntil(const std::function<bool()>& done)
    {
        // The deadline turns a report that does not arrive into a failed assertion instead of a
        // hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // A frame and a poll come before the condition is asked, so at least one of each has
            // run when true comes back.
            SynchronizeInputs();
            server.PollFor(1);
            if (done())
                return true;
        }
        return false;
    }

    FakeDeviceServer server;
};

// Calls the handlers directly, without a connection, with indices on both sides of the limit.
TEST(ClusterInputHandlers, ReportsFillTheRecordWithinItsThirtyTwoValues)
{
    VrpnAnalogDevice analog(nullptr);
    vrpn_ANALOGCB analogReport = {};
    analogReport.num_channel = 40;
    for (int i = 0; i < 40; ++i)
        analogReport.channel[i] = 0.5 * i;
    handle_analog(&analog, analogReport);
    // Channel 31 holds 0.5 * 31; the eight channels after it have no place in the record.
    EXPECT_FLOAT_EQ(15.5f, analog.m_Channels[31]);
    analogReport.num_channel = 2;
    analogReport.channel[0] = -1.0;
    handle_analog(&analog, analogReport);
    EXPECT_FLOAT_EQ(-1.0f, analog.m_Channels[0]);
    // The second report has two channels, so channel 2 keeps the 0.5 * 2 of the first.
    EXPECT_FLOAT_EQ(1.0f, analog.m_Channels[2]);

    VrpnButtonDevice buttons(nullptr);
    struct
    {
        // State 7 must be stored as 1. Buttons 40 and -1 lie outside the record, and button 31,
        // the last valid one, is pressed and then released.
        int button, state;
    } presses[] = {{4, 7}, {40, 1}, {-1, 1}, {31, 1}, {31, 0}};
    for (const auto& press : presses)
    {
        vrpn_BUTTONCB report = {};
        report.button = press.button;
        report.state = press.state;
        handle_button(&buttons, report);
    }
    EXPECT_EQ(1, buttons.m_Buttons[4]);
    EXPECT_EQ(0, buttons.m_Buttons[31]);

    VrpnTrackerDevice trackers(nullptr);
    for (int sensor : {3, 32, -1})
    {
        vrpn_TRACKERCB report = {};
        report.sensor = sensor;
        report.pos[0] = 1.0;
        report.pos[2] = -3.0;
        report.quat[1] = 0.5;
        report.quat[3] = 0.25;
        handle_tracker(&trackers, report);
    }
    // A sensor's seven values are the position x, y, z followed by the four quaternion parts in
    // the order of the report.
    const float expected[7] = {1.0f, 0.0f, -3.0f, 0.0f, 0.5f, 0.0f, 0.25f};
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(expected[i], trackers.m_Sensors[3][i]);
    // Shows that sensor 32 was ignored and not moved down to the last slot.
    EXPECT_FLOAT_EQ(0.0f, trackers.m_Sensors[31][0]);
}

TEST_F(ClusterInputTest, AxisEntriesReadTheirDeviceFromTheFrameAfterAReport)
{
    ClusterTestManagers managers({ClusterInput("Stick", "Joystick", server.Address(), 1, kClusterInputAxis)});
    ClusterInput& stick = managers.clusterInput->GetProjectInputs()[0];
    SynchronizeInputs();
    // The key is a prefix for the entry type followed by the device name; it is built by the first
    // frame, before any connection.
    EXPECT_EQ("axisJoystick", stick.m_DeviceKey);
    EXPECT_FLOAT_EQ(0.0f, stick.m_AxisValue);
    // The report is sent only once the remote is connected, as a report sent earlier would have no
    // one to receive it.
    ASSERT_TRUE(FramesUntil([&] { return managers.clusterInput->CheckConnectionToServer("Stick"); }));
    server.SendAnalog("Joystick", {0.25, 0.75});
    ASSERT_TRUE(FramesUntil([&] { return stick.m_AxisValue != 0.0f; }));
    // The entry's index is 1, so it reads the second of the two channels.
    EXPECT_FLOAT_EQ(0.75f, stick.m_AxisValue);
    EXPECT_FALSE(managers.clusterInput->CheckConnectionToServer("Nobody"));
}

// Three entries name the same device. X and Y are both axes and share one key, so the server given
// by X is used and the one given by Y is not contacted. B is a button and gets a key of its own.
TEST_F(ClusterInputTest, EntriesOfOneDeviceShareOneRemoteAndTheFirstServerWins)
{
    FakeDeviceServer other;
    ASSERT_TRUE(other.Start());
    ClusterTestManagers managers({ClusterInput("X", "Joystick", server.Address(), 0, kClusterInputAxis),
                                  ClusterInput("Y", "Joystick", other.Address(), 1, kClusterInputAxis),
                                  ClusterInput("B", "Joystick", server.Address(), 0, kClusterInputButton)});
    ASSERT_TRUE(FramesUntil([&] { return server.SubscriptionsReceived("Joystick") >= 2; }));
    // Gives a wrong connection time to show up before the count of zero is checked below.
    other.PollFor(50);
    // The axis record serves both axis entries; the button entry has its own, on the same connection.
    EXPECT_EQ(2u, GetClusterInputModule()->GetDeviceCount());
    EXPECT_EQ(1, server.SubscriberCount("Joystick"));
    EXPECT_EQ(0, other.SubscriptionsReceived("Joystick"));
    server.SendAnalog("Joystick", {0.5, -0.5});
    ASSERT_TRUE(FramesUntil([&] { return managers.clusterInput->GetInput("Y")->m_AxisValue != 0.0f; }));
    EXPECT_FLOAT_EQ(0.5f, managers.clusterInput->GetInput("X")->m_AxisValue);
    EXPECT_FLOAT_EQ(-0.5f, managers.clusterInput->GetInput("Y")->m_AxisValue);
}

// With a renderer registered that is not the master, entries keep the values they were given, and
// the module opens no connection to the device server.
TEST_F(ClusterInputTest, ASlaveNeverCreatesRemotes)
{
    for (bool connected : {true, false})
    {
        SCOPED_TRACE(connected);
        RoleOnlyCluster slave(false);
        SetIClusterRenderer(&slave);
        ClusterTestManagers managers({ClusterInput("Stick", "Joystick", server.Address(), 0, kClusterInputAxis)});
        managers.clusterInput->GetProjectInputs()[0].SetValue(0.125f);
        for (int frame = 0; frame < 5; ++frame)
            SynchronizeInputs();
        server.PollFor(50);
        EXPECT_EQ(0u, GetClusterInputModule()->GetDeviceCount());
        EXPECT_EQ(0, server.SubscriptionsReceived("Joystick"));
        // 0.125 was set before the five frames; a module that read devices here would have
        // overwritten it.
        EXPECT_FLOAT_EQ(0.125f, managers.clusterInput->GetProjectInputs()[0].m_AxisValue);
        // The renderer is a local of the loop body, so it is unregistered before it is destroyed.
        SetIClusterRenderer(nullptr);
    }
}

// Covers four ways to end up without device data: an unknown type, an empty server, a custom
// entry, and an index beyond the 32 values of a record.
TEST_F(ClusterInputTest, EntriesWithoutADeviceReadNothing)
{
    ClusterTestManagers managers({ClusterInput("Odd", "Joystick", server.Address(), 0, (ClusterInputType)7),
                                  ClusterInput("NoServer", "Joystick", "", 0, kClusterInputAxis),
                                  ClusterInput("Custom", "Joystick", server.Address(), 0, kClusterInputCustom),
                                  ClusterInput("FarIndex", "Pad", server.Address(), 40, kClusterInputTracker)});
    managers.clusterInput->GetInput("Custom")->SetValue(3.0f);
    SynchronizeInputs();
    // An unknown type adds no prefix, so the key is the bare device name.
    EXPECT_EQ("Joystick", managers.clusterInput->GetInput("Odd")->m_DeviceKey);
    EXPECT_EQ("customJoystick", managers.clusterInput->GetInput("Custom")->m_DeviceKey);
    EXPECT_FLOAT_EQ(3.0f, managers.clusterInput->GetInput("Custom")->m_AxisValue);
    ClusterInput& far = *managers.clusterInput->GetInput("FarIndex");
    // An index out of range reads as the identity rotation, whose w is 1, and not as four zeros.
    EXPECT_FLOAT_EQ(1.0f, far.m_QuatValue.w);
    // Only the tracker of the far index made a record; it reads defaults.
    EXPECT_EQ(1u, GetClusterInputModule()->GetDeviceCount());
    EXPECT_EQ(nullptr, GetClusterInputModule()->GetDevice("axisJoystick"));
}

// The cases build on each other and must run in this order: the second adds "Stick", the third is
// refused because of it, and the last edits it. A null line means that the call has to log
// nothing.
TEST(ClusterInputManagerEntries, AddAndEditRefuseProjectAndUnknownNamesWithTheirLines)
{
    EnsureObjectModel();
    ClusterTestManagers managers({ClusterInput("Wheel", "", "", 0, kClusterInputCustom)});
    ClusterInputManager& manager = *managers.clusterInput;
    struct Case
    {
        const char* what;
        std::function<bool()> call;
        bool result;
        const char* line;
    } cases[] = {
        {"add a project name", [&] { return manager.AddInput("Wheel", "d", "s", 0, kClusterInputAxis); }, false,
         "Cluster Input : Cannot add input Wheel. It existed in serialized Cluster Input. Check Project Settings > "
         "Cluster Input.\n"},
        {"add a new name", [&] { return manager.AddInput("Stick", "d", "s", 0, kClusterInputAxis); }, true, nullptr},
        {"add it again", [&] { return manager.AddInput("Stick", "d", "s", 0, kClusterInputAxis); }, false,
         "Cluster Input : Cannot add input Stick. It was added before. Use EditInput if you like to edit added "
         "input.\n"},
        {"edit a project name", [&] { return manager.EditInput("Wheel", "d", "s", 0, kClusterInputAxis); }, false,
         "Cluster Input : Cannot Edit input Wheel. It existed in serialized Cluster Input. Edit at Project Settings "
         "> Cluster Input.\n"},
        {"edit an unknown name", [&] { return manager.EditInput("Ghost", "d", "s", 0, kClusterInputAxis); }, false,
         "Cluster Input : Cannot find input Ghost. Use AddInput if you like to add a new input entry.\n"},
        {"edit the run-time name", [&] { return manager.EditInput("Stick", "e", "t", 2, kClusterInputButton); },
         true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so the text compared holds only that call's output.
        testhelpers::ConsoleCapture console;
        EXPECT_EQ(c.result, c.call());
        EXPECT_EQ(c.line != nullptr ? std::string(c.line) : std::string(), console.Text());
    }
    ASSERT_EQ(1u, manager.GetRuntimeInputs().size());
    const ClusterInput& stick = manager.GetRuntimeInputs()[0];
    EXPECT_EQ("e", stick.m_DeviceName);
    EXPECT_EQ("t", stick.m_ServerUrl);
    EXPECT_EQ(2, stick.m_Index);
    EXPECT_EQ(kClusterInputButton, stick.m_Type);
    // Editing can change the device or type the key is made of, so the entry must be marked for a
    // new key.
    EXPECT_TRUE(stick.m_KeyStale);
    // Project entries come first when names meet.
    EXPECT_EQ(&manager.GetProjectInputs()[0], manager.GetInput("Wheel"));
    // Names are compared with case.
    EXPECT_EQ(nullptr, manager.GetInput("wheel"));
}

// The second argument sets whether cluster rendering is on, and the manager's answer has to follow
// it in both directions.
TEST(ClusterInputManagerEntries, WrittenForABuildOnlyWithClusterRendering)
{
    EnsureObjectModel();
    for (bool clusterRendering : {true, false})
    {
        ClusterTestManagers managers({}, clusterRendering);
        EXPECT_EQ(clusterRendering, managers.clusterInput->ShouldWriteForBuild());
    }
}
} // namespace
