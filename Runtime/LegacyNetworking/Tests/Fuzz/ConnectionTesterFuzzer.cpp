// Fuzz entry of the connection test: the first byte picks a NAT test (odd)
// or a public-address test on a server (even); the rest is one packet from
// the tester, handled by the tester's frame.
// Properties: nothing reads outside the packet; the result is one of the
// test's codes; a finished test leaves no test running.

#include <cstdlib>
#include <vector>

#include "Platform/RakNet/Tests/FakeLegacyPeer.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/LegacyNetworking/ConnectionTester.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

namespace
{
FakeLegacyPeer* g_TesterFuzzPeer = nullptr;
// Keeps the last peer made, so the fuzz entry can push packets into it. The manager and the
// testers share this factory, so the pointer must be read right after the tester is built.
RakPeerInterface* MakeTesterFuzzPeer()
{
    g_TesterFuzzPeer = new FakeLegacyPeer;
    return g_TesterFuzzPeer;
}
const SystemAddress kTesterFuzzAddress(0x0100007F, 10737);
double g_TesterFuzzNow = 1000;
double TesterFuzzClock() { return g_TesterFuzzNow; }
bool TesterFuzzPublic() { return true; }

// Built on the first input and then kept for the whole run, because setting up the object model
// for each input would be slow. State in the manager therefore carries over from one input to the
// next.
NetworkManager* TesterFuzzManager()
{
    static NetworkManager* manager = nullptr;
    if (manager == nullptr)
    {
        FuzzEntrySupport::InitializeFuzzEntry();
        EnsureObjectModel();
        NetworkManager::SetWallClock(TesterFuzzClock);
        ConnectionTester::SetPublicAddressCheck(TesterFuzzPublic);
        // The fake peer is in place only while the manager is produced, so initialising the server
        // opens no real socket.
        NetworkManager::SetPeerFactory(MakeTesterFuzzPeer);
        manager = static_cast<NetworkManager*>(Object::Produce(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        NetworkManager::SetPeerFactory(nullptr);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
        // The public-address test needs a running server. Without one it would answer 4 at once,
        // and the check for -1 below would abort.
        manager->InitializeServer(4, 25000, false);
    }
    return manager;
}

// 0 and 1 are left out on purpose: the test never reports them, so either one counts as a failure.
bool TesterFuzzKnownCode(int code)
{
    return code == -2 || code == -1 || (code >= 2 && code <= 8);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TesterFuzzManager();
    if (size < 1)
        return 0;
    // Moves the clock well past the 61 s limits, so no input runs at the same time as the one
    // before.
    g_TesterFuzzNow += 100;
    ConnectionTester::SetPeerFactory(MakeTesterFuzzPeer);
    ConnectionTester tester(kTesterFuzzAddress);
    ConnectionTester::SetPeerFactory(nullptr);
    FakeLegacyPeer& peer = *g_TesterFuzzPeer;
    // A new tester has to start its test and report -1 before any packet has arrived.
    if (tester.RunTest((data[0] & 1) != 0) != -1)
        abort();
    // An input of one byte gives an empty packet, which the tester has to bear as well.
    peer.Push(std::vector<unsigned char>(data + 1, data + size), kTesterFuzzAddress);
    const int result = tester.Update();
    // -1 is allowed with a test still running, since many packets do not end it. With any other
    // result the running test must be cleared.
    if (!TesterFuzzKnownCode(result) || (result != -1 && tester.GetRunningTest() != ConnectionTester::kNoTest))
        abort();
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    int index = 0;
    // The index runs on across both roles, so no seed overwrites another: 16 messages for each
    // role give tester-0 to tester-31.
    auto seed = [&](unsigned char role, std::initializer_list<unsigned char> message) {
        std::vector<unsigned char> bytes(1, role);
        bytes.insert(bytes.end(), message.begin(), message.end());
        FuzzEntrySupport::WriteSeed(folder, "tester-" + std::to_string(index++), bytes.data(), bytes.size());
    };
    for (unsigned char role : { (unsigned char)0, (unsigned char)1 })
    {
        for (unsigned char id : { 14, 15, 16, 18, 19, 20, 22, 254, 99 })
            seed(role, { id });
        // Types 0 to 4 are the valid ones and 7 leads to the error path. The seed after this loop
        // leaves the type byte out, to start the fuzzer at a result that is too short.
        for (unsigned char type : { 0, 1, 2, 3, 4, 7 })
            seed(role, { 108, type });
        seed(role, { 108 });
    }
}
