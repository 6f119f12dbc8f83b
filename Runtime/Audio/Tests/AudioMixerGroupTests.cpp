// Mixer group and snapshot assets: their stored forms, their GUIDs on awake
// and the depth-first search of groups by GUID.

#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/Audio/AudioMixerSnapshot.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/AwakeFromLoadMode.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

namespace
{
// Every object under test comes from Produce with its class ID, and m_Made records it for the
// fixture. Group does both steps for groups, while a test that produces a snapshot has to add it
// to m_Made itself.
class MixerAssetTest : public ObjectModelTest
{
protected:
    AudioMixerGroup* Group(const char* name, uint32_t id)
    {
        AudioMixerGroup* group = static_cast<AudioMixerGroup*>(Produce(AudioMixerGroup::GetClassIDStatic()));
        group->SetName(name);
        // The id fills only the first of the four GUID parts, so a test can name a group by a
        // small number, and different ids give different GUIDs.
        group->m_GroupID = OrvelGUID(id, 0, 0, 0);
        m_Made.push_back(group);
        return group;
    }
    static std::vector<std::string> Names(const dynamic_array<PPtr<AudioMixerGroup>>& groups)
    {
        std::vector<std::string> names;
        // Each entry has to resolve to a live group, because the converted pointer is dereferenced
        // without a null check.
        for (const PPtr<AudioMixerGroup>& group : groups)
            names.push_back(static_cast<AudioMixerGroup*>(group)->GetName());
        return names;
    }
    static std::vector<std::string> Fields(Object& object)
    {
        TypeTree tree;
        GenerateTypeTree(object, &tree);
        std::vector<std::string> names;
        // Only the root's direct children are visited, so the list holds the top-level fields in
        // stored order and nothing nested inside them.
        for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
            names.push_back(child.Name());
        return names;
    }
    std::vector<Object*> m_Made;  // destroyed by the fixture
};

TEST_F(MixerAssetTest, GroupsAreFoundByGUIDDepthFirst)
{
    AudioMixerGroup* master = Group("Master", 1);
    AudioMixerGroup* music = Group("Music", 2);
    AudioMixerGroup* drums = Group("Drums", 3);
    AudioMixerGroup* effects = Group("Effects", 4);
    // The tree is Master over Music and Effects, with Drums under Music. The order of these pushes
    // sets the visiting order: Master, Music, Drums, Effects.
    master->m_Children.push_back(PPtr<AudioMixerGroup>(music));
    master->m_Children.push_back(PPtr<AudioMixerGroup>(effects));
    music->m_Children.push_back(PPtr<AudioMixerGroup>(drums));

    struct Case
    {
        std::vector<uint32_t> ids;
        std::vector<std::string> found;
    };
    // Results follow the tree, not the request: asking for 3 then 1 gives Master before Drums. An
    // id that no group carries, such as 9, adds nothing.
    const Case cases[] = {
        {{3, 1}, {"Master", "Drums"}},
        {{4, 4}, {"Effects", "Effects"}},  // once per matching entry
        {{9}, {}},
        {{2, 3, 4, 1}, {"Master", "Music", "Drums", "Effects"}},
    };
    for (const Case& c : cases)
    {
        std::vector<OrvelGUID> guids;
        for (uint32_t id : c.ids)
            guids.push_back(OrvelGUID(id, 0, 0, 0));
        dynamic_array<PPtr<AudioMixerGroup>> out(kMemTempAlloc);
        master->GetGroupInGUIDListRecursive(guids, out);
        EXPECT_EQ(c.found, Names(out)) << c.ids.size();
    }

    // A child that resolves to nothing is skipped.
    master->m_Children.push_back(PPtr<AudioMixerGroup>());
    dynamic_array<PPtr<AudioMixerGroup>> out(kMemTempAlloc);
    master->GetGroupInGUIDListRecursive({OrvelGUID(4, 0, 0, 0)}, out);
    EXPECT_EQ(std::vector<std::string>{"Effects"}, Names(out));
}

TEST_F(MixerAssetTest, MadeFromCodeGetsAFreshGUIDLoadedKeepsItsOwn)
{
    AudioMixerSnapshot* made = static_cast<AudioMixerSnapshot*>(Produce(AudioMixerSnapshot::GetClassIDStatic()));
    m_Made.push_back(made);
    made->m_SnapshotID = OrvelGUID(7, 7, 7, 7);
    // This mode replaces even a GUID that is already set, and the new one must also differ from a
    // default-constructed GUID.
    made->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_FALSE(made->m_SnapshotID == OrvelGUID(7, 7, 7, 7));
    EXPECT_FALSE(made->m_SnapshotID == OrvelGUID());

    AudioMixerSnapshot* loaded = static_cast<AudioMixerSnapshot*>(Produce(AudioMixerSnapshot::GetClassIDStatic()));
    m_Made.push_back(loaded);
    loaded->m_SnapshotID = OrvelGUID(7, 7, 7, 7);
    // The default mode has to leave the GUID alone, or an ID read from storage would be lost as
    // soon as the object awakes.
    loaded->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(loaded->m_SnapshotID == OrvelGUID(7, 7, 7, 7));

    AudioMixerGroup* group = Group("Made", 5);
    group->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_FALSE(group->m_GroupID == OrvelGUID(5, 0, 0, 0));
    AudioMixerGroup* kept = Group("Kept", 5);
    kept->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(kept->m_GroupID == OrvelGUID(5, 0, 0, 0));
}

TEST_F(MixerAssetTest, StoredFieldsInOrder)
{
    // The four bytes of this id all differ, so a byte-order mistake on writing or reading would
    // change the value compared below.
    AudioMixerGroup* group = Group("Music", 0x01020304);
    AudioMixerGroup* child = Group("Drums", 2);
    group->m_Children.push_back(PPtr<AudioMixerGroup>(child));
    // The comparison is ordered, so moving a field fails as surely as dropping one. The extra
    // parentheses stop the macro from splitting its arguments at the commas in the braces.
    EXPECT_EQ((std::vector<std::string>{"m_Name", "m_AudioMixer", "m_GroupID", "m_Children"}), Fields(*group));
    AudioMixerSnapshot* snapshot = static_cast<AudioMixerSnapshot*>(Produce(AudioMixerSnapshot::GetClassIDStatic()));
    m_Made.push_back(snapshot);
    EXPECT_EQ((std::vector<std::string>{"m_Name", "m_AudioMixer", "m_SnapshotID"}), Fields(*snapshot));

    dynamic_array<uint8_t> bytes = WriteStreamed(*group);
    // The copy starts with another name and GUID and no children, so the values checked below can
    // only come from the stream.
    AudioMixerGroup* copy = Group("", 0);
    // The reader has to consume exactly as many bytes as the writer produced.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *copy));
    EXPECT_STREQ("Music", copy->GetName());
    EXPECT_TRUE(copy->m_GroupID == OrvelGUID(0x01020304, 0, 0, 0));
    ASSERT_EQ(1u, copy->m_Children.size());
    // The child comes back as the same object, not a duplicate, so the stream carries a reference
    // to it.
    EXPECT_EQ(child, static_cast<AudioMixerGroup*>(copy->m_Children[0]));
}
}
