// Fuzz entry of the master server's client: the first byte picks a registered
// server (even) or a client waiting for its host list (odd); the rest is one
// packet from the master server, handled by a frame of the manager (server)
// or of the interface's own query peer (client).
// Properties: nothing reads outside the packet; every listed host has a port
// and at most as many address texts as the packet could hold; unregistering
// leaves no host state behind.

#include <cstdlib>
#include <vector>

#include "Platform/RakNet/Tests/FakeLegacyPeer.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/LegacyNetworking/MasterServerHostList.h"
#include "Runtime/LegacyNetworking/MasterServerInterface.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

namespace
{
FakeLegacyPeer* g_MasterFuzzPeer = nullptr;
// Keeps each new peer in the global, because an object makes its own peer while it is produced and
// the setup needs the fake behind it. The next call overwrites the pointer, so it has to be picked
// up before another object is produced.
RakPeerInterface* MakeMasterFuzzPeer()
{
    g_MasterFuzzPeer = new FakeLegacyPeer;
    return g_MasterFuzzPeer;
}
// The address is held in network byte order: 0x0100007F lies in memory as 7F 00 00 01 on a
// little-endian machine, which is 127.0.0.1.
const SystemAddress kMasterFuzzAddress(0x0100007F, 23466);
double g_MasterFuzzNow = 1000;
double MasterFuzzClock() { return g_MasterFuzzNow; }

struct MasterFuzzSetup
{
    NetworkManager* manager = nullptr;
    MasterServerInterface* master = nullptr;
    FakeLegacyPeer* game = nullptr;
    FakeLegacyPeer* query = nullptr;
};

// Makes both managers and their peers on the first call and returns the same ones afterwards. They
// serve every input, so each run has to clean up after itself.
MasterFuzzSetup& MasterFuzz()
{
    static MasterFuzzSetup setup;
    if (setup.manager == nullptr)
    {
        FuzzEntrySupport::InitializeFuzzEntry();
        EnsureObjectModel();
        NetworkManager::SetWallClock(MasterFuzzClock);
        NetworkManager::SetPeerFactory(MakeMasterFuzzPeer);
        setup.manager = static_cast<NetworkManager*>(Object::Produce(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        setup.game = g_MasterFuzzPeer;
        MasterServerInterface::SetPeerFactory(MakeMasterFuzzPeer);
        setup.master = static_cast<MasterServerInterface*>(
            Object::Produce(MasterServerInterface::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        setup.query = g_MasterFuzzPeer;
        NetworkManager::SetPeerFactory(nullptr);
        MasterServerInterface::SetPeerFactory(nullptr);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, setup.manager);
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, setup.master);
        setup.game->connectedTo.push_back(kMasterFuzzAddress);
        setup.query->connectedTo.push_back(kMasterFuzzAddress);
    }
    return setup;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MasterFuzzSetup& setup = MasterFuzz();
    // Without a role byte there is no packet: data + 1 would lie past data + size. An input of
    // exactly one byte gives an empty packet.
    if (size < 1)
        return 0;
    const bool server = (data[0] & 1) == 0;
    const std::vector<unsigned char> packet(data + 1, data + size);
    g_MasterFuzzNow += 100;
    // Assigned anew for each input, so the run starts with the address its packet is pushed from,
    // whatever the previous packet did to it.
    setup.master->GetMasterServerAddress() = kMasterFuzzAddress;
    if (server)
    {
        setup.manager->InitializeServer(4, 25000, false);
        setup.master->RegisterHost("Fuzz", "Fuzz game", "comment");
        setup.game->Push(packet, kMasterFuzzAddress);
        setup.manager->NetworkUpdate();
        setup.master->NetworkUpdate();
    }
    else
    {
        setup.master->QueryHostList("Fuzz");
        setup.query->Push(packet, kMasterFuzzAddress);
        setup.master->NetworkUpdate();
    }
    for (const HostData& host : setup.master->PollHostList())
    {
        // The size still counts the role byte, so the bound is one byte looser than the packet. At
        // 16 bytes a text, a 40-byte input allows two texts (32 bytes) and aborts on three (48
        // bytes).
        if (host.port == 0 || host.ip.size() * MasterServerMessages::kAddressTextLength > size)
            abort();
    }
    // The disconnect is what has to drop the registration, so the checks follow it. They also run
    // for the client role, which registered no host.
    setup.manager->Disconnect(0, true);
    if (setup.master->GetRowID() != -1 || setup.master->IsRegistered() || !setup.master->GetGameType().empty())
        abort();
    // A host left in the list would be measured against the size of the next input, and the peers'
    // sent records would grow from run to run.
    setup.master->ClearHostList();
    setup.game->sent.clear();
    setup.query->sent.clear();
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    int index = 0;
    // The index runs on across the roles. Each role gets four messages and eight bare identifiers,
    // so master-0 to master-11 are server seeds and master-12 to master-23 client seeds.
    auto seed = [&](unsigned char role, const std::vector<unsigned char>& message) {
        std::vector<unsigned char> bytes(1, role);
        bytes.insert(bytes.end(), message.begin(), message.end());
        FuzzEntrySupport::WriteSeed(folder, "master-" + std::to_string(index++), bytes.data(), bytes.size());
    };
    // The 32 bytes are two address slots of 16. The second stays zero, and an empty text ends the
    // list, so the host has one address.
    char addresses[32] = "10.1.2.3";
    TableRow row;
    row.cells = { TableCell::Number(0), TableCell::Number(0), TableCell::Number(0), TableCell::Number(0),
                  TableCell::Number(0), TableCell::String("Arena"), TableCell::Number(1), TableCell::Number(5),
                  TableCell::Number(0), TableCell::Binary(addresses, sizeof(addresses)), TableCell::Number(25000),
                  TableCell::String("comment"), TableCell::String("key") };
    for (unsigned char role : { (unsigned char)0, (unsigned char)1 })
    {
        std::vector<unsigned char> message;
        MasterServerMessages::WriteHostList(message, { row });
        seed(role, message);
        message.clear();
        MasterServerMessages::WriteRowIdentifier(message, 42);
        seed(role, message);
        message.clear();
        MasterServerMessages::WriteRedirect(message, SystemAddress(0x0200007F, 23466), SystemAddress(0x0100007F, 50005));
        seed(role, message);
        message.clear();
        MasterServerMessages::WriteLogMessage(message, "hello from the directory");
        seed(role, message);
        for (unsigned char id : { 14, 15, 16, 19, 20, 22, 79, 80 })
            seed(role, { id });
    }
}
