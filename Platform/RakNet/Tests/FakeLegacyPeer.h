/*
 * Stands in for a network peer by keeping everything in public members that a test sets or
 * inspects directly. Incoming packets go through Push into a queue and leave it through Receive;
 * outgoing messages and RPCs end up in one list, in call order. Connection calls only record their
 * arguments: no reply packet is made up, so a test pushes the packet or fills the connected list
 * itself. Flags for refusal change return values, while the attempt is still recorded. RPC bytes
 * are built and parsed by the same framing code the layer uses, so recorded messages can be fed
 * back in.
 */
#pragma once
// A peer with the real one's interface that talks to no socket: tests push
// the packets it receives and read back everything it was asked to send.

#include <cstddef>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Platform/RakNet/PluginInterface.h"
#include "Platform/RakNet/RPCFraming.h"
#include "Platform/RakNet/RakPeerInterface.h"

class FakeLegacyPeer : public RakPeerInterface
{
public:
    // One entry per send call; a broadcast stays a single entry with its flag set. For an RPC,
    // bytes holds the whole framed message and the fields from isRPC on are filled in too, while a
    // plain send leaves those at their defaults.
    struct Sent
    {
        std::vector<unsigned char> bytes;
        PacketReliability reliability = RELIABLE_ORDERED;
        PacketPriority priority = HIGH_PRIORITY;
        SystemAddress target;
        bool broadcast = false;
        bool isRPC = false;
        std::string rpcName;
        bool hasTimestamp = false;
        unsigned char relayType = 0;
        SystemAddress relayTarget;
    };

    ~FakeLegacyPeer() override
    {
        // Frees only packets still queued; one already handed out belongs to whoever received it.
        for (Packet* p : incoming)
            DeallocatePacket(p);
    }

    /// Queues a packet as if it arrived from sender.
    void Push(const std::vector<unsigned char>& bytes, const SystemAddress& sender, RakNetGUID guid = RakNetGUID(1234))
    {
        Packet* p = new Packet;
        p->systemAddress = sender;
        p->guid = guid;
        p->length = (unsigned int)bytes.size();
        // Counts whole bytes: a 17-bit stream pushed through the other overload arrives as 3 bytes
        // and 24 bits.
        p->bitSize = p->length * 8;
        // An empty packet still gets one allocated byte, so data is never null while length stays
        // 0.
        p->data = new unsigned char[bytes.empty() ? 1 : bytes.size()];
        if (!bytes.empty())
            std::memcpy(p->data, bytes.data(), bytes.size());
        incoming.push_back(p);
    }
    // Packets pushed this way carry the default GUID 1234, which differs from the 99 that
    // GetGuidFromSystemAddress answers.
    void Push(const BitStream& s, const SystemAddress& sender)
    {
        Push(std::vector<unsigned char>(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed()), sender);
    }

