// The master server's script calls on an interface in its context slot: the
// address as text without its port, the port's low 16 bits, and the host list
// as managed HostData objects with the fields at the places native code fills.

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/RakNet/Tests/FakeLegacyPeer.h"
#include "Runtime/LegacyNetworking/MasterServerHostList.h"
#include "Runtime/LegacyNetworking/MasterServerInterface.h"
#include "Runtime/ScriptingBindings/LegacyNetworking/MasterServerBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
// Calls the master server's native script bindings directly and checks the managed strings,
// numbers and arrays they return. The bindings take no interface argument, so the fixture creates
// a MasterServerInterface on a fake peer, puts it into the context slot and later restores the
// slot. No host list comes over a network: ReceiveHosts builds the bytes of a reply and hands them
// to ProcessPacket, and a later poll turns the stored rows into managed objects.
RakPeerInterface* MakeMasterBindingPeer()
{
    return new FakeLegacyPeer;
}

class MasterServerBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ManagedRuntimeStarted());
        m_Previous = GetManagerPtrFromContext(ManagerContext::kMasterServerInterface);
        // The interface gets its peer while it is being produced, so the factory is set just
        // around that call and cleared again afterwards, leaving nothing behind for other tests.
        MasterServerInterface::SetPeerFactory(MakeMasterBindingPeer);
        master = static_cast<MasterServerInterface*>(
            Object::Produce(MasterServerInterface::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        MasterServerInterface::SetPeerFactory(nullptr);
        ASSERT_NE(nullptr, master);
        // ReceiveHosts uses this address as the sender of its packet, so the reply appears to come
        // from the master server itself.
        ASSERT_TRUE(master->GetMasterServerAddress().SetBinaryAddress("127.0.0.1"));
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, master);
    }
    void TearDown() override
    {
        // The slot is restored before the interface is destroyed, so it never points at a dead
        // object. The null check matters because TearDown also runs when an ASSERT in SetUp
        // stopped before the interface was made.
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, m_Previous);
        if (master != nullptr)
            DestroySingleObject(master);
    }
    /// Puts hosts into the interface's list as a query reply would.
    void ReceiveHosts(const std::vector<TableRow>& rows)
    {
        std::vector<unsigned char> bytes;
        MasterServerMessages::WriteHostList(bytes, rows);
        Packet packet;
        packet.systemAddress = master->GetMasterServerAddress();
        // The packet borrows the vector's storage, so bytes must stay alive and unchanged until
        // ProcessPacket returns.
        packet.data = bytes.data();
        packet.length = (unsigned int)bytes.size();
        packet.bitSize = packet.length * 8;
        // The rows carry no game type. The one asked for here is what the hosts later show in
        // m_GameType, and it outlasts the Disconnect that follows, so the query has to come before
        // the packet.
        master->QueryHostList("OrvelSample");
        master->Disconnect();
        master->ProcessPacket(&packet);
    }
    // Mono copies the field's own number of bytes into value, so T must be as wide as the managed
    // field: uint8_t for a bool, a pointer for a reference. A field that is not found leaves value
    // zero or null.
    template<class T>
    static T Field(MonoObject* object, const char* name)
    {
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name);
        T value{};
        if (field != nullptr)
            mono_field_get_value(object, field, &value);
        return value;
    }

    MasterServerInterface* master = nullptr;

private:
    Object* m_Previous = nullptr;
};
} // namespace

TEST_F(MasterServerBindingTest, TheAddressReadsWithoutItsPortAndThePortKeepsSixteenBits)
{
    MasterServer_Set_Custom_PropIpAddress(scripting_string_new("10.1.2.3"));
    // Only the low 16 bits stay: 70000 - 65536 = 4464.
    MasterServer_Set_Custom_PropPort(70000);
    EXPECT_EQ("10.1.2.3", MonoStringToCpp(MasterServer_Get_Custom_PropIpAddress()));
    EXPECT_EQ(4464, MasterServer_Get_Custom_PropPort());
    MasterServer_Set_Custom_PropUpdateRate(3);
    MasterServer_Set_Custom_PropDedicatedServer(true);
    // Reading from the interface itself shows that the setter reached the object in the slot.
    EXPECT_EQ(3, master->GetUpdateRate());
    EXPECT_TRUE(MasterServer_Get_Custom_PropDedicatedServer());
}

