// The network manager's stored settings: the debug level, the send rate and
// the table of network-instantiable prefabs, through the streamed writer and
// readers and the type-tree reader, with the reverse map rebuilt from it.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/RakNet/Tests/FakeLegacyPeer.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
RakPeerInterface* MakeSettingsFakePeer() { return new FakeLegacyPeer; }

/// The manager's first two fields alone: a settings file written before the
/// prefab table existed.
struct SettingsWithoutPrefabs
{
    int m_DebugLevel = 1;
    float m_Sendrate = 30.0f;
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_DebugLevel, "m_DebugLevel");
        transfer.Transfer(m_Sendrate, "m_Sendrate");
    }
};

template<class T> TypeTree SettingsTree(T& object, const char* typeName)
{
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &object, (int)sizeof(object));
    proxy.BeginTransfer("Base", typeName, &object, kNoTransferFlags);
    object.Transfer(proxy);
    proxy.EndTransfer();
    return tree;
}

void SafeRead(const TypeTree& tree, dynamic_array<uint8_t>& bytes, NetworkManager& into, bool swap)
{
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    CachedReader& reader =
        transfer.Init(tree.Root(), 0, (int)bytes.size(), swap ? kSwapByteOrder : kNoTransferInstructionFlags, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    into.VirtualRedirectTransfer(transfer);
    reader.End();
}

void PutWord(dynamic_array<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back((uint8_t)(value >> (8 * i)));
}

class NetworkManagerSettingsTest : public ObjectModelTest
{
protected:
    void SetUp() override { NetworkManager::SetPeerFactory(MakeSettingsFakePeer); }
    void TearDown() override
    {
        NetworkManager::SetPeerFactory(nullptr);
        ObjectModelTest::TearDown();
    }
    NetworkManager& NewManager()
    {
        NetworkManager* manager = static_cast<NetworkManager*>(Produce(NetworkManager::GetClassIDStatic()));
        manager->Reset();
        return *manager;
    }
    static PPtr<Orvel::GameObject> Prefab(int instanceID)
    {
        PPtr<Orvel::GameObject> prefab;
        prefab.SetInstanceID(instanceID);
        return prefab;
    }
};
}

TEST_F(NetworkManagerSettingsTest, TheFieldsAndTheirTypes)
{
    NetworkManager& manager = NewManager();
    const TypeTree tree = SettingsTree(manager, "NetworkManager");
    std::string dump;
    tree.Root().DebugPrint(dump);
    std::vector<std::string> fields;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    const std::vector<std::string> expected = { "m_DebugLevel:int", "m_Sendrate:float", "m_AssetToPrefab:map" };
    EXPECT_EQ(expected, fields);
    for (const char* line : { "m_AssetToPrefab Type:map ByteSize:-1 MetaFlag:1", "first Type:GUID", "data[3] Type:unsigned int ByteSize:4",
                              "second Type:PPtr<GameObject>", "m_FileID Type:int ByteSize:4 MetaFlag:1", "m_PathID Type:SInt64 ByteSize:8 MetaFlag:1" })
        EXPECT_NE(std::string::npos, dump.find(line)) << line << "\n" << dump;
}

TEST_F(NetworkManagerSettingsTest, StreamedFormRoundTripsAndRebuildsTheReverseMap)
{
    NetworkManager& manager = NewManager();
    manager.m_DebugLevel = 2;
    manager.m_Sendrate = 0.0f;
    NetworkManager::AssetToPrefab table;
    table[OrvelGUID(0x11, 0x22, 0x33, 0x44)] = Prefab(1234);
    manager.SetAssetToPrefab(table);
    ASSERT_EQ(1u, manager.GetPrefabToAsset().count(1234));

    dynamic_array<uint8_t> bytes = WriteStreamed(manager);
    dynamic_array<uint8_t> expected;
    PutWord(expected, 2);
    PutWord(expected, 0); // 0.0f
    PutWord(expected, 1);
    for (uint32_t word : { 0x11u, 0x22u, 0x33u, 0x44u })
        PutWord(expected, word);
    PutWord(expected, 1234); // no serialized file: the instance id, path id 0
    PutWord(expected, 0);
    PutWord(expected, 0);
    ASSERT_EQ(40u, bytes.size());
    EXPECT_EQ(0, std::memcmp(expected.data(), bytes.data(), 40));

    const TypeTree tree = SettingsTree(manager, "NetworkManager");
    for (int reader = 0; reader < 4; ++reader)
    {
        SCOPED_TRACE(reader);
        const bool swap = reader % 2 == 1;
        dynamic_array<uint8_t> stored = swap ? WriteStreamed<true>(manager) : bytes;
        NetworkManager& read = NewManager();
        if (reader < 2)
            swap ? (void)ReadStreamed<true>(stored, read) : (void)ReadStreamed<false>(stored, read);
        else
            SafeRead(tree, stored, read, swap);
        read.AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(2, read.m_DebugLevel);
        EXPECT_EQ(0.0f, read.m_Sendrate) << "a send rate of 0 stays 0";
        ASSERT_EQ(1u, read.GetAssetToPrefab().size());
        EXPECT_EQ(1234, read.GetAssetToPrefab().begin()->second.GetInstanceID());
        ASSERT_EQ(1u, read.GetPrefabToAsset().count(1234));
        EXPECT_EQ(OrvelGUID(0x11, 0x22, 0x33, 0x44), read.GetPrefabToAsset().at(1234));
    }
}

