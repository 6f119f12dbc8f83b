/*
 * Checks the in-memory side of serialization: objects written to byte arrays and read back, one
 * object copied onto another, layouts turned into type trees, zero-terminated strings, and the set
 * of objects reachable through references. Objects are made by New in the fixture and handed to
 * Track, and references between them are built from instance IDs with Ref. Where messages matter,
 * a LogCapture is created before the calls under test and its counts are compared afterwards.
 * LinkedTestObject also records its callbacks in calls, so tests can check which ones ran and in
 * what order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/CollectPPtrs.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/Tests/SerializeTestObjects.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
const char* const kMemoryOutOfBounds = "[Position out of bounds!]";
const char* const kReadError = "Error while reading serialized data.";
const char* const kTypesDiffer = "Source and Destination Types do not match";

/// 64 ints: exactly one memory block of 256 bytes.
class FixedIntsObject : public SerializeTestObjectBase<FixedIntsObject>
{
public:
    FixedIntsObject() : SerializeTestObjectBase<FixedIntsObject>(306) {}
    static const char* GetTypeString() { return "FixedIntsObject"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The elements go out one by one with no length in front, so the data is 64 * 4 = 256
        // bytes and nothing more.
        for (int& value : values)
            transfer.Transfer(value, "value");
    }
    int values[64] = {};
};

/// An int, a bool, alignment, an int: 12 bytes with the padding.
class PaddedObject : public SerializeTestObjectBase<PaddedObject>
{
public:
    PaddedObject() : SerializeTestObjectBase<PaddedObject>(307) {}
    static const char* GetTypeString() { return "PaddedObject"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(flag, "flag");
        // The int and the bool end at byte 5. Aligning moves the position to 8, so last takes
        // bytes 8 to 11.
        transfer.Align();
        transfer.Transfer(last, "last");
    }
    int first = 0;
    bool flag = false;
    int last = 0;
};

// Needs only an ID, not an object, so a test can also refer to something that is not in memory,
// such as 52 or 54 further down.
PPtr<Object> Ref(int instanceID)
{
    PPtr<Object> reference;
    reference.SetInstanceID(instanceID);
    return reference;
}

class InMemorySerialization : public ObjectModelTest
{
protected:
    template<class T, class... Args>
    T* New(Args... args)
    {
        return Track(NewSerializeTestObject<T>(args...));
    }
};

TEST_F(InMemorySerialization, AnObjectFillingOneBlockWritesExactlyThatBlock)
{
    FixedIntsObject* source = New<FixedIntsObject>();
    // Runs from -7 to 182 with no value repeated, so a shifted or swapped element shows up in the
    // comparison.
    for (int i = 0; i < 64; ++i)
        source->values[i] = i * 3 - 7;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.resize_initialized(1000, 0xEE); // replaced, not appended to

    LogCapture log;
    WriteObjectToVector(*source, &data);
    ASSERT_EQ(256u, data.size());
    // The array keeps the memory label it was constructed with, even though its contents are
    // replaced.
    EXPECT_EQ(kMemTempAlloc, data.get_memory_label());

    FixedIntsObject* destination = New<FixedIntsObject>();
    ReadObjectFromVector(destination, data);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(i * 3 - 7, destination->values[i]);
    EXPECT_EQ(0, log.Count(""));
}

TEST_F(InMemorySerialization, AnArrayCutInsideThePaddingReadsTheRestAsZero)
{
    PaddedObject* source = New<PaddedObject>();
    source->first = 11;
    source->flag = true;
    source->last = 22;
    dynamic_array<uint8_t> data;
    WriteObjectToVector(*source, &data);
    ASSERT_EQ(12u, data.size());
    // The data now ends at byte 5, before the three padding bytes, while last would be read from
    // byte 8.
    data.resize_uninitialized(5); // the int and the bool

    PaddedObject* destination = New<PaddedObject>();
    // A value other than zero, so that the final check tells a field set to zero from one left
    // alone.
    destination->last = 99;
    LogCapture log;
    ReadObjectFromVector(destination, data);
    // One bounds check fails on two counts: past the stream and past the readable range.
    EXPECT_EQ(2, log.Count(kMemoryOutOfBounds));
    EXPECT_EQ(1, log.Count(kReadError));
    EXPECT_TRUE(log.AllModesAre(1));
    EXPECT_EQ(11, destination->first);
    EXPECT_TRUE(destination->flag);
    EXPECT_EQ(0, destination->last);
}

TEST_F(InMemorySerialization, CompletingAReadChecksConsistencyThenAwakes)
{
    // No data is read here. Only the steps that follow a read run, and comparing the whole vector
    // fixes their order as well as their number.
    PaddedObject* object = New<PaddedObject>();
    CompletedReadObjectFromVector(*object);
    EXPECT_EQ((std::vector<std::string>{"CheckConsistency", "AwakeFromLoad0"}), object->calls);
}

TEST_F(InMemorySerialization, CopySerializedCopiesDataAndKeepsTheDestinationsLinks)
{
    LinkedTestObject* kept = New<LinkedTestObject>();
    LinkedTestObject* other = New<LinkedTestObject>();
    LinkedTestObject* target = New<LinkedTestObject>();
    LinkedTestObject* source = New<LinkedTestObject>();
    source->number = 7;
    source->text = "copied";
    source->link = Ref(other->GetInstanceID());
    source->strong = Ref(target->GetInstanceID());
    LinkedTestObject* destination = New<LinkedTestObject>();
    // The destination's link differs from the source's, so a link copied by mistake would show the
    // ID of other instead of kept.
    destination->link = Ref(kept->GetInstanceID());

    LogCapture log;
    CopySerialized(*source, *destination);
    EXPECT_EQ(0, log.Count(""));
    EXPECT_EQ(7, destination->number);
    EXPECT_EQ("copied", destination->text);
    EXPECT_EQ(target->GetInstanceID(), destination->strong.GetInstanceID());
    EXPECT_EQ(kept->GetInstanceID(), destination->link.GetInstanceID());
    // Only the destination is awakened, and no consistency check is recorded, unlike after
    // CompletedReadObjectFromVector.
    EXPECT_EQ((std::vector<std::string>{"AwakeFromLoad4"}), destination->calls);
    EXPECT_TRUE(source->calls.empty());
}

TEST_F(InMemorySerialization, CopySerializedRefusesObjectsOfOtherClassesOrLayouts)
{
    struct Case
    {
        // The source is class 305 in each row. Layouts count only when the objects ask for a type
        // tree of their own: the second row is refused for the extra field, while the last has the
        // same mismatch and is still copied.
        const char* name;
        int destinationClass;
        bool perObject, sourceExtra, destinationExtra, copies;
    } cases[] = {
        {"other class", 308, false, false, false, false},
        {"per-object layouts differ", 305, true, true, false, false},
        {"per-object layouts agree", 305, true, true, true, true},
        {"class layouts are never compared", 305, false, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LinkedTestObject* source = New<LinkedTestObject>(305);
        source->needsPerObjectTypeTree = c.perObject;
        source->extraField = c.sourceExtra;
        source->number = 5;
        LinkedTestObject* destination = New<LinkedTestObject>(c.destinationClass);
        destination->needsPerObjectTypeTree = c.perObject;
        destination->extraField = c.destinationExtra;

        LogCapture log;
        CopySerialized(*source, *destination);
        // A refused copy logs one message and leaves the destination as it was: number stays 0 and
        // no callback is recorded.
        EXPECT_EQ(c.copies ? 0 : 1, log.Count(kTypesDiffer));
        EXPECT_EQ(c.copies ? 5 : 0, destination->number);
        EXPECT_EQ(c.copies, !destination->calls.empty());
    }
}

TEST_F(InMemorySerialization, GenerateTypeTreeReplacesTheTreeWithTheObjectsLayout)
{
    LinkedTestObject* object = New<LinkedTestObject>();
    TypeTree tree;
    // Two stray children that must be gone after generation; otherwise they would appear in the
    // field list below.
    tree.AddChild(tree.Root());
    tree.AddChild(tree.Root());

    GenerateTypeTree(*object, &tree, kSkipObjectLinks);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Base", root.Name());
    EXPECT_STREQ("LinkedTestObject", root.Type());
    std::vector<std::string> fields;
    for (TypeTreeIterator child = root.Children(); !child.IsNull(); child = child.Next())
        fields.push_back(child.Name());
    EXPECT_EQ((std::vector<std::string>{"number", "text", "strong", "weak"}), fields);
    // The third child, after number and text. It is strong because link was skipped.
    const TypeTreeIterator strong = root.Children().Next().Next();
    EXPECT_NE(0u, strong.GetNode().m_MetaFlag & kStrongReferenceFlag);

    // Without the flag, link comes back in its place between text and strong. The root is fetched
    // again because the tree has been rebuilt.
    GenerateTypeTree(*object, &tree);
    fields.clear();
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        fields.push_back(child.Name());
    EXPECT_EQ((std::vector<std::string>{"number", "text", "link", "strong", "weak"}), fields);
}

TEST(InMemoryStrings, StringsAreWrittenWithTheirZeroAndReadUpToIt)
{
    dynamic_array<uint8_t> data;
    // Each call appends, unlike WriteObjectToVector. The sizes are 4 + 1 + 3 = 8 bytes, the empty
    // string being a lone zero.
    WriteString(OrvelStr("abc"), data);
    WriteString(OrvelStr(""), data);
    WriteString(OrvelStr("de"), data);
    EXPECT_EQ(8u, data.size());

    // Taken after the last write, since appending may move the array's storage. Each successful
    // read leaves the cursor just past the zero byte.
    const uint8_t* cursor = data.data();
    const uint8_t* end = data.data() + data.size();
    OrvelStr text;
    ASSERT_TRUE(ReadString(text, cursor, end));
    EXPECT_EQ("abc", text);
    ASSERT_TRUE(ReadString(text, cursor, end));
    EXPECT_EQ("", text);
    ASSERT_TRUE(ReadString(text, cursor, end));
    EXPECT_EQ("de", text);
    EXPECT_EQ(end, cursor);
    EXPECT_FALSE(ReadString(text, cursor, end));

    // No zero byte before the end: false, nothing taken.
    const uint8_t unterminated[] = {'a', 'b', 'c'};
    cursor = unterminated;
    text = "kept";
    EXPECT_FALSE(ReadString(text, cursor, unterminated + 3));
    EXPECT_EQ(unterminated, cursor);
    EXPECT_EQ("kept", text);
}

// Adds nothing to the fixture; it gives the tests below a suite name of their own while keeping
// New.
class CollectPPtrsTest : public InMemorySerialization
{
};

TEST_F(CollectPPtrsTest, OnlyStrongReferencesAreFollowed)
{
    LinkedTestObject* a = New<LinkedTestObject>();
    LinkedTestObject* b = New<LinkedTestObject>();
    LinkedTestObject* c = New<LinkedTestObject>();
    LinkedTestObject* d = New<LinkedTestObject>();
    LinkedTestObject* e = New<LinkedTestObject>();
    a->strong = Ref(b->GetInstanceID());
    a->weak = Ref(c->GetInstanceID());
    a->link = Ref(e->GetInstanceID()); // a plain reference as well
    b->strong = Ref(d->GetInstanceID());
    // The strong path runs a, b, d and back to a, so the walk has to stop at an object it has
    // already collected. c is only weakly referenced and e is reached only through link or c, so
    // neither is expected.
    d->strong = Ref(a->GetInstanceID()); // a cycle
    c->strong = Ref(e->GetInstanceID());

    std::set<int> ids;
    CollectPPtrs(*a, &ids);
    EXPECT_EQ((std::set<int>{a->GetInstanceID(), b->GetInstanceID(), d->GetInstanceID()}), ids);

    std::vector<Object*> objects;
    CollectPPtrs(*a, objects);
    // Ascending instance IDs: run-time IDs count down, so the last made comes first.
    EXPECT_EQ((std::vector<Object*>{d, b, a}), objects);
}

TEST_F(CollectPPtrsTest, ObjectsNotInMemoryAreLoadedAndMissingOnesSkipped)
{
    PersistentManagerDouble manager;
    manager.AddLoadableObject(52, 18);
    LinkedTestObject* a = New<LinkedTestObject>();
    a->strong = Ref(52);
    LinkedTestObject* b = New<LinkedTestObject>();
    b->strong = Ref(54); // nothing can load it
    a->weak = Ref(b->GetInstanceID());

    std::vector<Object*> objects;
    CollectPPtrs(*a, objects);
    // The lookup comes after CollectPPtrs, because following the strong reference is what brings
    // object 52 into memory.
    Object* loaded = Object::IDToPointer(52);
    ASSERT_NE(nullptr, loaded);
    // This object was not made by New, so it has to be tracked by hand.
    Track(loaded);
    EXPECT_EQ((std::vector<Object*>{a, loaded}), objects);

    std::set<int> ids;
    CollectPPtrs(*b, &ids);
    // The ID 54 is left out even when only IDs are collected, since no object stands behind it.
    EXPECT_EQ((std::set<int>{b->GetInstanceID()}), ids);
}
}
