/*
 * Passes script settings for NAT, the facilitator, the connection tester and the proxy to the
 * network manager, along with connecting by GUID. Facilitator and proxy addresses are changed in
 * place through the reference that the manager returns. The tester's address is copied, changed
 * and handed back, so it takes effect when SetConnTesterAddress is called.
 */
#include "Runtime/ScriptingBindings/LegacyNetworking/NetworkServicesBindings.h"

#include <cstdint>
#include <string>

#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"

namespace
{
// A null script string becomes an empty one, so passing null as a password means the empty
// password.
std::string NetworkServicesText(MonoString* text)
{
    return text != nullptr ? ICallString(text).AsUTF8() : std::string();
}

MonoString* NetworkServicesString(const std::string& text)
{
    return scripting_string_new(text.c_str());
}
} // namespace

int Network_CUSTOM_Internal_ConnectToGuid(MonoString* guid, MonoString* password)
{
    RakNetGUID target;
    target.FromString(NetworkServicesText(guid).c_str());
    return GetNetworkManager().Connect(target, 0, NetworkServicesText(password));
}
bool Network_Get_Custom_PropUseNat() { return GetNetworkManager().GetUseNat(); }
void Network_Set_Custom_PropUseNat(bool value) { GetNetworkManager().SetUseNat(value); }
MonoString* Network_Get_Custom_PropNatFacilitatorIP()
{
    return NetworkServicesString(GetNetworkManager().GetFacilitatorAddress(true).ToString(true));
}
void Network_Set_Custom_PropNatFacilitatorIP(MonoString* value)
{
    // The setters ask for the address with false and the getters with true. The write goes through
    // the returned reference, so no call to store it follows.
    GetNetworkManager().GetFacilitatorAddress(false).SetBinaryAddress(NetworkServicesText(value).c_str());
}
int Network_Get_Custom_PropNatFacilitatorPort() { return GetNetworkManager().GetFacilitatorAddress(true).port; }
// The cast keeps the low 16 bits, so 65537 is stored as 1.
void Network_Set_Custom_PropNatFacilitatorPort(int value) { GetNetworkManager().GetFacilitatorAddress(false).port = (uint16_t)value; }
// The first argument is what separates this test from the NAT one below, which passes true.
int Network_CUSTOM_TestConnection(bool forceTest) { return GetNetworkManager().TestConnection(false, forceTest); }
int Network_CUSTOM_TestConnectionNAT(bool forceTest) { return GetNetworkManager().TestConnection(true, forceTest); }
MonoString* Network_Get_Custom_PropConnectionTesterIP()
{
    return NetworkServicesString(GetNetworkManager().GetConnTesterAddress().ToString(false));
}
void Network_Set_Custom_PropConnectionTesterIP(MonoString* value)
{
    NetworkManager& manager = GetNetworkManager();
    // Starting from a copy of the current address, rather than a blank one, carries over its port;
    // nothing reaches the manager until the last line.
    SystemAddress address = manager.GetConnTesterAddress();
    address.SetBinaryAddress(NetworkServicesText(value).c_str());
    manager.SetConnTesterAddress(address);
}
int Network_Get_Custom_PropConnectionTesterPort() { return GetNetworkManager().GetConnTesterAddress().port; }
void Network_Set_Custom_PropConnectionTesterPort(int value)
{
    NetworkManager& manager = GetNetworkManager();
    // The same copy and store as for the IP, this time carrying over the address and replacing the
    // port.
    SystemAddress address = manager.GetConnTesterAddress();
    address.port = (uint16_t)value;
    manager.SetConnTesterAddress(address);
}
MonoString* Network_Get_Custom_PropProxyIP() { return NetworkServicesString(GetNetworkManager().GetProxyAddress().ToString(false)); }
void Network_Set_Custom_PropProxyIP(MonoString* value)
{
    GetNetworkManager().GetProxyAddress().SetBinaryAddress(NetworkServicesText(value).c_str());
}
int Network_Get_Custom_PropProxyPort() { return GetNetworkManager().GetProxyAddress().port; }
void Network_Set_Custom_PropProxyPort(int value) { GetNetworkManager().GetProxyAddress().port = (uint16_t)value; }
bool Network_Get_Custom_PropUseProxy() { return GetNetworkManager().GetUseProxy(); }
void Network_Set_Custom_PropUseProxy(bool value) { GetNetworkManager().SetUseProxy(value); }
MonoString* Network_Get_Custom_PropProxyPassword() { return NetworkServicesString(GetNetworkManager().GetProxyPassword()); }
void Network_Set_Custom_PropProxyPassword(MonoString* value) { GetNetworkManager().SetProxyPassword(NetworkServicesText(value)); }