TEST_F(NetworkManagerSettingsTest, TableIsOrderedByUnsignedWordsAndKeepsTheFirstOfADuplicate)
{
    dynamic_array<uint8_t> bytes;
    PutWord(bytes, 0);
    PutWord(bytes, 0x3F800000u);
    PutWord(bytes, 3);
    const uint32_t guids[3][4] = { { 0x80000000u, 0, 0, 0 }, { 1, 0, 0, 9 }, { 0x80000000u, 0, 0, 0 } };
    const int prefabs[3] = { 10, 20, 30 };
    for (int i = 0; i < 3; ++i)
    {
        for (uint32_t word : guids[i])
            PutWord(bytes, word);
        PutWord(bytes, (uint32_t)prefabs[i]);
        PutWord(bytes, 0);
        PutWord(bytes, 0);
    }
    NetworkManager& manager = NewManager();
    ReadStreamed(bytes, manager);
    manager.AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(2u, manager.GetAssetToPrefab().size());
    auto it = manager.GetAssetToPrefab().begin();
    EXPECT_EQ(1u, it->first.data[0]) << "0x80000000 sorts after 1 as an unsigned word";
    EXPECT_EQ(20, it->second.GetInstanceID());
    ++it;
    EXPECT_EQ(10, it->second.GetInstanceID()) << "the first of two equal GUIDs is kept";
    EXPECT_EQ(0u, manager.GetPrefabToAsset().count(30));
}

TEST_F(NetworkManagerSettingsTest, AFileWithoutThePrefabTableLeavesItEmpty)
{
    SettingsWithoutPrefabs old;
    const TypeTree tree = SettingsTree(old, "NetworkManager");
    dynamic_array<uint8_t> bytes = WriteStreamed(old);
    NetworkManager& manager = NewManager();
    SafeRead(tree, bytes, manager, false);
    manager.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(1, manager.m_DebugLevel);
    EXPECT_EQ(30.0f, manager.m_Sendrate);
    EXPECT_TRUE(manager.GetAssetToPrefab().empty());
    EXPECT_TRUE(manager.GetPrefabToAsset().empty());
}

TEST_F(NetworkManagerSettingsTest, ReadingTheTableLoadsNoPrefabUntilThePrefabIsUsed)
{
    // The global settings are read on the loading thread's path with
    // file-local references; the prefab (path 4322 here) is loadable.
    PersistentManagerDouble files;
    const int kPrefabID = 4322;
    files.AddLoadableObject(kPrefabID, Orvel::GameObject::GetClassIDStatic());
    dynamic_array<uint8_t> bytes;
    PutWord(bytes, 0);
    PutWord(bytes, 0x41700000u); // 15.0f
    PutWord(bytes, 1);
    for (uint32_t word : { 5u, 6u, 7u, 8u })
        PutWord(bytes, word);
    PutWord(bytes, 1); // the file's first external
    PutWord(bytes, (uint32_t)kPrefabID);
    PutWord(bytes, 0);
    NetworkManager& manager = NewManager();
    ReadStreamed(bytes, manager, (TransferInstructionFlags)(kFileLocalReferences | kLoadingThreadRead));
    manager.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(files.preallocateCalls.empty());
    EXPECT_TRUE(files.readObjectCalls.empty());
    EXPECT_EQ(nullptr, Object::IDToPointer(kPrefabID));
    ASSERT_EQ(1u, manager.GetAssetToPrefab().size());
    EXPECT_EQ(kPrefabID, manager.GetAssetToPrefab().begin()->second.GetInstanceID());
    EXPECT_EQ(1u, manager.GetPrefabToAsset().count(kPrefabID));

    // The first use loads it.
    Orvel::GameObject* prefab = manager.GetAssetToPrefab().begin()->second;
    ASSERT_NE(nullptr, prefab);
    Track(prefab);
    EXPECT_EQ(kPrefabID, prefab->GetInstanceID());
    EXPECT_EQ(1u, files.readObjectCalls.size());
}
