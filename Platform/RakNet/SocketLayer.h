#pragma once
// Name resolution of the peer layer.

class SocketLayer
{
public:
    /// Writes the dotted IPv4 text of a host name into ip (at least 16 bytes); empty when unknown.
    static void DomainNameToIP(const char* domainName, char ip[65]);
};
