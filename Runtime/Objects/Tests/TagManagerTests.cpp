/*
 * Checks the tag manager's three tables (tags, layers and sorting layers), both directly after
 * Reset and after reading stored data. Most tests describe the data in a small struct, turn it
 * into bytes, read them into a manager that Reset has filled, and then query it by name, number or
 * ID. Others write the manager back and compare the bytes, or read older and partial layouts
 * through a type tree. Log messages are part of the expected behaviour, so a recorder must be
 * alive before the call that is expected to report something.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"

namespace
{
// What the tag and layer lookups return for a name they don't know; 0 can't serve, as it is the
// valid number of "Untagged" and "Default".
const unsigned int kUnknown = 0xFFFFFFFF;

/// The stored form of a tag manager, built from its parts in either byte order.
struct TagManagerData
{
    std::vector<std::string> tags;
    // There is one string for each of the 32 layers, and an empty string marks an unnamed one.
    std::vector<std::string> layers = std::vector<std::string>(32);
    // The default layer is included because a read adds it when it is missing, and the written
    // bytes would then differ from these.
    std::vector<std::pair<std::string, unsigned int> > sortingLayers = {{"Default", 0}};

    // Each list is a count followed by its entries. Every string is aligned before the next value,
    // so a sorting layer is its name, the padding and then its ID.
    std::vector<uint8_t> Bytes(bool bigEndian = false) const
    {
        ByteStreamBuilder bytes(bigEndian);
        bytes.Int((int32_t)tags.size());
        for (const std::string& tag : tags)
            bytes.String(tag).Align();
        bytes.Int((int32_t)layers.size());
        for (const std::string& layer : layers)
            bytes.String(layer).Align();
        bytes.Int((int32_t)sortingLayers.size());
        for (const auto& entry : sortingLayers)
            bytes.String(entry.first).Align().UInt(entry.second);
        return bytes.GetBytes();
    }
};

// Helpers that produce managers and copy their tables into standard containers, which the tests
// can compare as a whole.
class TagManagerTest : public GameObjectTest
{
protected:
    /// A tag manager put in place by Reset.
    TagManager& NewTagManager()
    {
        TagManager* manager = NewObject<TagManager>(ClassTraits_TagManager::kClassID);
        manager->Reset();
        return *manager;
    }

    /// A tag manager made by Reset and then read from data.
    TagManager& ReadTagManager(const TagManagerData& data, bool bigEndian = false)
    {
        // The read starts from a manager that already holds the built-in tables, so the tests also
        // show what a read keeps or replaces.
        TagManager& manager = NewTagManager();
        const std::vector<uint8_t> bytes = data.Bytes(bigEndian);
        const size_t consumed = bigEndian ? ReadObject<true>(bytes, manager) : ReadObject(bytes, manager);
        // Consuming exactly all bytes shows that the reader's layout agrees with the struct's; a
        // missed field or alignment would leave a difference.
        EXPECT_EQ(bytes.size(), consumed);
        return manager;
    }

    static std::vector<std::string> Layers(const TagManager& manager)
    {
        std::vector<std::string> names;
        // The loop stops at 31, because asking for layer 32 logs an error.
        for (unsigned int i = 0; i < 32; ++i)
            names.push_back(manager.LayerToString(i));
        return names;
    }

    static std::vector<std::pair<std::string, unsigned int> > SortingLayers(const TagManager& manager)
    {
        std::vector<std::pair<std::string, unsigned int> > entries;
        for (const SortingLayerEntry& entry : manager.GetSortingLayers())
            entries.push_back(std::make_pair(std::string(entry.name.c_str()), entry.uniqueID));
        return entries;
    }
};

TEST_F(TagManagerTest, ResetPutsTheBuiltInTagsLayersAndSortingLayerInPlace)
{
    // NewTagManager would already call Reset, and this test has to see the empty state before it.
    TagManager& manager = *NewObject<TagManager>(ClassTraits_TagManager::kClassID);
    // Produced empty.
    EXPECT_TRUE(manager.GetTags().empty());
    EXPECT_EQ(0, manager.GetSortingLayerCount());
    manager.Reset();

    // Value 4 is a gap among the built-in tags, so the numbers can't be derived by counting the
    // names.
    const std::map<unsigned int, std::string> tags = {{0, "Untagged"},   {1, "Respawn"}, {2, "Finish"},
                                                      {3, "EditorOnly"}, {5, "MainCamera"}, {6, "Player"},
                                                      {7, "GameController"}};
    EXPECT_EQ(tags, manager.GetTags());
    // The reverse table has to agree with the forward one for each built-in tag.
    for (const auto& tag : tags)
        EXPECT_EQ(tag.first, manager.StringToTag(tag.second));

    // Slots not set below stay empty, including the built-in slots 3, 6 and 7.
    std::vector<std::string> layers(32);
    layers[0] = "Default";
    layers[1] = "TransparentFX";
    layers[2] = "Ignore Raycast";
    layers[4] = "Water";
    layers[5] = "UI";
    EXPECT_EQ(layers, Layers(manager));
    EXPECT_EQ(2u, manager.StringToLayer("Ignore Raycast"));
    EXPECT_EQ(5u, manager.StringToLayer("UI"));

    EXPECT_EQ((std::vector<std::pair<std::string, unsigned int> >{{"Default", 0}}), SortingLayers(manager));
    EXPECT_EQ(0, manager.GetDefaultSortingLayerIndex());
}

TEST_F(TagManagerTest, UnknownNamesAndNumbersGiveTheDefaults)
{
    TagManager& manager = NewTagManager();
    // Recording starts after the manager exists, so only messages from the lookups are counted.
    LogRecorder log;
    EXPECT_EQ(kUnknown, manager.StringToTag("NoSuchTag"));
    // 4 is the gap in the built-in numbers, and 20000 is the first project tag, of which this
    // manager has none.
    EXPECT_EQ("", manager.TagToString(4));
    EXPECT_EQ("", manager.TagToString(20000));
    EXPECT_EQ(kUnknown, manager.StringToLayer("NoSuchLayer"));
    EXPECT_TRUE(log.entries().empty());

    // 32 is the first index past the end. This lookup reports an error as well as returning an
    // empty name, while the unknown names above stay silent.
    EXPECT_EQ("", manager.LayerToString(32));
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Layer index out of bounds", log.entries()[0].text);
    EXPECT_EQ(1, log.entries()[0].mode);

    // With a single sorting layer the only valid index is 0, so -1 and 1 test both sides of the
    // range.
    EXPECT_EQ("", manager.GetSortingLayerName(-1));
    EXPECT_EQ("", manager.GetSortingLayerName(1));
    EXPECT_EQ("<unknown layer>", manager.GetSortingLayerNameFromUniqueID(7));
    // The fallback 0 is also the default layer's ID. A caller that must tell the two apart for an
    // ID can use IsSortingLayerUniqueIDValid, checked below.
    EXPECT_EQ(0, manager.GetSortingLayerUniqueIDFromName(""));
    EXPECT_EQ(0, manager.GetSortingLayerUniqueIDFromName("Nowhere"));
    EXPECT_EQ(0, manager.GetSortingLayerValueFromUniqueID(7));
    EXPECT_EQ(0, manager.GetSortingLayerValueFromName("Nowhere"));
    EXPECT_FALSE(manager.IsSortingLayerUniqueIDValid(7));
    EXPECT_TRUE(manager.IsSortingLayerUniqueIDValid(0));
}

TEST_F(TagManagerTest, ProjectTagsCountFrom20000SkippingEmptyNames)
{
    TagManagerData data;
    // The empty name uses up no number: "A" gets 20000, the gap is skipped, and "B" gets 20001
    // instead of 20002.
    data.tags = {"A", "", "B"};
    TagManager& manager = ReadTagManager(data);
    EXPECT_EQ(20000u, manager.StringToTag("A"));
    EXPECT_EQ(20001u, manager.StringToTag("B"));
    EXPECT_EQ("B", manager.TagToString(20001));
    EXPECT_EQ("", manager.TagToString(20002));
}

TEST_F(TagManagerTest, AProjectTagNamedLikeABuiltInOneKeepsTheBuiltInValue)
{
    TagManagerData data;
    data.tags = {"Player"};
    // The clash is reported during the read, so the recorder has to exist first. Reset also runs
    // under it and adds no entry, as the count of one shows.
    LogRecorder log;
    TagManager& manager = ReadTagManager(data);
    EXPECT_EQ(6u, manager.StringToTag("Player"));
    // The two directions differ after a clash: the name still leads to 6, yet the project value
    // 20000 also gives the name "Player".
    EXPECT_EQ("Player", manager.TagToString(20000));

    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Default GameObject Tag: Player already registered", log.entries()[0].text);
    EXPECT_EQ(4, log.entries()[0].mode);
    EXPECT_EQ(manager.GetInstanceID(), log.entries()[0].instanceID);
}

TEST_F(TagManagerTest, ATakenTagValueKeepsItsNameAndIsReported)
{
    TagManager& manager = NewTagManager();
    LogRecorder log;
    // Here the value is taken and the name is new. The value keeps its first name, "MainCamera",
    // while the new name is still added and leads to the same value 5.
    manager.RegisterTag(5, "Other");
    EXPECT_EQ("MainCamera", manager.TagToString(5));
    EXPECT_EQ(5u, manager.StringToTag("Other"));
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Default GameObject Tag for name: Other already registered", log.entries()[0].text);
    EXPECT_EQ(4, log.entries()[0].mode);
    EXPECT_EQ(manager.GetInstanceID(), log.entries()[0].instanceID);
}

TEST_F(TagManagerTest, OnlyUserLayersComeFromTheData)
{
    TagManagerData data;
    // Slots below 8 belong to the built-in layers, so the stored names for 3 and 0 are ignored. 8
    // and 31 are the first and the last slot whose names are taken from the data.
    data.layers[3] = "Renamed";
    data.layers[0] = "NotDefault";
    data.layers[8] = "Enemies";
    data.layers[31] = "Last";
    TagManager& manager = ReadTagManager(data);
    EXPECT_EQ("", manager.LayerToString(3));
    EXPECT_EQ("Default", manager.LayerToString(0));
    EXPECT_EQ(kUnknown, manager.StringToLayer("Renamed"));
    EXPECT_EQ("Enemies", manager.LayerToString(8));
    EXPECT_EQ(8u, manager.StringToLayer("Enemies"));
    EXPECT_EQ(31u, manager.StringToLayer("Last"));
}

TEST_F(TagManagerTest, TwoUserLayersWithOneNameBothKeepItAndTheLowerIndexWins)
{
    TagManagerData data;
    data.layers[9] = "Twice";
    data.layers[12] = "Twice";
    LogRecorder log;
    TagManager& manager = ReadTagManager(data);
    // Both slots keep their name, but the name can lead to one index only, and 12 does not replace
    // 9.
    EXPECT_EQ(9u, manager.StringToLayer("Twice"));
    EXPECT_EQ("Twice", manager.LayerToString(9));
    EXPECT_EQ("Twice", manager.LayerToString(12));
    std::vector<std::string> texts = log.texts();
    // Counting this one text shows that the clash is reported once, for the second slot, whatever
    // else the log may hold.
    EXPECT_EQ(1, (int)std::count(texts.begin(), texts.end(), "Default GameObject BitMask: Twice already registered"));
}

TEST_F(TagManagerTest, SortingValuesCountFromTheDefaultLayer)
{
    TagManagerData data;
    // A layer's value is its index minus the default layer's index, which is 1 here: "Back" gives
    // 0 - 1 = -1, "Default" 0 and "Front" 2 - 1 = 1. The IDs 5 and 9 play no part in the order.
    data.sortingLayers = {{"Back", 5}, {"Default", 0}, {"Front", 9}};
    TagManager& manager = ReadTagManager(data);
    EXPECT_EQ(1, manager.GetDefaultSortingLayerIndex());
    EXPECT_EQ(3, manager.GetSortingLayerCount());

    const struct
    {
        const char* name;
        int uniqueID;
        int value;
    } layers[] = {{"Back", 5, -1}, {"Default", 0, 0}, {"Front", 9, 1}};
    for (const auto& layer : layers)
    {
        SCOPED_TRACE(layer.name);
        EXPECT_EQ(layer.value, manager.GetSortingLayerValueFromUniqueID(layer.uniqueID));
        EXPECT_EQ(layer.value, manager.GetSortingLayerValueFromName(layer.name));
        EXPECT_EQ(layer.uniqueID, manager.GetSortingLayerUniqueIDFromValue(layer.value));
        EXPECT_EQ(layer.uniqueID, manager.GetSortingLayerUniqueIDFromName(layer.name));
        EXPECT_EQ(layer.name, manager.GetSortingLayerNameFromUniqueID(layer.uniqueID));
        // Going back from a value to an index adds the default layer's index, 1 in this data.
        EXPECT_EQ(layer.value + 1, manager.GetSortingLayerIndexFromValue(layer.value));
        EXPECT_TRUE(manager.IsSortingLayerUniqueIDValid(layer.uniqueID));
    }
    // Out of range.
    EXPECT_EQ(0, manager.GetSortingLayerUniqueIDFromValue(2));
    // Valid values run from -1 to 1 here, so 2 and -2 lie just outside on either side and give the
    // default layer's ID.
    EXPECT_EQ(0, manager.GetSortingLayerUniqueIDFromValue(-2));
    // The fallback is index 0, which in this data is "Back"; the default layer sits at index 1.
    EXPECT_EQ(0, manager.GetSortingLayerIndexFromValue(5));
}

TEST_F(TagManagerTest, UniqueID0IsAlwaysNamedDefault)
{
    TagManagerData data;
    // The entry with ID 0 is the default layer even when stored under another name. Looking it up
    // by ID gives the fixed name, by index the stored one.
    data.sortingLayers = {{"Ground", 0}, {"Sky", 4}};
    TagManager& manager = ReadTagManager(data);
    EXPECT_EQ("Default", manager.GetSortingLayerNameFromUniqueID(0));
    EXPECT_EQ("Ground", manager.GetSortingLayerName(0));
    EXPECT_EQ(0, manager.GetSortingLayerUniqueIDFromName("Ground"));
}

TEST_F(TagManagerTest, DataWithoutTheDefaultSortingLayerGetsItInFront)
{
    TagManagerData data;
    data.sortingLayers = {{"Near", 3}, {"Far", 4}};
    TagManager& manager = ReadTagManager(data);
    // The inserted entry moves the stored ones up by one. With the default layer at index 0,
    // values equal indexes, so "Near" has 1 and "Far" has 2.
    EXPECT_EQ((std::vector<std::pair<std::string, unsigned int> >{{"Default", 0}, {"Near", 3}, {"Far", 4}}),
              SortingLayers(manager));
    EXPECT_EQ(0, manager.GetDefaultSortingLayerIndex());
    EXPECT_EQ(1, manager.GetSortingLayerValueFromUniqueID(3));
    EXPECT_EQ(2, manager.GetSortingLayerValueFromUniqueID(4));
}

TEST_F(TagManagerTest, OnlyTags20000To30000AreWrittenBack)
{
    TagManager& manager = NewTagManager();
    // The tags are registered out of order on purpose, since they have to be written by ascending
    // value. Both ends of the range, 20000 and 30000, belong to it.
    manager.RegisterTag(30001, "TooHigh");
    manager.RegisterTag(30000, "Edge");
    manager.RegisterTag(20000, "First");
    manager.RegisterTag(19999, "TooLow");

    TagManagerData expected;
    // Only the names are stored, not the values: after reading this data back, "Edge" would be
    // 20001 instead of 30000.
    expected.tags = {"First", "Edge"};
    // The built-in layer names are written along with the user ones, so the expected list is taken
    // from the manager.
    expected.layers = Layers(manager);
    EXPECT_EQ(expected.Bytes(), WriteObject(manager));
}

TEST_F(TagManagerTest, AReadManagerWritesAndReadsBackEqual)
{
    TagManagerData data;
    // The empty tag must vanish on the first read, which makes the written bytes differ from the
    // ones read.
    data.tags = {"Enemy", "", "Pickup"};
    data.layers[8] = "Ground";
    data.layers[20] = "Water Surface";
    data.sortingLayers = {{"Background", 11}, {"Default", 0}, {"Overlay", 12}};

    // Only the input changes its byte order. WriteObject doesn't swap, so both passes have to give
    // the same output.
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        TagManager& source = ReadTagManager(data, bigEndian);
        // The project's tags are renumbered without gaps; built-in layers come from the tables.
        TagManagerData normalised = data;
        normalised.tags = {"Enemy", "Pickup"};
        // The data leaves slots 0 to 7 empty, whereas the manager writes its built-in names there.
        normalised.layers = Layers(source);
        const std::vector<uint8_t> bytes = WriteObject(source);
        EXPECT_EQ(normalised.Bytes(), bytes);

        // The second read starts from bytes the manager wrote itself, so every table has to come
        // back unchanged.
        TagManager& copy = NewTagManager();
        EXPECT_EQ(bytes.size(), ReadObject(bytes, copy));
        EXPECT_EQ(source.GetTags(), copy.GetTags());
        EXPECT_EQ(Layers(source), Layers(copy));
        EXPECT_EQ(SortingLayers(source), SortingLayers(copy));
        EXPECT_EQ(source.GetDefaultSortingLayerIndex(), copy.GetDefaultSortingLayerIndex());
    }
}

TEST_F(TagManagerTest, TheStoredLayoutIsVersion2)
{
    TagManager& manager = NewTagManager();
    // Starts at 0 so that the final check can only pass if DescribeObject has stored the root's
    // version.
    int version = 0;
    // The text lists the nodes depth first, with one tab per level, so a change to a field's name,
    // order, type or flags fails here. The nodes of tags and layers carry an extra 0x800 that
    // those of m_SortingLayers lack: 34816 = 32768 + 2048.
    EXPECT_EQ("Base Type:TagManager ByteSize:-1 MetaFlag:32768 (node index: 0)\n"
              "\ttags Type:vector ByteSize:-1 MetaFlag:34816 (node index: 1)\n"
              "\t\tArray Type:Array ByteSize:-1 MetaFlag:34816 IsArray (node index: 2)\n"
              "\t\t\tsize Type:int ByteSize:4 MetaFlag:2048 (node index: 3)\n"
              "\t\t\tdata Type:string ByteSize:-1 MetaFlag:34816 (node index: 4)\n"
              "\t\t\t\tArray Type:Array ByteSize:-1 MetaFlag:18433 IsArray (node index: 5)\n"
              "\t\t\t\t\tsize Type:int ByteSize:4 MetaFlag:2049 (node index: 6)\n"
              "\t\t\t\t\tdata Type:char ByteSize:1 MetaFlag:2049 (node index: 7)\n"
              "\tlayers Type:vector ByteSize:-1 MetaFlag:34816 (node index: 8)\n"
              "\t\tArray Type:Array ByteSize:-1 MetaFlag:34816 IsArray (node index: 9)\n"
              "\t\t\tsize Type:int ByteSize:4 MetaFlag:2048 (node index: 10)\n"
              "\t\t\tdata Type:string ByteSize:-1 MetaFlag:34816 (node index: 11)\n"
              "\t\t\t\tArray Type:Array ByteSize:-1 MetaFlag:18433 IsArray (node index: 12)\n"
              "\t\t\t\t\tsize Type:int ByteSize:4 MetaFlag:2049 (node index: 13)\n"
              "\t\t\t\t\tdata Type:char ByteSize:1 MetaFlag:2049 (node index: 14)\n"
              "\tm_SortingLayers Type:vector ByteSize:-1 MetaFlag:32768 (node index: 15)\n"
              "\t\tArray Type:Array ByteSize:-1 MetaFlag:32768 IsArray (node index: 16)\n"
              "\t\t\tsize Type:int ByteSize:4 MetaFlag:0 (node index: 17)\n"
              "\t\t\tdata Type:SortingLayerEntry ByteSize:-1 MetaFlag:32768 (node index: 18)\n"
              "\t\t\t\tname Type:string ByteSize:-1 MetaFlag:32768 (node index: 19)\n"
              "\t\t\t\t\tArray Type:Array ByteSize:-1 MetaFlag:16385 IsArray (node index: 20)\n"
              "\t\t\t\t\t\tsize Type:int ByteSize:4 MetaFlag:1 (node index: 21)\n"
              "\t\t\t\t\t\tdata Type:char ByteSize:1 MetaFlag:1 (node index: 22)\n"
              "\t\t\t\tuniqueID Type:unsigned int ByteSize:4 MetaFlag:16384 (node index: 23)\n",
              DescribeObject(manager, &version));
    EXPECT_EQ(2, version);
}
/// The stored layout of version 1: a field per layer instead of "layers".
struct TagManagerVersion1
{
    std::vector<std::string> tags;
    // One string for each layer number, stored as 32 separate fields instead of an array.
    std::string layerNames[32];
    std::vector<SortingLayerEntry> sortingLayers = {SortingLayerEntry("Default", 0)};

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(tags, "tags", (TransferMetaFlags)0x800);
        for (int i = 0; i < 32; ++i)
        {
            // A stored field is found by its name, so the names must match exactly. The number is
            // the layer's index and doesn't restart for the user layers: index 7 is "Builtin Layer
            // 7" and index 8 is "User Layer 8".
            const std::string name = i < 8 ? "Builtin Layer " + std::to_string(i) : "User Layer " + std::to_string(i);
            transfer.Transfer(layerNames[i], name.c_str());
        }
        transfer.Transfer(sortingLayers, "m_SortingLayers");
    }
};

TEST_F(TagManagerTest, Version1DataHasAFieldPerLayer)
{
    TagManagerVersion1 stored;
    stored.tags = {"Boss"};
    // A built-in slot is filled to show that the old layout can't rename one either.
    stored.layerNames[2] = "Renamed";
    stored.layerNames[8] = "Ground";
    stored.layerNames[31] = "Sky";
    // "Far" stands before the default layer, so its value is 0 - 1 = -1.
    stored.sortingLayers = {SortingLayerEntry("Far", 6), SortingLayerEntry("Default", 0)};
    // The tree carries the version number and the field names that the read below uses to
    // interpret the bytes.
    const TypeTree tree = GenerateStoredTypeTree(stored, "TagManager", 1);

    TagManager& manager = NewTagManager();
    ReadObjectSafe(tree, WriteStruct(stored), manager);
    EXPECT_EQ(20000u, manager.StringToTag("Boss"));
    EXPECT_EQ("Ignore Raycast", manager.LayerToString(2));
    EXPECT_EQ("Ground", manager.LayerToString(8));
    EXPECT_EQ(31u, manager.StringToLayer("Sky"));
    EXPECT_EQ(-1, manager.GetSortingLayerValueFromUniqueID(6));

    // The same data byte-swapped.
    TagManager& swapped = NewTagManager();
    // The tree describes fields, not byte order, so it serves both reads. The flag has to go with
    // the swapped bytes from WriteStruct<true>.
    ReadObjectSafe(tree, WriteStruct<true>(stored), swapped, kSwapByteOrder);
    EXPECT_EQ(manager.GetTags(), swapped.GetTags());
    EXPECT_EQ(Layers(manager), Layers(swapped));
    EXPECT_EQ(SortingLayers(manager), SortingLayers(swapped));
}

/// Version 2 data with only the layers stored.
struct LayersOnly
{
    // All 32 entries are present, so slot 10 keeps its position in the list.
    std::vector<std::string> layers = std::vector<std::string>(32);
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(layers, "layers", (TransferMetaFlags)0x800);
    }
};

TEST_F(TagManagerTest, FieldsMissingFromTheDataLeaveTheDefaults)
{
    LayersOnly stored;
    stored.layers[10] = "Water Surface";
    TagManager& manager = NewTagManager();
    // This tag is registered before the read to show that the read drops earlier project tags even
    // when the data has no tags field.
    manager.RegisterTag(20000, "Forgotten");
    // Version 2 goes with the single layers array; the tags and sorting layers are simply absent
    // from the tree.
    ReadObjectSafe(GenerateStoredTypeTree(stored, "TagManager", 2), WriteStruct(stored), manager);
    EXPECT_EQ("Water Surface", manager.LayerToString(10));
    // The read starts from the built-in tables; with no stored tags there are no others.
    EXPECT_EQ("", manager.TagToString(20000));
    // The built-in tags are in place after the read, although the data has none.
    EXPECT_EQ(6u, manager.StringToTag("Player"));
    EXPECT_EQ((std::vector<std::pair<std::string, unsigned int> >{{"Default", 0}}), SortingLayers(manager));
}
}
