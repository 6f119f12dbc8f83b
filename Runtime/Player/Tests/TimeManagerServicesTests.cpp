// The player's services reach the time manager in its slot and skip without it,
// and ask the cluster and the VR device whether the frame's time is their own.

#include <gtest/gtest.h>

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Settings/Tests/TimeManagerTestSupport.h"

namespace
{
// Drives the default player services against a time manager, a cluster and a VR device that the
// test installs and takes out again. Both fakes answer from plain fields, so the test can change a
// reply between calls without installing the object anew. Each service is asked with nothing
// installed as well as with its object in place.
class FakeCluster : public IClusterRenderer
{
public:
    bool master = false;
    bool disconnected = false;
    void InitCluster() override {}
    void SynchronizeCluster() override {}
    bool IsMasterOfCluster() override { return master; }
    bool IsDisconnected() override { return disconnected; }
    void ShutdownCluster() override {}
    int GetNodeIndex() override { return 0; }
    void SetNodeIndex(int) override {}
};

class VSyncVRDevice : public IVRDevice
{
public:
    bool disablesVSync = false;
    void BeginFrameGfxThread(unsigned) override {}
    void EndFrameGfxThread(unsigned) override {}
    void EndEyeGfxThread(int) override {}
    bool GetDisableVSync() const override { return disablesVSync; }
};
}

TEST_F(TimeManagerTest, PlayerServicesReachTheManagerInItsSlotAndSkipWithoutIt)
{
    const PlayerServices& services = PlayerServices::Defaults();
    // With the slot empty the fixed step reports false, the scale falls back to 1, and the update
    // and reset have nothing to act on.
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    EXPECT_FALSE(services.StepFixedTime());
    EXPECT_EQ(1.0f, services.GetTimeScale());
    services.TimeManagerUpdate();
    services.ResetTime(true);

    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    // 0.5 differs from the fallback of 1, so reading it back shows that the manager itself
    // answered.
    time->SetTimeScale(0.5f);
    EXPECT_EQ(0.5f, services.GetTimeScale());
    services.TimeManagerUpdate();
    EXPECT_EQ(1, time->GetFrameCount());
    EXPECT_TRUE(services.StepFixedTime());
    services.ResetTime(true);
    EXPECT_EQ(0, time->GetFrameCount());
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);

    // A cluster node that is neither master nor disconnected takes the master's time.
    EXPECT_FALSE(services.ClusterSkipsTimeUpdate());
    FakeCluster cluster;
    SetIClusterRenderer(&cluster);
    EXPECT_TRUE(services.ClusterSkipsTimeUpdate());
    cluster.master = true;
    EXPECT_FALSE(services.ClusterSkipsTimeUpdate());
    // Master is cleared again so that the disconnected flag alone decides the next answer.
    cluster.master = false;
    cluster.disconnected = true;
    EXPECT_FALSE(services.ClusterSkipsTimeUpdate());
    // The fake is a local of this test, so the global pointer must not outlive it.
    SetIClusterRenderer(nullptr);

    EXPECT_FALSE(services.VRDisablesVSync());
    VSyncVRDevice vr;
    SetIVRDevice(&vr);
    // An installed device is not enough: its own flag decides.
    EXPECT_FALSE(services.VRDisablesVSync());
    vr.disablesVSync = true;
    EXPECT_TRUE(services.VRDisablesVSync());
    SetIVRDevice(nullptr);
}