TEST_F(MasterServerBindingTest, TheHostListBecomesHostDataFieldByField)
{
    // With no hosts received, a poll gives an empty array and not null, so scripts can loop over
    // it without a check.
    MonoArray* none = MasterServer_CUSTOM_PollHostList();
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0u, mono_array_length(none));

    MonoClass* klass = GetCoreScriptingClasses().hostData;
    ASSERT_NE(nullptr, klass);
    // Offsets count from the start of the object, including its header, which takes 16 bytes in a
    // 64-bit runtime. References take 8 bytes and are aligned to 8, so m_GameType follows the
    // 4-byte m_Nat at 24, not 20. Reordering or retyping the managed fields would move them away
    // from where native code writes.
    const std::pair<const char*, uint32_t> offsets[] = { { "m_Nat", 16 },          { "m_GameType", 24 },
                                                         { "m_GameName", 32 },     { "m_ConnectedPlayers", 40 },
                                                         { "m_PlayerLimit", 44 },  { "m_IP", 48 },
                                                         { "m_Port", 56 },         { "m_PasswordProtected", 60 },
                                                         { "m_Comment", 64 },      { "m_GUID", 72 } };
    for (const auto& offset : offsets)
    {
        MonoClassField* field = mono_class_get_field_from_name(klass, offset.first);
        ASSERT_NE(nullptr, field) << offset.first;
        EXPECT_EQ(offset.second, mono_field_get_offset(field)) << offset.first;
    }

    char addresses[32] = "10.1.2.3";
    // The addresses lie in slots of 16 bytes, each ended by a zero. The second starts at byte 16,
    // and its 9 bytes are 8 characters and the terminator. All 32 bytes go into the cell, which
    // makes two addresses.
    std::memcpy(addresses + 16, "10.1.2.4", 9);
    TableRow row;
    // The order of the cells is what gives them their meaning. Connected players and player limit
    // are neighbours with different values, 2 and 5, so swapping them would show.
    row.cells = { TableCell::Number(0), TableCell::Number(0), TableCell::Number(0), TableCell::Number(0),
                  TableCell::Number(1), TableCell::String("Arena"), TableCell::Number(2), TableCell::Number(5),
                  TableCell::Number(1), TableCell::Binary(addresses, sizeof(addresses)), TableCell::Number(25000),
                  TableCell::String("fun"), TableCell::String("987") };
    ReceiveHosts({ row });
    MonoArray* hosts = MasterServer_CUSTOM_PollHostList();
    ASSERT_EQ(1u, mono_array_length(hosts));
    MonoObject* host = mono_array_get(hosts, MonoObject*, 0);
    ASSERT_NE(nullptr, host);
    EXPECT_EQ(klass, mono_object_get_class(host));
    EXPECT_EQ(1, Field<int32_t>(host, "m_Nat"));
    EXPECT_EQ("OrvelSample", MonoStringToCpp(Field<MonoString*>(host, "m_GameType")));
    EXPECT_EQ("Arena", MonoStringToCpp(Field<MonoString*>(host, "m_GameName")));
    EXPECT_EQ(2, Field<int32_t>(host, "m_ConnectedPlayers"));
    EXPECT_EQ(5, Field<int32_t>(host, "m_PlayerLimit"));
    MonoArray* ips = Field<MonoArray*>(host, "m_IP");
    ASSERT_NE(nullptr, ips);
    ASSERT_EQ(2u, mono_array_length(ips));
    // Checking the second entry shows that the slots are stepped through and the first address is
    // not simply repeated.
    EXPECT_EQ("10.1.2.4", MonoStringToCpp(mono_array_get(ips, MonoString*, 1)));
    EXPECT_EQ(25000, Field<int32_t>(host, "m_Port"));
    // Read as one byte, since a managed bool is that wide. A wider type would also take in bytes
    // of value that Mono never wrote.
    EXPECT_EQ(1, Field<uint8_t>(host, "m_PasswordProtected"));
    EXPECT_EQ("fun", MonoStringToCpp(Field<MonoString*>(host, "m_Comment")));
    EXPECT_EQ("987", MonoStringToCpp(Field<MonoString*>(host, "m_GUID")));

    MasterServer_CUSTOM_ClearHostList();
    // The list is polled anew after clearing, because the array fetched earlier is a separate
    // managed object.
    EXPECT_EQ(0u, mono_array_length(MasterServer_CUSTOM_PollHostList()));
}
