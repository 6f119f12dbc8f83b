// The network manager's side of the outside services: the NAT punch-through
// plug-in and the facilitator's address, the relay proxy's settings, and the
// connection tester it makes on first use.

#include <string>

#include "Runtime/LegacyNetworking/ConnectionTester.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkUtility.h"

namespace
{
std::string g_FacilitatorHostName;
std::string g_ProxyHostName;
std::string g_ConnTesterHostName;

SystemAddress UnsetServiceAddress(unsigned short port)
{
    return SystemAddress(0, port);
}
} // namespace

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
    if (m_ConnTesterStatus != kTestUndetermined && !forceTest)
        return m_ConnTesterStatus;
    if (m_ConnTester == nullptr)
    {
        ResolveConnTesterAddress();
        m_ConnTester = new ConnectionTester(m_ConnTesterAddress);
    }
    m_ConnTesterStatus = m_ConnTester->RunTest(natTest);
    return m_ConnTesterStatus;
}

void NetworkManager::TesterConnectedBack()
{
    m_ConnTesterStatus = kPublicIPIsConnectable;
    m_ConnTester->ReportTestSucceeded();
}
