// The network view as a component: its stored fields, the manager lists it
// joins by synchronisation mode, its view id with the owner and scope it
// brings, and the scope of a player named by index.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/RakNet/Tests/FakeLegacyPeer.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
RakPeerInterface* MakeViewComponentPeer() { return new FakeLegacyPeer; }

class NetworkViewComponentTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        NetworkManager::SetPeerFactory(MakeViewComponentPeer);
        manager = static_cast<NetworkManager*>(Produce(NetworkManager::GetClassIDStatic()));
        m_Previous = GetManagerPtrFromContext(ManagerContext::kNetworkManager);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_Previous);
        NetworkManager::SetPeerFactory(nullptr);
        ObjectModelTest::TearDown();
    }
    NetworkView& NewView() { return *static_cast<NetworkView*>(Produce(NetworkView::GetClassIDStatic())); }

    NetworkManager* manager = nullptr;

private:
    Object* m_Previous = nullptr;
};
}

TEST_F(NetworkViewComponentTest, ConstructionDefaults)
{
    NetworkView& view = NewView();
    EXPECT_EQ(148, view.GetClassID());
    EXPECT_TRUE(view.GetEnabled());
    EXPECT_EQ(1, view.GetStateSynchronization());
    EXPECT_EQ(nullptr, view.GetObserved());
    EXPECT_EQ(NetworkViewID(), view.GetViewID());
    EXPECT_EQ(0u, view.GetGroup());
    EXPECT_EQ(0u, view.GetOwnerAddress().binaryAddress);
    EXPECT_EQ(0u, view.GetScopeSize());
}

TEST_F(NetworkViewComponentTest, StoredFieldsAndTheirTypes)
{
    NetworkView& view = NewView();
    TypeTree tree;
    GenerateTypeTree(view, &tree);
    std::vector<std::string> fields;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    ASSERT_GE(fields.size(), 3u);
    const std::vector<std::string> last(fields.end() - 3, fields.end());
    const std::vector<std::string> expected = { "m_StateSynchronization:int", "m_Observed:PPtr<Component>", "m_ViewID:NetworkViewID" };
    EXPECT_EQ(expected, last);
    std::string dump;
    tree.Root().DebugPrint(dump);
    for (const char* line : { "m_ViewID Type:NetworkViewID ByteSize:8 MetaFlag:16", "m_ID Type:unsigned int ByteSize:4", "m_Type Type:unsigned int ByteSize:4",
                              "m_PathID Type:SInt64" })
        EXPECT_NE(std::string::npos, dump.find(line)) << line << "\n" << dump;
}

TEST_F(NetworkViewComponentTest, StreamedFormKeepsModeAndIdButNotTheLevelPrefix)
{
    NetworkView& view = NewView();
    view.SetStateSynchronization(2);
    NetworkViewID id;
    id.SetSceneID(7);
    id.ReplaceLevelPrefix(3);
    view.SetViewID(id);
    dynamic_array<uint8_t> bytes = WriteStreamed(view);
    for (int swap = 0; swap < 2; ++swap)
    {
        SCOPED_TRACE(swap);
        dynamic_array<uint8_t> stored = swap ? WriteStreamed<true>(view) : bytes;
        NetworkView& read = NewView();
        swap ? (void)ReadStreamed<true>(stored, read) : (void)ReadStreamed<false>(stored, read);
        EXPECT_EQ(2, read.GetStateSynchronization());
        EXPECT_EQ(7u, read.GetViewID().GetIDNumber());
        EXPECT_TRUE(read.GetViewID().IsSceneID());
        EXPECT_EQ(0u, read.GetViewID().GetLevelPrefix());
    }
}

TEST_F(NetworkViewComponentTest, EnablingJoinsTheListOfItsModeAndDisablingLeavesIt)
{
    NetworkView& syncReference = NewView();
    NetworkView& nonSyncReference = NewView();
    manager->AddNetworkView(syncReference.m_Node);
    manager->AddNonSyncNetworkView(nonSyncReference.m_Node);

    struct Case
    {
        int mode;
        NetworkView* joins;
    };
    for (const Case& c : { Case{ 1, &syncReference }, Case{ 2, &syncReference }, Case{ 0, &nonSyncReference } })
    {
        SCOPED_TRACE(c.mode);
        NetworkView& view = NewView();
        view.SetStateSynchronization(c.mode);
        EXPECT_FALSE(view.m_Node.IsInList()) << "setting the mode alone changes no list";
        view.AddToManager();
        EXPECT_EQ(c.joins->m_Node.list, view.m_Node.list);
        view.RemoveFromManager();
        EXPECT_FALSE(view.m_Node.IsInList());
    }

    NetworkView& view = NewView();
    view.AddToManager();
    view.SetStateSynchronization(0);
    view.AddToManager();
    EXPECT_EQ(nonSyncReference.m_Node.list, view.m_Node.list) << "a changed mode moves the view at the next enabling";
}

