// The network manager's outside-service calls on a manager in its context
// slot: which addresses read with their port, the ports' low 16 bits, and
// the settings they write.

#include <gtest/gtest.h>

#include <string>

#include "Platform/RakNet/Tests/FakeLegacyPeer.h"
#include "Runtime/LegacyNetworking/ConnectionTester.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/ScriptingBindings/LegacyNetworking/NetworkServicesBindings.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
// Writes addresses, ports and settings through the network manager's native script bindings and
// reads them back, mostly through the matching getters. The bindings take no manager argument, so
// the fixture puts its own NetworkManager, built on a fake peer, into the context slot and
// restores the slot afterwards. An address and its port can be set separately, so the tests also
// check that changing one leaves the other alone.
RakPeerInterface* MakeNetworkServicesPeer()
{
    return new FakeLegacyPeer;
}

class NetworkServicesBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ManagedRuntimeStarted());
        m_Previous = GetManagerPtrFromContext(ManagerContext::kNetworkManager);
        // The peer is made while the manager is being produced, so the factory is needed only for
        // that call and is cleared right after it.
        NetworkManager::SetPeerFactory(MakeNetworkServicesPeer);
        manager = static_cast<NetworkManager*>(
            Object::Produce(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        NetworkManager::SetPeerFactory(nullptr);
        ASSERT_NE(nullptr, manager);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
    }
    void TearDown() override
    {
        // The slot gets its earlier value before the manager is destroyed, so no binding can find
        // a dead manager there. The manager is still null if SetUp stopped early.
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_Previous);
        if (manager != nullptr)
            DestroySingleObject(manager);
    }

    NetworkManager* manager = nullptr;

private:
    Object* m_Previous = nullptr;
};
} // namespace

TEST_F(NetworkServicesBindingTest, OnlyTheFacilitatorReadsWithItsPort)
{
    Network_Set_Custom_PropNatFacilitatorIP(scripting_string_new("10.1.2.3"));
    Network_Set_Custom_PropNatFacilitatorPort(50006);
    Network_Set_Custom_PropConnectionTesterIP(scripting_string_new("10.1.2.4"));
    Network_Set_Custom_PropProxyIP(scripting_string_new("10.1.2.5"));
    // The getter joins address and port with a colon, although the two were set by separate calls.
    EXPECT_EQ("10.1.2.3:50006", MonoStringToCpp(Network_Get_Custom_PropNatFacilitatorIP()));
    EXPECT_EQ(50006, Network_Get_Custom_PropNatFacilitatorPort());
    EXPECT_EQ("10.1.2.4", MonoStringToCpp(Network_Get_Custom_PropConnectionTesterIP()));
    // No port was set for the tester, so this is the one the manager starts with. The proxy's
    // 10746 below is the same kind of value.
    EXPECT_EQ(10737, Network_Get_Custom_PropConnectionTesterPort()) << "the address keeps its port";
    EXPECT_EQ("10.1.2.5", MonoStringToCpp(Network_Get_Custom_PropProxyIP()));
    EXPECT_EQ(10746, Network_Get_Custom_PropProxyPort());
}

TEST_F(NetworkServicesBindingTest, PortsKeepTheirLowSixteenBitsAndSettingsAreStored)
{
    Network_Set_Custom_PropConnectionTesterIP(scripting_string_new("10.1.2.4"));
    // 70000 - 65536 leaves 4464, and the address set just before must survive the change.
    Network_Set_Custom_PropConnectionTesterPort(70000);
    EXPECT_EQ(4464, Network_Get_Custom_PropConnectionTesterPort());
    EXPECT_EQ("10.1.2.4", MonoStringToCpp(Network_Get_Custom_PropConnectionTesterIP())) << "the port keeps the address";
    // The port has to reach the tester object as well as the getter, so the tester's own address
    // is checked.
    ASSERT_NE(nullptr, manager->GetConnectionTester());
    EXPECT_EQ(4464, manager->GetConnectionTester()->GetAddress().port);
    // One full turn of 16 bits plus 10, so 10 is left.
    Network_Set_Custom_PropProxyPort(65536 + 10);
    EXPECT_EQ(10, Network_Get_Custom_PropProxyPort());
    Network_Set_Custom_PropUseProxy(true);
    Network_Set_Custom_PropProxyPassword(scripting_string_new("relay"));
    EXPECT_TRUE(Network_Get_Custom_PropUseProxy());
    EXPECT_EQ("relay", MonoStringToCpp(Network_Get_Custom_PropProxyPassword()));
    // The flag is set both ways, so neither check can pass merely on the value it started with.
    // The last one asks the manager directly.
    Network_Set_Custom_PropUseNat(true);
    EXPECT_TRUE(Network_Get_Custom_PropUseNat());
    Network_Set_Custom_PropUseNat(false);
    EXPECT_FALSE(manager->GetUseNat());
}