    bool Startup(unsigned short maxConnections, int, SocketDescriptor* d, unsigned int count, int) override
    {
        // Counted before the refusal, so failed starts show up in startups too.
        ++startups;
        if (failStartup)
            return false;
        active = true;
        maxPeers = maxConnections;
        // Port 0 asks for any free port, answered here with a fixed 40000 so that tests can
        // predict it. Without a descriptor the previous port stays.
        if (d != nullptr && count > 0)
            own.port = d[0].port != 0 ? d[0].port : 40000;
        return true;
    }
    // Clears only the active flag; queued packets, records and connectedTo survive a restart.
    void Shutdown(unsigned int, unsigned char, PacketPriority) override { active = false; ++shutdowns; }
    bool IsActive() const override { return active; }
    void SetMaximumIncomingConnections(unsigned short n) override { maxIncoming = n; }
    unsigned short GetMaximumIncomingConnections() const override { return maxIncoming; }
    unsigned short GetMaximumNumberOfPeers() const override { return maxPeers; }
    unsigned short NumberOfConnections() const override { return (unsigned short)connectedTo.size(); }
    // Answers from the list the test filled; neither Connect nor CloseConnection changes it.
    bool IsConnected(const SystemAddress& address, bool, bool) override
    {
        for (const SystemAddress& a : connectedTo)
            if (a == address)
                return true;
        return false;
    }
    bool Connect(const char* host, unsigned short port, const char*, int, unsigned int, unsigned int, unsigned int, RakNetTime) override
    {
        // Recorded before the checks, so refused attempts are listed as well, a null host as
        // ":port".
        connects.push_back(std::string(host != nullptr ? host : "") + ":" + std::to_string(port));
        return !refuseConnect && host != nullptr && host[0] != 0 && port != 0;
    }
    // The two lists grow together: entry i of closedWithNotification belongs to entry i of closed.
    void CloseConnection(const SystemAddress& target, bool notify, unsigned char, PacketPriority) override
    {
        closed.push_back(target);
        closedWithNotification.push_back(notify);
    }
    void SetIncomingPassword(const char* data, int length) override { password.assign(data != nullptr ? data : "", length > 0 ? (size_t)length : 0); }
    // Callers may pass null to learn the length first, then a buffer of at least that size. No
    // terminator is written.
    void GetIncomingPassword(char* data, int* length) override
    {
        if (data != nullptr && !password.empty())
            std::memcpy(data, password.data(), password.size());
        *length = (int)password.size();
    }
    bool InitializeSecurity(const char*, const char*, const char*, const char*) override { security = true; return true; }
    void DisableSecurity() override { security = false; }
    void SetOccasionalPing(bool doPing) override { occasionalPing = doPing; }
    int GetLastPing(const SystemAddress&) const override { return lastPing; }
    // Kept 100 above the last ping, 117 against 17 by default, so a test notices when the two are
    // mixed up.
    int GetAveragePing(const SystemAddress&) override { return lastPing + 100; }
    bool Ping(const char* host, unsigned short port, bool, unsigned int) override
    {
        pings.push_back(std::string(host) + ":" + std::to_string(port));
        return true;
    }
    void SetTimeoutTime(RakNetTime, const SystemAddress&) override {}
    // Like a peer without a socket, it has no address of its own until Startup succeeds.
    SystemAddress GetInternalID(const SystemAddress&) const override { return active ? own : UNASSIGNED_SYSTEM_ADDRESS; }
    SystemAddress GetExternalID(const SystemAddress&) const override { return external; }
    RakNetGUID GetGuidFromSystemAddress(const SystemAddress&) const override { return RakNetGUID(99); }
    RakNetStatistics* GetStatistics(const SystemAddress&) override { return active ? &statistics : nullptr; }
    void ApplyNetworkSimulator(double bps, unsigned short ping, unsigned short variance) override
    {
        simulator = { bps, (double)ping, (double)variance };
    }
    bool Send(const BitStream* s, PacketPriority priority, PacketReliability reliability, char channel, const SystemAddress& target, bool broadcast) override
    {
        // Sends whole bytes, so the exact bit count of the stream is not kept in the record.
        return Send(reinterpret_cast<const char*>(s->GetData()), (int)s->GetNumberOfBytesUsed(), priority, reliability, channel, target, broadcast);
    }
    bool Send(const char* data, int length, PacketPriority priority, PacketReliability reliability, char, const SystemAddress& target, bool broadcast) override
    {
        Sent s;
        s.bytes.assign(data, data + length);
        s.priority = priority;
        s.reliability = reliability;
        s.target = target;
        s.broadcast = broadcast;
        // Stored before refuseSend is looked at, so a test can see what was attempted when the
        // send reports failure.
        sent.push_back(s);
        return !refuseSend;
    }
    // Runs no handlers: RPC packets are returned like any other, and a registered function runs
    // only through HandleRPCPacket.
    Packet* Receive() override { return ReceiveIgnoreRPC(); }
    Packet* ReceiveIgnoreRPC() override
    {
        // Counts polls that find nothing too.
        ++receiveCalls;
        if (incoming.empty())
            return nullptr;
        // First in, first out. Ownership passes to the caller, who must give the packet to
        // DeallocatePacket.
        Packet* p = incoming.front();
        incoming.pop_front();
        return p;
    }
    void DeallocatePacket(Packet* p) override
    {
        if (p == nullptr)
            return;
        // Matches the array allocation in Push; packets from elsewhere must be allocated the same
        // way.
        delete[] p->data;
        delete p;
    }
    // Registering a name again replaces its earlier function.
    void RegisterAsRemoteProcedureCall(const char* name, RPCFunction f) override { rpcs[name] = f; }
    bool RPC(const char* name, const BitStream* parameters, PacketPriority priority, PacketReliability reliability, char channel,
             const SystemAddress& target, bool broadcast, RakNetTime* timestamp, NetworkID id, BitStream* reply) override
    {
        // Relay type 0 means no relay prefix, so the target address goes unused.
        return RPC(name, parameters, priority, reliability, channel, target, broadcast, timestamp, id, reply, 0, UNASSIGNED_SYSTEM_ADDRESS);
    }
    bool RPC(const char* name, const BitStream* parameters, PacketPriority priority, PacketReliability reliability, char,
             const SystemAddress& target, bool broadcast, RakNetTime* timestamp, NetworkID, BitStream*, unsigned char relayType,
             const SystemAddress& relayTarget) override
    {
        BitStream message;
        // The network id and the reply stream take no part in the message.
        RPCFraming::Write(message, name, parameters, timestamp, relayType, relayTarget);
        Sent s;
        s.bytes.assign(message.GetData(), message.GetData() + message.GetNumberOfBytesUsed());
        s.priority = priority;
        s.reliability = reliability;
        s.target = target;
        s.broadcast = broadcast;
        s.isRPC = true;
        s.rpcName = name;
        s.hasTimestamp = timestamp != nullptr;
        s.relayType = relayType;
        s.relayTarget = relayTarget;
        sent.push_back(s);
        return !refuseSend;
    }
    const char* HandleRPCPacket(const char* data, int length, const SystemAddress& sender) override
    {
        RPCFraming::Parsed parsed;
        const char* error = RPCFraming::Parse(reinterpret_cast<const unsigned char*>(data), length > 0 ? (unsigned)length : 0, parsed);
        if (error != nullptr)
            return error;
        // Noted before the lookup, so a call to an unregistered name appears here even though an
        // error is returned.
        handledRPCs.push_back(parsed.name);
        auto it = rpcs.find(parsed.name);
        if (it == rpcs.end())
            return "Unregistered RPC function";
        // Both the parsed message and these parameters live on this stack frame, so a handler must
        // not keep the pointer after it returns.
        RPCParameters p = RPCFraming::MakeParameters(parsed, sender, this);
        it->second(&p);
        return nullptr;
    }
    void AttachPlugin(PluginInterface* plugin) override
    {
        // The plugin learns its peer before it enters the list. The list does not own plugins, and
        // the destructor detaches none.
        plugin->OnAttach(this);
        plugins.push_back(plugin);
    }
    void DetachPlugin(PluginInterface* plugin) override
    {
        for (size_t i = 0; i < plugins.size(); ++i)
        {
            if (plugins[i] == plugin)
            {
                // Removes the first match and returns at once, since erasing shifts the later
                // entries. A plugin that was never attached gets no OnDetach call.
                plugins.erase(plugins.begin() + (std::ptrdiff_t)i);
                plugin->OnDetach(this);
                return;
            }
        }
    }

    std::deque<Packet*> incoming;
    std::vector<Sent> sent;
    std::vector<std::string> connects, pings, handledRPCs;
    std::vector<SystemAddress> closed;
    std::vector<SystemAddress> connectedTo; // what IsConnected answers true for
    std::vector<PluginInterface*> plugins;
    std::vector<bool> closedWithNotification;
    std::map<std::string, RPCFunction> rpcs;
    std::string password;
    // Empty until ApplyNetworkSimulator is called, then rate, ping and variance in that order.
    std::vector<double> simulator;
    RakNetStatistics statistics;
    SystemAddress own = SystemAddress(0x0100007F, 40000);
    // Unassigned until a test sets it.
    SystemAddress external;
    bool active = false, security = false, occasionalPing = false;
    bool failStartup = false, refuseConnect = false, refuseSend = false;
    int lastPing = 17;
    int startups = 0, shutdowns = 0, receiveCalls = 0;
    unsigned short maxPeers = 0, maxIncoming = 0;
};