TEST_F(NetworkViewComponentTest, CleanupLeavesEveryList)
{
    NetworkView& view = NewView();
    manager->AddAllNetworkView(view.m_AllNode);
    view.AddToManager();
    ASSERT_TRUE(view.m_AllNode.IsInList());
    ASSERT_TRUE(view.m_Node.IsInList());
    view.MainThreadCleanup();
    EXPECT_FALSE(view.m_AllNode.IsInList());
    EXPECT_FALSE(view.m_Node.IsInList());
    NetworkViewID id;
    id.SetAllocatedID(3);
    view.SetViewID(id);
    EXPECT_EQ(nullptr, manager->ViewIDToNetworkView(id));
}

TEST_F(NetworkViewComponentTest, AssigningAnIdResizesTheScopeToTheInitIndicesInUse)
{
    NetworkView& view = NewView();
    view.SetScope(2, true);
    ASSERT_EQ(3u, view.GetScopeSize());
    NetworkViewID id;
    id.SetAllocatedID(40);
    view.SetViewID(id);
    EXPECT_EQ(id, view.GetViewID());
    EXPECT_EQ(0u, view.GetScopeSize()) << "no init index in use: the scope set is emptied";
}

TEST_F(NetworkViewComponentTest, ForgettingThePlayersLeavesNoOwner)
{
    NetworkView& view = NewView();
    EXPECT_FALSE(view.HasOwner());
    SystemAddress someone;
    someone.binaryAddress = 0x0100007F;
    someone.port = 25000;
    view.SetOwnerAddress(someone);
    view.SetInitState(1, true);
    EXPECT_TRUE(view.HasOwner());
    view.ClearInitStateAndOwner();
    EXPECT_FALSE(view.HasOwner());
    EXPECT_EQ(0u, view.GetOwnerAddress().binaryAddress);
    EXPECT_FALSE(view.GetInitStateStatus(1));
}

TEST_F(NetworkViewComponentTest, AnUnknownPlayerIndexIsReported)
{
    NetworkView& view = NewView();
    NetworkViewID id;
    id.SetAllocatedID(9);
    view.SetViewID(id);
    LogCapture log;
    EXPECT_FALSE(view.SetPlayerScope(4, false));
    EXPECT_EQ(1, log.Count("Player index 4 not found when setting scope in network view AllocatedID: 9"));
    EXPECT_EQ(0u, view.GetScopeSize());
}

TEST_F(NetworkViewComponentTest, ResetObservesNothingWithoutAGameObject)
{
    NetworkView& view = NewView();
    view.Reset();
    EXPECT_EQ(nullptr, view.GetObserved());
}

TEST_F(NetworkViewComponentTest, PackingWritesTheHeaderThenTheObservedState)
{
    Transform& moved = *static_cast<Transform*>(Produce(Transform::GetClassIDStatic()));
    moved.SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    Transform& still = *static_cast<Transform*>(Produce(Transform::GetClassIDStatic()));
    NetworkView& other = NewView();
    NetworkViewID id;
    id.SetAllocatedID(12);
    NetworkViewID written;
    written.SetAllocatedID(12);
    // The header carries the time of the pack: the expected one is built with
    // the time the stream holds once that lies between the reads around it.
    auto expectedHeaderAt = [&](RakNetTime time) {
        BitStream header;
        header.Write((unsigned char)27);
        header.Write(time);
        header.Write((unsigned char)128);
        written.Write(header);
        return header;
    };
    const size_t headerBits = expectedHeaderAt(0).GetNumberOfBitsUsed();

    struct Case
    {
        const char* name;
        Orvel::Component* observed;
        bool changed;
        bool bitsAfterHeader;
        int errors;
    };
    for (const Case& c : { Case{ "moved transform", &moved, true, true, 0 }, Case{ "unmoved transform, against zeros", &still, true, true, 0 },
                           Case{ "nothing observed", nullptr, false, false, 0 }, Case{ "unsupported component", &other, false, false, 1 } })
    {
        SCOPED_TRACE(c.name);
        NetworkView& view = NewView();
        view.SetViewID(id);
        view.SetObserved(c.observed);
        BitStream stream;
        stream.Write((uint32_t)99); // the stream is reset first
        std::vector<uint8_t> newState;
        int prevSize = 0;
        LogCapture log;
        const RakNetTime before = manager->GetTimestamp();
        const bool changed = view.Pack(stream, &newState, nullptr, prevSize, 128);
        const RakNetTime after = manager->GetTimestamp();
        EXPECT_EQ(c.changed, changed);
        ASSERT_GE(stream.GetNumberOfBitsUsed(), headerBits);
        unsigned char type = 0;
        RakNetTime packedAt = 0;
        stream.ResetReadPointer();
        ASSERT_TRUE(stream.Read(type) && stream.Read(packedAt));
        EXPECT_LE(before, packedAt);
        EXPECT_LE(packedAt, after);
        const BitStream expectedHeader = expectedHeaderAt(packedAt);
        EXPECT_EQ(0, std::memcmp(expectedHeader.GetData(), stream.GetData(), headerBits / 8));
        EXPECT_EQ(c.bitsAfterHeader, stream.GetNumberOfBitsUsed() > headerBits);
        EXPECT_EQ(c.errors, log.Count("is not supported. Pack the state manually from a script."));
    }
}
