// The network manager's side of the outside services: NAT punch-through with
// the facilitator (a server registered there, a client connecting by GUID),
// the relay proxy (a server behind it, a client through it), and the
// connection tester it makes on first use.

#include <cstdint>
#include <string>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RPCFraming.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/LegacyNetworking/ConnectionTester.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkUtility.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/MessageIdentifier.h"

namespace
{
// Process-wide names shared by the three Resolve methods. An empty name makes ResolveAddress skip
// the lookup and report its error, unless the address has been set already.
std::string g_FacilitatorHostName;
std::string g_ProxyHostName;
std::string g_ConnTesterHostName;

// Host 0 marks the address as not yet known, which is what ResolveAddress tests. The port is fixed
// here because the lookup supplies a host and no port.
SystemAddress UnsetServiceAddress(unsigned short port)
{
    return SystemAddress(0, port);
}
} // namespace

// Null is stored as an empty string, since a std::string cannot be assigned from a null pointer.
// An address that was already resolved keeps its value until ResetServiceAddresses clears it.
void NetworkManager::SetServiceHostNames(const char* facilitator, const char* proxy, const char* tester)
{
    g_FacilitatorHostName = facilitator != nullptr ? facilitator : "";
    g_ProxyHostName = proxy != nullptr ? proxy : "";
    g_ConnTesterHostName = tester != nullptr ? tester : "";
}

void NetworkManager::ResetServiceAddresses()
{
    m_FacilitatorAddress = UnsetServiceAddress(50005);
    m_ConnTesterAddress = UnsetServiceAddress(10737);
    m_ProxyAddress = UnsetServiceAddress(10746);
}

// m_DoNAT doubles as the record of whether the plug-in is attached, so the early return keeps
// attach and detach paired. ProxyConnected also sends the flag to the proxy.
void NetworkManager::SetUseNat(bool useNat)
{
    if (useNat == m_DoNAT)
        return;
    m_DoNAT = useNat;
    if (useNat)
        m_Peer->AttachPlugin(&m_NatPunchthrough);
    else
        m_Peer->DetachPlugin(&m_NatPunchthrough);
}

// The reference is to the member itself, so a caller can change the facilitator through it. After
// a failed lookup it still holds host 0.
SystemAddress& NetworkManager::GetFacilitatorAddress(bool resolve)
{
    if (resolve)
        ResolveFacilitatorAddress();
    return m_FacilitatorAddress;
}

void NetworkManager::ResolveFacilitatorAddress()
{
    ResolveAddress(m_FacilitatorAddress, g_FacilitatorHostName.c_str(),
                   "Cannot resolve facilitator address, make sure you are connected to the internet before connecting to a "
                   "server with NAT punchthrough enabled");
}

void NetworkManager::ResolveProxyAddress()
{
    ResolveAddress(m_ProxyAddress, g_ProxyHostName.c_str(),
                   "Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server.");
}

void NetworkManager::ResolveConnTesterAddress()
{
    ResolveAddress(m_ConnTesterAddress, g_ConnTesterHostName.c_str(),
                   "Cannot resolve connection tester address, you must be connected to the internet before performing this or "
                   "set the address to something accessible to you.");
}

// Clearing the status together with the tester makes the next TestConnection build a new one
// instead of returning the old result.
void NetworkManager::DestroyConnectionTester()
{
    delete m_ConnTester;
    m_ConnTester = nullptr;
    m_ConnTesterStatus = kTestUndetermined;
}

void NetworkManager::SetConnTesterAddress(const SystemAddress& address)
{
    m_ConnTesterAddress = address;
    if (m_ConnTester == nullptr)
        m_ConnTester = new ConnectionTester(m_ConnTesterAddress);
    m_ConnTester->SetAddress(m_ConnTesterAddress);
    m_ConnTesterStatus = kTestUndetermined;
}

