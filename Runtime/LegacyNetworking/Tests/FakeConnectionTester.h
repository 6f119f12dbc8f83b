#pragma once
// A connection tester for tests on 127.0.0.1 over our peer layer. It answers
// a NAT type request (107) with 108 and the scripted NAT type, and a
// public-address test request (253 with the game's port) by connecting back
// to 127.0.0.1 at that port or with 254. Everything happens in Poll.

#include "Runtime/LegacyNetworking/Tests/LoopbackService.h"

/// Start's connection limit of 0 refuses every attempt with 18.
class FakeConnectionTester : public LoopbackService
{
public:
    enum PublicAnswer { kConnectBack, kPortBlocked, kSilent };

    PublicAnswer publicAnswer = kConnectBack;
    int natType = 0;         // the type 108 carries
    bool answerNat = true;   // false: NAT type requests go unanswered
    int natRequests = 0;
    int testRequests = 0;
    int requestedPort = -1;  // the port of the last public-address test request

private:
    void HandlePacket(const Packet& packet) override;
};
