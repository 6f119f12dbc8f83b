/*
 * Resolves a host name to address text, leaving an empty string when the name is null or cannot be
 * resolved.
 */
#include "Platform/RakNet/SocketLayer.h"

#include <cstdio>

#include "Platform/RakNet/RakNetTypes.h"

void SocketLayer::DomainNameToIP(const char* domainName, char ip[65])
{
    ip[0] = 0;
    SystemAddress address;
    if (domainName != nullptr && address.SetBinaryAddress(domainName))
        std::snprintf(ip, 65, "%s", address.ToString(false).c_str());
}
