// The master server's client over real peers against the test master server
// on 127.0.0.1: a server registers, receives its identifier, sends updates
// carrying it, finds itself in the host list and removes its host when it
// disconnects. Every wait is bounded.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/LegacyNetworking/MasterServerInterface.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkUtility.h"
#include "Runtime/LegacyNetworking/Tests/FakeMasterServer.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

namespace
{
std::vector<int> g_LoopbackMasterEvents;
void RecordLoopbackMasterEvent(const MessageIdentifier& message, bool, int data)
{
    if (std::string(message.messageName) == "OnMasterServerEvent")
        g_LoopbackMasterEvents.push_back(data);
}

class MasterServerLoopbackTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        g_LoopbackMasterEvents.clear();
        SetNetworkMessageObserver(RecordLoopbackMasterEvent);
        ASSERT_TRUE(directory.Start(0));
        manager = static_cast<NetworkManager*>(Produce(NetworkManager::GetClassIDStatic()));
        master = static_cast<MasterServerInterface*>(Produce(MasterServerInterface::GetClassIDStatic()));
        ASSERT_NE(nullptr, manager);
        ASSERT_NE(nullptr, master);
        m_PreviousManager = GetManagerPtrFromContext(ManagerContext::kNetworkManager);
        m_PreviousMaster = GetManagerPtrFromContext(ManagerContext::kMasterServerInterface);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, master);
        ASSERT_TRUE(master->GetMasterServerAddress().SetBinaryAddress("127.0.0.1"));
        master->GetMasterServerAddress().port = directory.Port();
    }
    void TearDown() override
    {
        manager->Disconnect(100, true);
        master->Disconnect();
        directory.Stop();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_PreviousManager);
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, m_PreviousMaster);
        SetNetworkMessageObserver(nullptr);
        ObjectModelTest::TearDown();
    }
    /// Runs frames of the directory, the manager and the interface until done() or 5 s.
    bool RunUntil(const std::function<bool()>& done)
    {
        const RakNetTime end = RakNet::GetTime() + 5000;
        while (RakNet::GetTime() < end)
        {
            directory.Poll();
            manager->NetworkUpdate();
            master->NetworkUpdate();
            if (done())
                return true;
            RakSleep(2);
        }
        return false;
    }
    bool HasEvent(int event) const
    {
        for (int e : g_LoopbackMasterEvents)
            if (e == event)
                return true;
        return false;
    }

    FakeMasterServer directory;
    NetworkManager* manager = nullptr;
    MasterServerInterface* master = nullptr;

private:
    Object* m_PreviousManager = nullptr;
    Object* m_PreviousMaster = nullptr;
};
} // namespace

TEST_F(MasterServerLoopbackTest, AServerRegistersAndFindsItselfInTheHostList)
{
    directory.identifyNewHosts = true;
    ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
    const int port = manager->GetPort();
    ASSERT_NE(0, port);
    master->RegisterHost("OrvelSample", "Loopback game", "sample");
    ASSERT_TRUE(RunUntil([&] { return HasEvent(3); })) << "the identifier arrives";
    EXPECT_TRUE(master->IsRegistered());
    std::vector<FakeMasterServer::Host> hosts = directory.Hosts("OrvelSample");
    ASSERT_EQ(1u, hosts.size());
    EXPECT_EQ((int)hosts[0].rowId, master->GetRowID());
    EXPECT_EQ("Loopback game", hosts[0].Text("Game name"));
    EXPECT_EQ(port, (int)hosts[0].Number("Port"));
    EXPECT_EQ(1, (int)hosts[0].Number("Connected players"));
    EXPECT_EQ(5, (int)hosts[0].Number("Player limit"));

    char ips[kMaxLocalIPs][kLocalIPLength];
    if (GetIPs(ips) == 0)
        GTEST_SKIP() << "a host without addresses other than the loopback is not listed";
    master->QueryHostList("OrvelSample");
    ASSERT_TRUE(RunUntil([&] { return HasEvent(4); })) << "the host list arrives";
    const std::vector<HostData> list = master->PollHostList();
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("Loopback game", list[0].gameName);
    EXPECT_EQ("OrvelSample", list[0].gameType);
    EXPECT_EQ(port, list[0].port);
    EXPECT_EQ(1, list[0].connectedPlayers);
    EXPECT_EQ(5, list[0].playerLimit);
    EXPECT_EQ("sample", list[0].comment);
    EXPECT_FALSE(list[0].hostKey.empty());
    EXPECT_TRUE(directory.LastQuerySender().port != port) << "queries travel over the interface's own peer";

    manager->Disconnect(200, true);
    ASSERT_TRUE(RunUntil([&] { return directory.Removals() == 1; }));
    EXPECT_TRUE(directory.Hosts("OrvelSample").empty());
}
