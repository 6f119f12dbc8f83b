// The legacy networking's internal calls: the registration order, and the bit
// stream calls on a managed BitStream whose m_Ptr is a packer.

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Runtime/LegacyNetworking/BitstreamPacker.h"
#include "Runtime/LegacyNetworking/NetworkUtility.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

void BitStream_CUSTOM_Serializeb(MonoObject* self, int* value);
void BitStream_CUSTOM_Serializec(MonoObject* self, uint16_t* value);
void BitStream_CUSTOM_Serializei(MonoObject* self, int* value);
bool BitStream_Get_Custom_PropIsReading(MonoObject* self);
bool BitStream_Get_Custom_PropIsWriting(MonoObject* self);
void NetworkViewID_CUSTOM_INTERNAL_get_unassigned(NetworkViewID* value);
MonoString* NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetString(NetworkViewID* value);
void Ping_CUSTOM_DestroyPing(MonoObject* self);
bool Ping_Get_Custom_PropIsDone(MonoObject* self);
int Ping_Get_Custom_PropTime(MonoObject* self);
MonoString* Ping_Get_Custom_PropIp(MonoObject* self);

namespace
{
std::vector<std::string> gNetworkingCalls;
void RecordNetworkingCall(const char* name, const void*)
{
    gNetworkingCalls.emplace_back(name);
}
}

TEST(NetworkingBindingRegistration, TheGroupRegistersItsCallsOnceEachInOrder)
{
    gNetworkingCalls.clear();
    SetInternalCallObserver(&RecordNetworkingCall);
    ExportNetworkingBindings();
    SetInternalCallObserver(nullptr);
    std::vector<std::string> expected;
    const std::pair<const char*, std::vector<const char*> > classes[] = {
        { "NetworkPlayer",
          { "Internal_GetIPAddress", "Internal_GetPort", "Internal_GetGUID", "Internal_GetExternalIP", "Internal_GetExternalPort",
            "Internal_GetLocalIP", "Internal_GetLocalPort", "Internal_GetPlayerIndex", "Internal_GetLocalGUID" } },
        { "NetworkViewID",
          { "INTERNAL_get_unassigned", "INTERNAL_CALL_Internal_IsMine", "INTERNAL_CALL_Internal_GetOwner", "INTERNAL_CALL_Internal_GetString",
            "INTERNAL_CALL_Internal_Compare" } },
        { "Ping", { ".ctor", "DestroyPing", "get_isDone", "get_time", "get_ip" } },
        { "NetworkView",
          { "Internal_RPC", "Internal_RPC_Target", "get_observed", "set_observed", "get_stateSynchronization",
            "set_stateSynchronization", "Internal_GetViewID", "INTERNAL_CALL_Internal_SetViewID", "get_group", "set_group", "SetScope",
            "INTERNAL_CALL_Find" } },
        { "Network",
          { "InitializeServer", "Internal_InitializeServerDeprecated", "get_incomingPassword", "set_incomingPassword",
            "get_logLevel", "set_logLevel", "InitializeSecurity", "Internal_ConnectToSingleIP", "Internal_ConnectToGuid",
            "Internal_ConnectToIPs", "Disconnect", "CloseConnection", "get_connections", "Internal_GetPlayer",
            "Internal_AllocateViewID", "INTERNAL_CALL_Instantiate", "INTERNAL_CALL_Destroy", "DestroyPlayerObjects",
            "INTERNAL_CALL_Internal_RemoveRPCs",
            "get_isClient", "get_isServer", "get_peerType", "SetLevelPrefix", "GetLastPing", "GetAveragePing", "get_sendRate",
            "set_sendRate", "get_isMessageQueueRunning", "set_isMessageQueueRunning", "SetReceivingEnabled",
            "Internal_SetSendingGlobal", "Internal_SetSendingSpecific", "Internal_GetTime", "get_minimumAllocatableViewIDs",
            "set_minimumAllocatableViewIDs", "get_useNat", "set_useNat",
            "get_natFacilitatorIP", "set_natFacilitatorIP", "get_natFacilitatorPort", "set_natFacilitatorPort", "TestConnection",
            "TestConnectionNAT", "get_connectionTesterIP", "set_connectionTesterIP", "get_connectionTesterPort",
            "set_connectionTesterPort", "HavePublicAddress", "get_maxConnections", "set_maxConnections", "get_proxyIP",
            "set_proxyIP", "get_proxyPort", "set_proxyPort", "get_useProxy", "set_useProxy", "get_proxyPassword",
            "set_proxyPassword" } },
        { "BitStream",
          { "Serializeb", "Serializec", "Serializes", "Serializei", "Serializef", "INTERNAL_CALL_Serializeq",
            "INTERNAL_CALL_Serializev", "INTERNAL_CALL_Serializen", "get_isReading", "get_isWriting", "Serialize" } },
        { "MasterServer",
          { "get_ipAddress", "set_ipAddress", "get_port", "set_port", "RequestHostList", "PollHostList", "RegisterHost",
            "UnregisterHost", "ClearHostList", "get_updateRate", "set_updateRate", "get_dedicatedServer",
            "set_dedicatedServer" } },
        { "NetworkMessageInfo", { "NullNetworkView" } },
    };
    for (const auto& entry : classes)
        for (const char* method : entry.second)
            expected.push_back(std::string("OrvelEngine.") + entry.first + "::" + method);
    EXPECT_EQ(114u, expected.size());
    EXPECT_EQ(expected, gNetworkingCalls);
}

class NetworkingBitStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ManagedRuntimeStarted());
        ASSERT_NE(nullptr, GetCoreScriptingClasses().bitStream);
        m_Object = mono_object_new(mono_domain_get(), GetCoreScriptingClasses().bitStream);
        ASSERT_NE(nullptr, m_Object);
    }
    void Attach(BitstreamPacker* packer) { ScriptingObjectWithIntPtrField<BitstreamPacker>(m_Object).SetPtr(packer); }

    MonoObject* m_Object = nullptr;
};

TEST_F(NetworkingBitStreamTest, BoolsAndCharsCrossAsTheirEncodings)
{
    BitStream stream;
    BitstreamPacker writer(stream, false);
    Attach(&writer);
    EXPECT_TRUE(BitStream_Get_Custom_PropIsWriting(m_Object));
    EXPECT_FALSE(BitStream_Get_Custom_PropIsReading(m_Object));
    int flag = 5;
    BitStream_CUSTOM_Serializeb(m_Object, &flag);
    EXPECT_EQ(1, flag) << "written back as 0 or 1";
    uint16_t character = 0x1241;
    BitStream_CUSTOM_Serializec(m_Object, &character);
    int number = -2;
    BitStream_CUSTOM_Serializei(m_Object, &number);
    EXPECT_EQ(1u + 8u + 32u, stream.GetNumberOfBitsUsed()) << "a bool bit, the low byte, 32 bits";
    EXPECT_TRUE(stream.ReadBit());

    stream.ResetReadPointer();
    BitstreamPacker reader(stream, true);
    Attach(&reader);
    int readFlag = 0;
    uint16_t readCharacter = 0x7700;
    int readNumber = 0;
    BitStream_CUSTOM_Serializeb(m_Object, &readFlag);
    BitStream_CUSTOM_Serializec(m_Object, &readCharacter);
    BitStream_CUSTOM_Serializei(m_Object, &readNumber);
    EXPECT_EQ(1, readFlag);
    EXPECT_EQ(0x7741, readCharacter) << "only the low byte is replaced";
    EXPECT_EQ(-2, readNumber);
    Attach(nullptr);
}

TEST(NetworkingViewIDBindings, TheUnassignedIdIsAllZeroAndReadsAsAllocatedZero)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    NetworkViewID id;
    id.SetSceneID(4);
    NetworkViewID_CUSTOM_INTERNAL_get_unassigned(&id);
    EXPECT_EQ(0u, id.m_LevelPrefix);
    EXPECT_EQ(0u, id.m_ID);
    EXPECT_EQ(0u, id.m_Type);
    EXPECT_EQ("AllocatedID: 0", scripting_cpp_string_for(NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetString(&id)));
}

TEST(NetworkingPingBindings, AFinishedPingReadsThroughItsFieldAndIsNotDoneOnceDestroyed)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    MonoClass* pingClass = TestClass("OrvelEngine", "Ping");
    ASSERT_NE(nullptr, pingClass);
    MonoObject* object = mono_object_new(mono_domain_get(), pingClass);
    ASSERT_NE(nullptr, object);
    EXPECT_FALSE(Ping_Get_Custom_PropIsDone(object)) << "no native ping yet";

    Ping* ping = new Ping("127.0.0.1");
    ping->SetTime(12);
    ping->SetIsDone(true);
    ping->Retain(); // the test's own reference, so the ping outlives DestroyPing
    ScriptingObjectWithIntPtrField<Ping>(object).SetPtr(ping);
    EXPECT_TRUE(Ping_Get_Custom_PropIsDone(object));
    EXPECT_EQ(12, Ping_Get_Custom_PropTime(object));
    EXPECT_EQ("127.0.0.1", MonoStringToCpp(Ping_Get_Custom_PropIp(object)));

    Ping_CUSTOM_DestroyPing(object);
    EXPECT_EQ(nullptr, ScriptingObjectWithIntPtrField<Ping>(object).GetPtr());
    EXPECT_FALSE(Ping_Get_Custom_PropIsDone(object));
    Ping_CUSTOM_DestroyPing(object); // a second destroy finds nothing to release
    EXPECT_TRUE(ping->GetIsDone());
    ping->Release();
}