int NetworkManager::TestConnection(bool natTest, bool forceTest)
{
    // A stored verdict is returned at once. While the status is kTestUndetermined, a caller that
    // polls without forceTest keeps reaching RunTest below.
    if (m_ConnTesterStatus != kTestUndetermined && !forceTest)
        return m_ConnTesterStatus;
    // The lookup happens just when the tester is made; an existing tester keeps the address it was
    // given.
    if (m_ConnTester == nullptr)
    {
        ResolveConnTesterAddress();
        m_ConnTester = new ConnectionTester(m_ConnTesterAddress);
    }
    m_ConnTesterStatus = m_ConnTester->RunTest(natTest);
    return m_ConnTesterStatus;
}

// Needs an existing tester, as the pointer is used unchecked. The stored status lets later
// unforced TestConnection calls return the success directly.
void NetworkManager::TesterConnectedBack()
{
    m_ConnTesterStatus = kPublicIPIsConnectable;
    m_ConnTester->ReportTestSucceeded();
}

// ---------------------------------------------------------------------------
// NAT punch-through.

bool NetworkManager::ConnectToFacilitator()
{
    // The plug-in and the connect request below must use the same facilitator, so the plug-in is
    // told again before each attempt, also after a swap or a lookup.
    m_NatPunchthrough.SetFacilitator(m_FacilitatorAddress);
    const std::string host = m_FacilitatorAddress.ToString(false);
    // True means that the request was started. The connection itself is reported later by a
    // packet, which leads to FacilitatorConnected.
    return m_Peer->Connect(host.c_str(), m_FacilitatorAddress.port, nullptr, 0, 0, 12, 500, 0);
}

// Starts a chain that ends well after this returns: facilitator connection, OpenNAT in
// FacilitatorConnected, then the connect to the server in ProcessNatEvent. A result of 0 says that
// the first request went out, not that the server was reached.
int NetworkManager::Connect(const RakNetGUID& guid, int listenPort, const std::string& password)
{
    SetUseNat(true);
    Disconnect(200, true);
    SocketDescriptor descriptor((unsigned short)listenPort, nullptr);
    // The first argument is RakNet's connection maximum. This one peer connects to the facilitator
    // and then to the game server, which makes two.
    if (!m_Peer->Startup(2, 1, &descriptor, 1, -99999))
    {
        ErrorString("Failed to initialize network connection before connecting.");
        return -2;
    }
    // A failed lookup is not returned from here; it logs its own error, and the connect attempt
    // below decides the result.
    ResolveFacilitatorAddress();
    const std::string facilitator = m_FacilitatorAddress.ToString(true);
    if (!ConnectToFacilitator())
    {
        ErrorString(Format("Failed to connect to NAT facilitator at %s\n", facilitator.c_str()));
        return -2;
    }
    NetworkInfo(nullptr, "Sent connect request to facilitator at %s\n", facilitator.c_str());
    // An empty password leaves the stored one as it is. ProcessNatEvent sends the stored password
    // when it connects to the server.
    if (!password.empty())
        m_ServerPassword = password;
    // FacilitatorConnected reads the GUID when the connected packet is processed, so it has to be
    // kept past this call.
    m_ServerGUID = guid;
    return 0;
}

void NetworkManager::FacilitatorConnected()
{
    const std::string facilitator = m_FacilitatorAddress.ToString(true);
    NetworkInfo(nullptr, "Connected to facilitator at %s\n", facilitator.c_str());
    // A server has nothing more to do once connected, since clients ask the facilitator for it by
    // GUID. A client goes on to punch through.
    if (IsServer())
        return;
    NetworkInfo(nullptr, "Doing NAT punch through to %s using %s\n", m_ServerGUID.ToString().c_str(), facilitator.c_str());
    m_NatPunchthrough.OpenNAT(m_ServerGUID, m_FacilitatorAddress);
}

