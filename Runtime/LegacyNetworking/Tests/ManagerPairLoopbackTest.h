#pragma once
// A server's and a client's network manager in one process over real peers,
// with one test service on 127.0.0.1 between them: the fixture runs their
// frames until a condition holds (at most 5 s) and records every message the
// managers send to scripts. The client's manager sits in the context slot,
// except during the server's frames: what the server's frame reaches through
// the slot (its views' sending) finds the server.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/Tests/LoopbackService.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

class ManagerPairLoopbackTest : public ObjectModelTest
{
protected:
    /// Starts the service and makes both managers.
    void SetUpPair(LoopbackService& service)
    {
        s_Messages.clear();
        SetNetworkMessageObserver(Record);
        m_Service = &service;
        ASSERT_TRUE(service.Start(0));
        server = static_cast<NetworkManager*>(Produce(NetworkManager::GetClassIDStatic()));
        client = static_cast<NetworkManager*>(Produce(NetworkManager::GetClassIDStatic()));
        ASSERT_NE(nullptr, server);
        ASSERT_NE(nullptr, client);
        m_Previous = GetManagerPtrFromContext(ManagerContext::kNetworkManager);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, client);
    }
    void TearDown() override
    {
        if (client != nullptr)
            client->Disconnect(100, true);
        if (server != nullptr)
            server->Disconnect(100, true);
        if (m_Service != nullptr)
            m_Service->Stop();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_Previous);
        SetNetworkMessageObserver(nullptr);
        ObjectModelTest::TearDown();
    }
    /// Frames of the service and both managers until done(), at most 5 s.
    bool RunUntil(const std::function<bool()>& done)
    {
        const RakNetTime end = RakNet::GetTime() + 5000;
        while (RakNet::GetTime() < end)
        {
            m_Service->Poll();
            SetManagerPtrInContext(ManagerContext::kNetworkManager, server);
            server->NetworkUpdate();
            SetManagerPtrInContext(ManagerContext::kNetworkManager, client);
            client->NetworkUpdate();
            if (done())
                return true;
            RakSleep(2);
        }
        return false;
    }
    static bool Received(const char* name, int data)
    {
        for (const auto& m : s_Messages)
            if (m.first == name && m.second == data)
                return true;
        return false;
    }
    static void ClearMessages() { s_Messages.clear(); }
    /// The service's address on the loopback.
    SystemAddress ServiceAddress() const { return SystemAddress(0x0100007F, m_Service->Port()); }

    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;

private:
    static void Record(const MessageIdentifier& message, bool, int data) { s_Messages.emplace_back(message.messageName, data); }

    static inline std::vector<std::pair<std::string, int> > s_Messages;
    LoopbackService* m_Service = nullptr;
    Object* m_Previous = nullptr;
};
