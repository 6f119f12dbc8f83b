#pragma once
// A connection tester for tests on 127.0.0.1 over our peer layer. It answers
// a NAT type request (107) with 108 and the scripted NAT type, and a
// public-address test request (253 with the game's port) by connecting back
// to 127.0.0.1 at that port or with 254. Everything happens in Poll.

#include <cstdint>

class RakPeerInterface;

class FakeConnectionTester
{
public:
    enum PublicAnswer { kConnectBack, kPortBlocked, kSilent };

    FakeConnectionTester() {}
    ~FakeConnectionTester();
    FakeConnectionTester(const FakeConnectionTester&) = delete;
    FakeConnectionTester& operator=(const FakeConnectionTester&) = delete;

    /// Listens on 127.0.0.1 (port 0: one the system chooses) taking at most
    /// `connections` testers' clients (0: every attempt is refused with 18).
    bool Start(uint16_t port, unsigned short connections = 4);
    void Stop();
    uint16_t Port() const;
    void Poll();

    PublicAnswer publicAnswer = kConnectBack;
    int natType = 0;         // the type 108 carries
    bool answerNat = true;   // false: NAT type requests go unanswered
    int natRequests = 0;
    int testRequests = 0;
    int requestedPort = -1;  // the port of the last public-address test request

private:
    RakPeerInterface* m_Peer = nullptr;
};