void NetworkManager::FacilitatorLost()
{
    if (ConnectToFacilitator())
        DebugStringToFile("Connection lost to NAT facilitator, reconnecting.\n", 0, __FILE__, __LINE__, kLogModeLog, 0);
    else
        ErrorString(Format("Failed to reconnect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString(true).c_str()));
}

// A case that handles its message returns from inside the switch. A break means the packet was too
// short and falls to the error at the end. Any id other than the three named ones is taken as
// success, so the caller must pass none but the four punch-through results.
void NetworkManager::ProcessNatEvent(unsigned char id)
{
    const SystemAddress sender = m_Packet->systemAddress;
    BitStream stream(m_Packet->data, m_Packet->length, false);
    // Skips the message id, so that reads start at the payload.
    stream.IgnoreBytes(1);
    switch (id)
    {
        case ID_NAT_TARGET_NOT_CONNECTED:
        case ID_NAT_CONNECTION_TO_TARGET_LOST:
        {
            RakNetGUID target;
            // In these two messages the target's GUID travels in the payload; the failure and
            // success cases below identify the other side by the packet's sender.
            if (!stream.Read(target.g))
                break;
            if (id == ID_NAT_TARGET_NOT_CONNECTED)
                ErrorString(Format("NAT target %s not connected to NAT facilitator %s\n", target.ToString().c_str(),
                                   m_FacilitatorAddress.ToString(true).c_str()));
            else
                ErrorString(Format("Connection to target %s lost\n", target.ToString().c_str()));
            SendToAllNetworkViews(kConnectionAttemptFailed, id);
            return;
        }
        case ID_NAT_PUNCHTHROUGH_FAILED:
        {
            if (m_Packet->length < 2)
                break;
            const bool initiator = stream.ReadBit();
            // The receiving side, such as a server whose client could not get through, logs the
            // failure but tells the scripts nothing: it had no connection attempt of its own.
            if (!initiator)
            {
                ErrorString(Format("Receiving NAT punchthrough attempt from target %s failed\n", m_Packet->guid.ToString().c_str()));
                return;
            }
            ErrorString(Format("Initiating NAT punchthrough attempt to target %s failed\n", m_Packet->guid.ToString().c_str()));
            SendToAllNetworkViews(kConnectionAttemptFailed, ID_NAT_PUNCHTHROUGH_FAILED);
            return;
        }
        default:
        {
            if (m_Packet->length < 2)
                break;
            // A second byte of 0 marks the accepting side. It waits, because the initiator is the
            // one that connects.
            if (m_Packet->data[1] == 0)
            {
                NetworkInfo(nullptr, "Successfully accepted NAT punchthrough connection from %s\n", sender.ToString(true).c_str());
                return;
            }
            NetworkInfo(nullptr, "Successfully performed NAT punchthrough to %s\n", sender.ToString(true).c_str());
            // The packet's sender is the address that the punch-through opened, so its host and
            // port are used for the connect and kept as the server's address.
            m_ServerAddress = sender;
            const std::string host = sender.ToString(false);
            if (!m_Peer->Connect(host.c_str(), sender.port, m_ServerPassword.c_str(), (int)m_ServerPassword.size(), 0, 12, 500, 0))
                ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
                            "connections.");
            return;
        }
    }
    NetworkError(nullptr, "Refused a NAT punchthrough message %d of %u bytes from %s: shorter than its fields.", (int)id,
                 m_Packet->length, sender.ToString(true).c_str());
}

// ---------------------------------------------------------------------------
// The relay proxy.

bool NetworkManager::ConnectToProxy(const char* errorFormat)
{
    ResolveProxyAddress();
    const std::string host = m_ProxyAddress.ToString(false);
    if (m_Peer->Connect(host.c_str(), m_ProxyAddress.port, m_ProxyPassword.data(), (int)m_ProxyPassword.size(), 0, 12, 500, 0))
        return true;
    // The format must hold a single %s, which receives the proxy's address with its port.
    ErrorString(Format(errorFormat, m_ProxyAddress.ToString(true).c_str()));
    return false;
}

// Nothing is sent to the game server here. Its address and password are stored and travel to the
// proxy in the request that ProxyConnected builds once the proxy has accepted the connection.
int NetworkManager::ConnectThroughProxy(const char* ip, unsigned short port, const std::string& password)
{
    if (!ConnectToProxy("Failed to connect to proxy server at %s\n"))
        return -2;
    NetworkInfo(nullptr, "Sent connect request to proxy at %s\n", m_ProxyAddress.ToString(true).c_str());
    SystemAddress server(0, port);
    server.SetBinaryAddress(ip);
    m_ServerAddress = server;
    if (!password.empty())
        m_ServerPassword = password;
    return 0;
}

void NetworkManager::ProxyConnected()
{
    const std::string proxy = m_ProxyAddress.ToString(true);
    if (IsServer())
    {
        if (!m_UseProxy)
        {
            ErrorString("Connected to proxy server but proxy support not enabled.");
            return;
        }
        // The server's request is the id followed by a 32-bit 1. The proxy answers with the same
        // id, handled in MsgProxyServerInit.
        BitStream init;
        init.Write((unsigned char)ID_PROXY_SERVER_INIT);
        init.Write((int32_t)1);
        if (m_Peer->Send(&init, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ProxyAddress, false))
            NetworkInfo(nullptr, "Sending init req. to proxy server at %s", proxy.c_str());
        else
            ErrorString("Failed to send server init to proxy server.");
        return;
    }
    // The proxy reads these fields by position, so their order and widths are part of the
    // protocol.
    BitStream request;
    request.Write((unsigned char)ID_PROXY_INIT_MESSAGE);
    request.Write((int32_t)1);
    RPCFraming::WriteAddress(request, m_ServerAddress);
    // One bit tells whether a password follows. For "abc" the stream gets a set bit, the 64-bit
    // length 3 and three bytes; without a password just a clear bit.
    request.Write(!m_ServerPassword.empty());
    if (!m_ServerPassword.empty())
    {
        // The cast fixes the length at 64 bits whatever the width of size_t.
        request.Write((uint64_t)m_ServerPassword.size());
        request.Write(m_ServerPassword.data(), (unsigned int)m_ServerPassword.size());
    }
    request.Write(m_DoNAT);
    request.Write((int32_t)1);
    if (!m_Peer->Send(&request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ProxyAddress, false))
        ErrorString("Failed to send client init to server.");
    NetworkInfo(nullptr, "Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString(true).c_str());
}

void NetworkManager::MsgProxyServerInit()
{
    const SystemAddress sender = m_Packet->systemAddress;
    BitStream reply(m_Packet->data, m_Packet->length, false);
    reply.IgnoreBytes(1);
    int32_t version = 0;
    uint16_t relayPort = 0;
    // The tests run left to right: role and sender are checked before the payload is read, and the
    // version must be read before the port. A refused message leaves m_RelayPort unchanged.
    if (!IsServer() || !m_UseProxy || sender != m_ProxyAddress || !reply.Read(version) || !reply.Read(relayPort))
    {
        NetworkError(nullptr, "Unhandled message %d from %s", (int)ID_PROXY_SERVER_INIT, sender.ToString(true).c_str());
        return;
    }
    NetworkLog(nullptr, "Proxy version %d", (int)version);
    // Port 0 is the proxy's way of saying that it has none to give. Both outcomes send
    // kServerInitialized, so its integer, -2 for a relay port and -1 for none, is what tells them
    // apart.
    if (relayPort != 0)
    {
        m_RelayPort = relayPort;
        NetworkLog(nullptr, "Successfully initialized relay service from proxy server. Using port %u.", (unsigned)relayPort);
        SendToAllNetworkViews(kServerInitialized, -2);
        return;
    }
    NetworkLog(nullptr, "Failed to initialize relay service from proxy server. No available ports reported.");
    SendToAllNetworkViews(kServerInitialized, -1);
}
