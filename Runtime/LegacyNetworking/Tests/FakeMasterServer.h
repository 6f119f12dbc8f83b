#pragma once
// A master server for tests on 127.0.0.1 over our peer layer: it keeps the
// host rows servers register (one table per game type), answers host-list
// queries with the reply table (78) or 79 for a game type nobody registered,
// removes rows on request, and sends the row identifier (200), a redirection
// (201) or a log message (202) when the test asks. Everything happens in
// Poll, on the caller's thread.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/RakNet/LightweightDatabaseClient.h"
#include "Platform/RakNet/RakNetTypes.h"
#include "Runtime/LegacyNetworking/Tests/LoopbackService.h"

class FakeMasterServer : public LoopbackService
{
public:
    /// One registered host: the cells it sent last, by column name.
    struct Host
    {
        uint32_t rowId = 0;
        SystemAddress owner;
        std::string guid;
        int updates = 0; // row updates received for this host
        std::map<std::string, DatabaseCellUpdate> cells;

        double Number(const std::string& column) const;
        std::string Text(const std::string& column) const;
        std::vector<char> Binary(const std::string& column) const;
    };

    /// Listens on 127.0.0.1 (port 0: one the system chooses); false when it cannot.
    bool Start(uint16_t port) { return LoopbackService::Start(port, 32); }
    /// Polls for ms milliseconds.
    void PollFor(int ms);

    /// Sends 200 with the row's identifier to each host when its row is made.
    bool identifyNewHosts = false;

    bool SendRowIdentifier(const SystemAddress& to, uint32_t rowId);
    bool SendRedirect(const SystemAddress& to, const SystemAddress& master, const SystemAddress& facilitator);
    bool SendLogMessage(const SystemAddress& to, const std::string& text);
    bool SendBytes(const SystemAddress& to, const std::vector<unsigned char>& bytes);

    std::vector<Host> Hosts(const std::string& gameType) const;
    const std::vector<SystemAddress>& Connected() const { return m_Connected; }
    int Queries() const { return m_Queries; }
    int Updates() const { return m_Updates; }
    int Removals() const { return m_Removals; }
    /// Where the last query, update and new row came from.
    SystemAddress LastQuerySender() const { return m_LastQuerySender; }
    /// Called with each host whose row was made or changed (for the program's log).
    void (*onHostChanged)(const std::string& gameType, const Host& host) = nullptr;

private:
    void HandlePacket(const Packet& packet) override;
    void Forget() override { m_Connected.clear(); }
    void HandleRequest(const Packet& packet);
    void Reply(const SystemAddress& to, const std::string& gameType);

    std::map<std::string, std::vector<Host>> m_Tables;
    std::vector<SystemAddress> m_Connected;
    uint32_t m_NextRowId = 1;
    int m_Queries = 0, m_Updates = 0, m_Removals = 0;
    SystemAddress m_LastQuerySender;
};
