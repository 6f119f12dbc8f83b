/*
 * Declares free functions that hold no state of their own and all act on one network manager. The
 * address and port of a service are set by separate calls, so a script that changes both passes
 * through a moment with one new and one old value. Strings cross as managed objects, and reading
 * one makes a new string.
 */
#pragma once
// The network manager's outside-service calls (rows of NetworkingBindings.inc
// under "OrvelEngine.Network"): NAT punch-through, the facilitator, the relay
// proxy and the connection tester.

#include <mono/metadata/object.h>

int Network_CUSTOM_Internal_ConnectToGuid(MonoString* guid, MonoString* password);
bool Network_Get_Custom_PropUseNat();
void Network_Set_Custom_PropUseNat(bool value);
MonoString* Network_Get_Custom_PropNatFacilitatorIP();
void Network_Set_Custom_PropNatFacilitatorIP(MonoString* value);
int Network_Get_Custom_PropNatFacilitatorPort();
void Network_Set_Custom_PropNatFacilitatorPort(int value);
int Network_CUSTOM_TestConnection(bool forceTest);
int Network_CUSTOM_TestConnectionNAT(bool forceTest);
MonoString* Network_Get_Custom_PropConnectionTesterIP();
void Network_Set_Custom_PropConnectionTesterIP(MonoString* value);
int Network_Get_Custom_PropConnectionTesterPort();
void Network_Set_Custom_PropConnectionTesterPort(int value);
MonoString* Network_Get_Custom_PropProxyIP();
void Network_Set_Custom_PropProxyIP(MonoString* value);
int Network_Get_Custom_PropProxyPort();
void Network_Set_Custom_PropProxyPort(int value);
bool Network_Get_Custom_PropUseProxy();
void Network_Set_Custom_PropUseProxy(bool value);
MonoString* Network_Get_Custom_PropProxyPassword();
void Network_Set_Custom_PropProxyPassword(MonoString* value);
