/*
 * Checks how managed script objects are turned into bytes and back, by comparing exact byte
 * streams, field values and log lines. Most tests create a case object with NewCase, pass it to
 * Write, Read or ReadByName, and then look into its managed fields with FieldOf or CollectionOf.
 * Others examine the steps behind a transfer: the command queue built for a class, the per-class
 * cache of such queues, the generated type tree and the remapping of references. Some state
 * outlives a single call, namely the managed callback log, the registered cache builders and the
 * static slots of ScriptFieldsAsset, so tests clear, unregister or reset it around the step they
 * measure.
 */
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingSerialization.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Serialization/SerializationTemplates.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/ScriptSerializationTestSupport.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Serialize/Tests/ByteStreamBuilder.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"

using namespace ScriptSerializationTest;

namespace
{
// The result is cast straight to a managed string, so the method named here must take no arguments
// and return a string. The round-trip tests call it with "Describe" on source and target and
// compare the two texts, which covers many fields in one check.
std::string CallString(MonoObject* object, const char* method)
{
    return scripting_cpp_string_for(reinterpret_cast<MonoString*>(InvokeInstance(object, method)));
}

// Returns the callback names joined by commas in the order they ran, for example
// "outer-before,inner-before". The log is static managed state and keeps growing until it is
// cleared.
std::string CallbackLog()
{
    return InvokeStaticString(kCases, "CallbackLog", "Joined");
}

// Call this directly before the step under test. Entries from earlier transfers would otherwise
// appear at the front of the joined text, and the exact comparisons would fail.
void ClearCallbackLog()
{
    InvokeStatic(kCases, "CallbackLog", "Clear");
}

/// A cache of the class, as the scripting bridge keeps one.
struct TestCache
{
    // Sets just the class. The first lookup that needs a queue fills serializationData, so a test
    // can tell from that pointer whether a transfer used the cache.
    explicit TestCache(const char* name) { cache.klass = CaseClass(name); }
    MonoScriptCache cache;
};

// Counts log lines and not occurrences: a line that holds the text twice adds one. The text is
// matched anywhere in the line, so a short text also matches longer messages.
int CountContaining(const LogRecorder& log, const std::string& text)
{
    int count = 0;
    for (const std::string& line : log.texts())
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// Reads an array or list field through the serializer's own field wrapper. For a list, count is
// the number of elements in use while the array may be longer: a list of size 2 with capacity 4
// gives count 2 and an array of length 4.
ArrayInfo CollectionOf(MonoObject* object, const char* name)
{
    LinearCollectionField field(GeneralMonoObject::Managed(object, scripting_object_get_class(object)),
                                FieldNamed(object, name));
    return field.GetArray();
}
}

// Writing.

TEST(ScriptSerializationWrite, PlainFieldsAreWrittenWithTheirAlignment)
{
    // Each bool takes one byte and three bytes of padding, so the values 1, 0 and 7 fill twelve
    // bytes and the int starts at offset 8.
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}), Write(NewCase("BoolsAndInt")));
    // The char 0x41 is stored in two bytes and padded to four. The float 1.0 has the bits
    // 0x3F800000, which appear lowest byte first as 00 00 80 3F.
    EXPECT_EQ((std::vector<uint8_t>{0x41, 0, 0, 0, 0, 0, 0x80, 0x3F}), Write(NewCase("CharAndFloat")));
    MonoObject* holder = NewCase("StringHolder");
    // A null string is written as a length of 0, without any marker that would tell it from an
    // empty one.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), Write(holder));
    StoreScriptingObjectReference(&FieldOf<MonoString*>(holder, "text"), scripting_string_new("abcde"));
    // The length 5 takes four bytes and the text five, so three zero bytes follow to reach twelve,
    // the next multiple of four.
    EXPECT_EQ((std::vector<uint8_t>{5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0}), Write(holder));
    EXPECT_TRUE(Write(NewCase("Empty")).empty());
}

TEST(ScriptSerializationWrite, CollectionsWriteCountsAndElementsAndStayAsTheyWere)
{
    MonoObject* object = NewCase("Collections");
    InvokeInstance(object, "SetForWrite");
    // Keeps the identity of the empty list, so that the test can later show that writing did not
    // swap it for another object.
    MonoObject* emptyList = FieldOf<MonoObject*>(object, "intList");
    // Each collection is a four-byte count, its elements, and padding to a multiple of four. The
    // three shorts take 4 + 6 + 2 = 12 bytes; in the string array each string has its own length,
    // and the first one is stored as length 0.
    const std::vector<uint8_t> expected = {3, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0, 0,                        // List<short>
                                           4, 0, 0, 0, 9, 8, 7, 6,                                   // byte[]
                                           2, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c', 'd', // string[]
                                           0, 0, 0, 0,                                               // null short[]
                                           0, 0, 0, 0,                                               // null int[]
                                           0, 0, 0, 0};                                              // empty list
    EXPECT_EQ(expected, Write(object));
    // Null collections are written as count 0, but the object itself must not change: a write that
    // filled in empty arrays would alter the script's state.
    EXPECT_EQ(nullptr, FieldOf<MonoObject*>(object, "shortArray"));
    EXPECT_EQ(nullptr, FieldOf<MonoObject*>(object, "ints"));
    EXPECT_EQ(emptyList, FieldOf<MonoObject*>(object, "intList"));
    // With the list set to null the stream must be identical, since null and empty share the count
    // 0. The field must still be null afterwards.
    FieldOf<MonoObject*>(object, "intList") = nullptr;
    EXPECT_EQ(expected, Write(object));
    EXPECT_EQ(nullptr, FieldOf<MonoObject*>(object, "intList"));
}

TEST(ScriptSerializationWrite, NullReferencesAreInstanceIDZero)
{
    MonoObject* object = NewCase("References");
    MonoClass* objectClass = GetCoreScriptingClasses().object;
    // An array with one element, in slots of 8 bytes. The slot is left null, so the stream must
    // contain a null reference inside the array too.
    StoreScriptingObjectReference(&FieldOf<MonoArray*>(object, "targets"), scripting_array_new(objectClass, 8, 1));
    // A reference takes 12 bytes, a four-byte file ID and an eight-byte path ID, both zero for
    // null. With one single reference, a count of 1 and one element the stream is 12 + 4 + 12 = 28
    // bytes.
    std::vector<uint8_t> expected(12, 0);
    expected.insert(expected.end(), {1, 0, 0, 0});
    expected.insert(expected.end(), 12, 0);
    EXPECT_EQ(expected, Write(object));
}

TEST(ScriptSerializationWrite, NullNestedObjectsAreCreatedAndCallbacksRunOutermostFirst)
{
    ClearCallbackLog();
    MonoObject* object = NewCase("Outer");
    // The test depends on starting without an inner object, because the write itself has to create
    // it.
    ASSERT_EQ(nullptr, FieldOf<MonoObject*>(object, "inner"));
    // notSerializedCount is part of the stream in spite of its name, whereas the field untouched
    // is not and is checked on the object below.
    const std::vector<uint8_t> expected = {4, 0, 0, 0, 0, 0, 0, 0,  // inner: number, notSerializedCount
                                           0, 0, 0, 0, 0, 0, 0, 0,  // pair: left, right + padding
                                           3, 0, 0, 0};             // tail
    EXPECT_EQ(expected, Write(object));
    MonoObject* inner = FieldOf<MonoObject*>(object, "inner");
    ASSERT_NE(nullptr, inner);
    // The value 99 is not in the stream. It shows that the object made during the write was
    // properly initialised and is not just zeroed memory.
    EXPECT_EQ(99, FieldOf<int>(inner, "untouched"));
    EXPECT_EQ("outer-before,inner-before", CallbackLog());
}

TEST(ScriptSerializationWrite, BaseClassFieldsComeFirst)
{
    // The value 1 belongs to the base class and 2 to the derived one. Data has no names in this
    // format, so the order of the fields is the format.
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}), Write(NewCase("DerivedScript")));
}

// Reading.

TEST(ScriptSerializationRead, ArraysAreReusedOnlyForTheSameCount)
{
    MonoObject* object = NewCase("Collections");
    MonoClass* intClass = scripting_class_from_name(scripting_get_corlib(), "System", "Int32");
    MonoArray* three = scripting_array_new(intClass, 4, 3);
    StoreScriptingObjectReference(&FieldOf<MonoArray*>(object, "ints"), three);
    // Builds the stream in the field order of the class: four empty collections (shorts, bytes,
    // strings, shortArray), then ints with the values 10, 11, 12 and so on, then an empty intList.
    auto stream = [](int intCount) {
        ByteStreamBuilder bytes;
        bytes.Int(0).Int(0).Int(0).Int(0).Int(intCount);
        for (int i = 0; i < intCount; ++i)
            bytes.Int(10 + i);
        bytes.Int(0);
        return bytes.GetBytes();
    };
    // The stored count equals the length of the array already in the field, so its elements are
    // overwritten in place: index 2 becomes 10 + 2 = 12.
    Read(object, stream(3));
    EXPECT_EQ(three, FieldOf<MonoArray*>(object, "ints"));
    EXPECT_EQ(12, *static_cast<int*>(scripting_array_element_ptr(three, 2, 4)));
    // A managed array cannot change its length, so a count of 2 needs a new array. The old one
    // must stay as it was, which the check of its third element confirms.
    Read(object, stream(2));
    MonoArray* two = FieldOf<MonoArray*>(object, "ints");
    EXPECT_NE(three, two);
    EXPECT_EQ(2, scripting_array_length(two));
    EXPECT_EQ(12, *static_cast<int*>(scripting_array_element_ptr(three, 2, 4)));
    // Null collections with count 0 become empty ones; the list is a new list of size 0.
    MonoObject* fresh = NewCase("Collections");
    Read(fresh, stream(0));
    ASSERT_NE(nullptr, FieldOf<MonoArray*>(fresh, "ints"));
    EXPECT_EQ(0, scripting_array_length(FieldOf<MonoArray*>(fresh, "ints")));
    ASSERT_NE(nullptr, FieldOf<MonoObject*>(fresh, "intList"));
    EXPECT_EQ(0, CollectionOf(fresh, "intList").count);
    EXPECT_NE(nullptr, FieldOf<MonoObject*>(fresh, "bytes"));
}

TEST(ScriptSerializationRead, ListsKeepTheirBackingArrayForTheSameSize)
{
    MonoObject* object = NewCase("Collections");
    int32_t size = 2, capacity = 4;
    // Makes a list with two elements in a backing array of four, so that used size and capacity
    // differ and can be told apart below.
    InvokeInstance(object, "SetList", {&size, &capacity});
    MonoObject* list = FieldOf<MonoObject*>(object, "intList");
    const ArrayInfo before = CollectionOf(object, "intList");
    ASSERT_EQ(2, before.count);
    ASSERT_EQ(4, scripting_array_length(before.array));
    auto stream = [](int count) {
        ByteStreamBuilder bytes;
        // Five empty collections come first, then intList with the values 7, 8, 9 and so on.
        bytes.Int(0).Int(0).Int(0).Int(0).Int(0).Int(count);
        for (int i = 0; i < count; ++i)
            bytes.Int(7 + i);
        return bytes.GetBytes();
    };
    int* elements = static_cast<int*>(scripting_array_element_ptr(before.array, 0, 4));
    // Index 3 lies inside the capacity but past the size. The marker 55 must survive, which shows
    // that a read of the same size leaves the unused slots alone.
    elements[3] = 55;
    Read(object, stream(2));
    EXPECT_EQ(list, FieldOf<MonoObject*>(object, "intList"));
    ArrayInfo after = CollectionOf(object, "intList");
    EXPECT_EQ(before.array, after.array);
    EXPECT_EQ(7, elements[0]);
    EXPECT_EQ(8, elements[1]);
    EXPECT_EQ(55, elements[3]);
    // Three elements would fit into the capacity of four, yet the list gets a new backing array of
    // exactly three. The decision rests on the size and not on the room available. The list object
    // itself stays the same, so references to it held elsewhere remain valid.
    Read(object, stream(3));
    EXPECT_EQ(list, FieldOf<MonoObject*>(object, "intList"));
    after = CollectionOf(object, "intList");
    EXPECT_NE(before.array, after.array);
    EXPECT_EQ(3, after.count);
    EXPECT_EQ(3, scripting_array_length(after.array));
}

TEST(ScriptSerializationRead, BytesStringsAndReferences)
{
    MonoObject* object = NewCase("Collections");
    ByteStreamBuilder bytes;
    // An empty shorts list, then five bytes with three bytes of padding, then four empty
    // collections: 4 + 4 + 8 + 16 = 32 bytes. Read returns how much it consumed, so the comparison
    // also proves that the padding was skipped.
    bytes.Int(0).Int(5).Bytes({1, 2, 3, 4, 5}).Align().Int(0).Int(0).Int(0).Int(0);
    EXPECT_EQ(bytes.GetBytes().size(), Read(object, bytes.GetBytes()));
    EXPECT_EQ(5, scripting_array_length(FieldOf<MonoArray*>(object, "bytes")));

    MonoObject* holder = NewCase("StringHolder");
    Read(holder, ByteStreamBuilder().Int(0).GetBytes());
    MonoString* empty = FieldOf<MonoString*>(holder, "text");
    // A stored length of 0 gives an empty string object, although the write of a null string
    // produces the same bytes. A null string therefore does not survive a round trip as null.
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ("", scripting_cpp_string_for(empty));
    // The stored text has four bytes with a zero as the third. The text that comes back ends
    // before that zero, while the read still starts from the full stored length.
    Read(holder, ByteStreamBuilder().Int(4).Bytes({'a', 'b', 0, 'c'}).GetBytes());
    EXPECT_EQ("ab", scripting_cpp_string_for(FieldOf<MonoString*>(holder, "text")));

    MonoObject* references = NewCase("References");
    // A null reference (file ID 0, path ID 0), then an array with count 1 whose element is also
    // null. The array is created with its one slot even though there is no object to put into it.
    Read(references, ByteStreamBuilder().Int(0).Int64(0).Int(1).Int(0).Int64(0).GetBytes());
    EXPECT_EQ(nullptr, FieldOf<MonoObject*>(references, "target"));
    MonoArray* targets = FieldOf<MonoArray*>(references, "targets");
    ASSERT_NE(nullptr, targets);
    EXPECT_EQ(1, scripting_array_length(targets));
    EXPECT_EQ(nullptr, *Scripting::GetScriptingArrayObjectElementImpl(targets, 0));
}

TEST(ScriptSerializationRead, SwappedReaderReversesValuesButNotColorBytes)
{
    MonoObject* object = NewCase("Swapped");
    // The builder writes multi-byte values highest byte first, while Bytes puts its bytes down as
    // given. The mask 00 00 00 01 must therefore come back as 1.
    ByteStreamBuilder big(true);
    big.Bytes({1, 2, 3, 4}).Bytes({0, 0, 0, 1}).Bytes({0, 1, 2, 3, 4, 5, 6, 7}).Value<int16_t>(-2).Align();
    big.Value<uint16_t>('Q').Align();
    EXPECT_EQ(big.Size(), Read<true>(object, big.GetBytes()));
    const uint8_t* color = &FieldOf<uint8_t>(object, "color");
    // A colour is four separate bytes. If it were reversed like a four-byte integer, the result
    // would be 4, 3, 2, 1.
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), std::vector<uint8_t>(color, color + 4));
    EXPECT_EQ(1, FieldOf<int32_t>(object, "mask"));
    EXPECT_EQ(0x0001020304050607LL, FieldOf<int64_t>(object, "big"));
    EXPECT_EQ(-2, FieldOf<int16_t>(object, "small"));
    EXPECT_EQ('Q', FieldOf<uint16_t>(object, "letter"));
}

TEST(ScriptSerializationRead, CallbacksRunInnermostFirstAndExistingObjectsAreKept)
{
    MonoObject* object = NewCase("Outer");
    // The write also creates the inner object, which the following lines need. It logs its own
    // callbacks, hence the clear before the read.
    const std::vector<uint8_t> bytes = Write(object);
    MonoObject* inner = FieldOf<MonoObject*>(object, "inner");
    // The two fields are changed in opposite roles: untouched is not in the stream and must keep
    // 5, number is and must go from 0 back to 4.
    FieldOf<int>(inner, "untouched") = 5;
    FieldOf<int>(inner, "number") = 0;
    ClearCallbackLog();
    Read(object, bytes);
    EXPECT_EQ("inner-after,outer-after", CallbackLog());
    EXPECT_EQ(inner, FieldOf<MonoObject*>(object, "inner"));
    EXPECT_EQ(4, FieldOf<int>(inner, "number"));
    EXPECT_EQ(5, FieldOf<int>(inner, "untouched"));

    MonoObject* nested = NewCase("NestedCollections");
    MonoClass* innerClass = CaseClass("Inner");
    MonoArray* inners = scripting_array_new(innerClass, 8, 2);
    MonoObject* first = NewCase("Inner");
    FieldOf<int>(first, "untouched") = 17;
    // Slot 0 gets an object and slot 1 stays null, so one read shows both cases: an existing
    // element is filled in place and a missing one is created.
    Scripting::SetScriptingArrayObjectElementImpl(inners, 0, first);
    StoreScriptingObjectReference(&FieldOf<MonoArray*>(nested, "inners"), inners);
    ByteStreamBuilder stream;
    // Two inner objects (40, 0) and (41, 0), then one pair of the int 6 and the short 7, padded to
    // eight bytes. That eight is also the element size used to reach into the pairs array below.
    stream.Int(2).Int(40).Int(0).Int(41).Int(0).Int(1).Int(6).Value<int16_t>(7).Align();
    ClearCallbackLog();
    Read(nested, stream.GetBytes());
    EXPECT_EQ("inner-after,inner-after", CallbackLog());
    EXPECT_EQ(inners, FieldOf<MonoArray*>(nested, "inners"));
    EXPECT_EQ(first, *Scripting::GetScriptingArrayObjectElementImpl(inners, 0));
    EXPECT_EQ(40, FieldOf<int>(first, "number"));
    EXPECT_EQ(17, FieldOf<int>(first, "untouched"));
    MonoObject* second = *Scripting::GetScriptingArrayObjectElementImpl(inners, 1);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(41, FieldOf<int>(second, "number"));
    const ArrayInfo pairs = CollectionOf(nested, "pairs");
    ASSERT_EQ(1, pairs.count);
    EXPECT_EQ(6, *static_cast<int*>(scripting_array_element_ptr(pairs.array, 0, 8)));
}

TEST(ScriptSerializationRead, MismatchedOrHugeCountsReadZerosWithOneError)
{
    MonoObject* object = NewCase("Collections");
    LogRecorder log;
    // A List<short> claiming two billion elements, then nothing.
    Read(object, ByteStreamBuilder().Int(0x7FFFFFF0).GetBytes());
    // One report (a line per limit the read passes), then zeros without more.
    const int reported = CountContaining(log, "Position out of bounds");
    // At least one error must appear, and no more than two. Without the upper bound, a report for
    // each later field that finds no data would go unnoticed.
    EXPECT_GE(reported, 1);
    EXPECT_LE(reported, 2);
    EXPECT_EQ(0, CollectionOf(object, "shorts").count);
    // Fields after the bad count read zeros, so their collections get count 0 and the read still
    // completes for the whole object.
    EXPECT_EQ(0, scripting_array_length(FieldOf<MonoArray*>(object, "ints")));
    log.clear();
    // A negative count is refused like a huge one, even though forty zero bytes follow it. The log
    // was cleared first so that this read is judged on its own messages.
    Read(object, ByteStreamBuilder().Int(-5).Zeros(40).GetBytes());
    EXPECT_GE(CountContaining(log, "Position out of bounds"), 1);
    EXPECT_LE(CountContaining(log, "Position out of bounds"), 2);
    EXPECT_EQ(0, CollectionOf(object, "shorts").count);
}

TEST(ScriptSerializationRead, CountsAreCheckedAgainstTheSmallestStoredSizeOfAnElement)
{
    // Elements of 8 bytes (a nested object of two ints) and of a native class
    // whose size is measured from its layout (a gradient): a count that the
    // bytes left hold only at one byte an element is refused as every
    // container count is, with one error, and no element is made.
    for (const char* holder : {"NestedCollections", "Gradients"})
    {
        MonoObject* object = NewCase(holder);
        LogRecorder log;
        // Forty elements at one byte each would fit into the 44 bytes left, but nested objects of
        // eight bytes need 320. A check against one byte an element would let this count through.
        Read(object, ByteStreamBuilder().Int(40).Zeros(44).GetBytes());
        MonoArray* elements = FieldOf<MonoArray*>(object, std::string(holder) == "Gradients" ? "gradients" : "inners");
        EXPECT_TRUE(elements == nullptr || scripting_array_length(elements) == 0) << holder;
        EXPECT_GE(CountContaining(log, "Position out of bounds"), 1) << holder;
    }
}

TEST(ScriptSerializationRead, EveryFieldKindRoundTrips)
{
    MonoObject* source = NewCase("AllKinds");
    InvokeInstance(source, "Fill");
    const std::vector<uint8_t> bytes = Write(source);
    MonoObject* target = NewCase("AllKinds");
    // Comparing the consumed size catches a field that reads too little or too much, even when the
    // described values happen to agree.
    EXPECT_EQ(bytes.size(), Read(target, bytes));
    EXPECT_EQ(CallString(source, "Describe"), CallString(target, "Describe"));
}

TEST(ScriptSerializationRead, ABigEndianStreamOfEveryFieldKindReadsBackEqual)
{
    MonoObject* source = NewCase("AllKinds");
    InvokeInstance(source, "Fill");
    // This stream is written by hand in the field order of AllKinds and has to hold the values
    // that Fill sets. A new field in that class, or a changed value in Fill, needs the matching
    // change here; the size check at the end finds a missing or extra item.
    ByteStreamBuilder b(true);
    auto floats = [&b](std::initializer_list<float> values) {
        for (float value : values)
            b.Float(value);
    };
    // Four small fields, each padded to four bytes on its own: the bool, the char, the signed byte
    // 0xFB (-5) and the byte 200. Inside arrays, further down, small elements are packed and just
    // the end is padded.
    b.Byte(1).Align().Value<uint16_t>('Z').Align().Byte(0xFB).Align().Byte(200).Align();
    b.Value<int16_t>(-300).Align().Value<uint16_t>(60000).Align().Int(-123456).UInt(4000000000u);
    b.Int64(-1234567890123LL).Value<uint64_t>(18000000000000000000ULL).Float(1.5f).Value<double>(-2.25);
    b.String("hello").Align();
    floats({1, 2, 3, 4, 5, 6, 0, 0, 9});                          // v2, v3, v4
    floats({1, 0, 0, 4, 0, 0, 0, 1});                             // rect, rotation
    floats({1, 2, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4});     // matrix, row by row
    floats({1, 1, 1, 2, 2, 2, 0.5f, 0, 0, 1});                    // bounds, color
    b.Bytes({1, 2, 3, 4}).Int(0x12345).Byte(2).Align().Int(5);   // color32, mask, enums
    // A null reference of 12 bytes, then a nested pair (11, 12) with padding after its short, then
    // a nested object of two ints (13, 0). Nested objects have no header of their own.
    b.Int(0).Int64(0).Int(11).Value<int16_t>(12).Align().Int(13).Int(0);
    // Three bools take three bytes and one byte of padding; two chars take four bytes and need
    // none.
    b.Int(3).Bytes({1, 0, 1}).Align().Int(2).Value<uint16_t>('a').Value<uint16_t>('b').Align();
    b.Int(2).Bytes({0xFF, 2}).Align().Int(5).Bytes({1, 2, 3, 4, 5}).Align();
    b.Int(3).Value<int16_t>(-1).Value<int16_t>(2).Value<int16_t>(3).Align().Int(1).Value<uint16_t>(65535).Align();
    b.Int(2).Int(1).Int(-2).Int(1).UInt(3).Int(1).Int64(-4).Int(1).Value<uint64_t>(5);
    b.Int(1).Float(0.25f).Int(1).Value<double>(0.125);
    // Lengths count UTF-8 bytes and not characters. The accented letter takes two bytes, so the
    // last string has length 6 for five characters and gets two bytes of padding.
    b.Int(3).String("").Align().String("abc").Align().String("h\xC3\xA9llo").Align();
    b.Int(1);
    floats({0, 7});
    b.Int(1);
    floats({1, 2, 3});
    // Two vectors of four floats follow this count, so the eight numbers are split four and four,
    // and the 8 belongs to the second vector.
    b.Int(2);
    floats({0, 0, 0, 0, 0, 0, 8, 0});
    b.Int(1);
    floats({0, 0, 3, 0});
    b.Int(1);
    floats({1, 2, 3, 4});
    b.Int(1);
    floats({0, 0, 5, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0});
    b.Int(1);
    floats({0, 0, 0, 9, 9, 9});
    b.Int(1);
    floats({0, 0.75f, 0, 0});
    b.Int(1).Bytes({0, 0, 77, 0}).Int(1).Int(-1).Int(1).Int(5);
    // Two null references of 12 bytes each, followed by a list with one pair (21, -22) and two
    // nested objects (31, 0) and (32, 0).
    b.Int(2).Int(0).Int64(0).Int(0).Int64(0);
    b.Int(1).Int(21).Value<int16_t>(-22).Align();
    b.Int(2).Int(31).Int(0).Int(32).Int(0);
    MonoObject* target = NewCase("AllKinds");
    EXPECT_EQ(b.Size(), Read<true>(target, b.GetBytes()));
    EXPECT_EQ(CallString(source, "Describe"), CallString(target, "Describe"));
}

// Selection.

TEST(ScriptSerializationSelection, VisibilityAndFieldKinds)
{
    EXPECT_EQ((std::vector<std::string>{"visible", "marked"}), CommandNames(BuildQueue("Selection").commands));
    EXPECT_EQ((std::vector<std::string>{"kept"}), CommandNames(BuildQueue("PrivateAll").commands));
    EXPECT_TRUE(BuildQueue("Unsupported").commands.empty());
    // The callbacks are commands of their own, placed before and after the fields. The field
    // untouched has no command, which is why it keeps its value in the write and read tests.
    EXPECT_EQ((std::vector<std::string>{"<callback>", "number", "notSerializedCount", "<callback>"}),
              CommandNames(BuildQueue("Inner").commands));
    const SerializationCommandArray self = BuildQueue("SelfHolder").commands;
    EXPECT_EQ((std::vector<std::string>{"root", "value", "other"}), CommandNames(self));
}

TEST(ScriptSerializationSelection, UnsupportedEnumsAreLoggedAndSkipped)
{
    LogRecorder log;
    const SerializationCommandQueueBuilder queue = BuildQueue("Enums");
    EXPECT_EQ((std::vector<std::string>{"small", "normal"}), CommandNames(queue.commands));
    EXPECT_EQ(1, CountContaining(log, "Unsupported enum type 'SerializationCases.ShortEnum' used for field 'medium' in "
                                      "class 'Enums'"));
    EXPECT_EQ(1, CountContaining(log, "Unsupported enum type 'SerializationCases.LongEnum' used for field 'large'"));
    // The two messages above are checked by field; this total makes sure that no other enum field
    // was reported as well.
    EXPECT_EQ(2, CountContaining(log, "Unsupported enum type"));
    log.clear();
    MonoObject* object = NewCase("Enums");
    // The skipped enums leave no gap: small takes one byte and three of padding, and normal
    // follows at offset 4.
    EXPECT_EQ((std::vector<uint8_t>{2, 0, 0, 0, 5, 0, 0, 0}), Write(object));
}

TEST(ScriptSerializationSelection, CompositionCyclesStopAtTheDepthLimit)
{
    LogRecorder log;
    TestCache cycle("CycleHolder");
    bool reported = false;
    // Builds the record directly, without a cache to hold it. The caller owns the result and has
    // to delete it, as each part of this test does.
    CachedSerializationData* data = BuildSerializationCacheFor(cycle.cache.klass, reported);
    EXPECT_TRUE(reported);
    EXPECT_EQ(1, CountContaining(log, "Serialization depth limit exceeded at 'SerializationCases::"));
    // Depth 0 holds the holder's field; classes at depths 1..8 alternate A and B,
    // each with its int; the depth-8 class keeps only that int.
    const SerializationCommandArray& write = data->entries[1].commands;
    // The commands of nested classes lie in the same flat array as those of the holder, so a
    // single pass over it finds the ints of all depths.
    int ints = 0;
    for (const SerializationCommand& command : write)
        ints += command.arguments.staticInfo.fieldTypeCode == kScriptingTypeI4 ? 1 : 0;
    EXPECT_EQ(8, ints);
    DeleteCachedSerializationData(data);

    log.clear();
    TestCache nodes("NodeHolder");
    // The flag is passed by reference and was left true by the first build, so it is reset before
    // the second one.
    reported = false;
    data = BuildSerializationCacheFor(nodes.cache.klass, reported);
    EXPECT_EQ(5, CountContaining(log, "Serialization depth limit exceeded at 'SerializationCases::Node'"));
    DeleteCachedSerializationData(data);
}

// The cache.

namespace
{
// Counts how often CountingBuilder runs, which is how the test shows that registering it twice has
// no second effect.
int gBuilderCalls = 0;
// Adds an empty queue under kind 9. The kind is not among the built-in ones, so it can be
// recognised in the finished record.
void CountingBuilder(MonoClass*, CachedSerializationData& data, bool&)
{
    ++gBuilderCalls;
    SerializationCommandQueueBuilder empty(false);
    AddSerializationCacheEntry(data, TransferRequestSignature{9, 0}, empty);
}
// Uses a lower kind, 8, than the first builder. If entries were sorted by kind, 80 would come
// before 90, so the pair reveals whether registration order is kept.
void SecondBuilder(MonoClass*, CachedSerializationData& data, bool&)
{
    SerializationCommandQueueBuilder empty(false);
    AddSerializationCacheEntry(data, TransferRequestSignature{8, 0}, empty);
}

// Packs each signature into one number, kind times ten plus flag, so that {7, 1} becomes 71. This
// keeps signatures distinct as long as the flag is a single digit.
std::vector<int> Kinds(const CachedSerializationData& data)
{
    std::vector<int> kinds;
    for (int i = 0; i < data.count; ++i)
        kinds.push_back(data.entries[i].signature.kind * 10 + data.entries[i].signature.flag);
    return kinds;
}
}

TEST(ScriptSerializationCache, RecordsHoldTheBuiltInAndRegisteredQueues)
{
    TestCache plain("BoolsAndInt");
    bool reported = false;
    // The first lookup builds the whole record and not just the requested queue; the next line
    // finds all five entries after this one request.
    ASSERT_NE(nullptr, FindCommandsInCache(&plain.cache, TransferRequestSignature{1, 0}, reported));
    EXPECT_EQ((std::vector<int>{10, 30, 60, 71, 50}), Kinds(*plain.cache.serializationData));
    // Kind 7 is recorded with flag 1 alone. The lookup compares both parts of the signature, so
    // flag 0 finds nothing and returns null.
    EXPECT_EQ(nullptr, FindCommandsInCache(&plain.cache, TransferRequestSignature{7, 0}, reported));
    EXPECT_NE(nullptr, FindCommandsInCache(&plain.cache, TransferRequestSignature{7, 1}, reported));
    // A null cache is accepted and also gives null.
    EXPECT_EQ(nullptr, FindCommandsInCache(nullptr, TransferRequestSignature{1, 0}, reported));

    gBuilderCalls = 0;
    RegisterSerializationCacheBuilder(&CountingBuilder);
    RegisterSerializationCacheBuilder(&SecondBuilder);
    // The same function registered again must not be called twice for one record, nor add a second
    // entry 90 behind 80.
    RegisterSerializationCacheBuilder(&CountingBuilder);
    // A new cache is needed here because the first one already has its record, and builders run
    // when a record is built.
    TestCache withBuilders("BoolsAndInt");
    FindCommandsInCache(&withBuilders.cache, TransferRequestSignature{1, 0}, reported);
    EXPECT_EQ((std::vector<int>{10, 30, 60, 71, 50, 90, 80}), Kinds(*withBuilders.cache.serializationData));
    EXPECT_EQ(1, gBuilderCalls);
    // Registration is global. Left in place, the builders would add their entries to the records
    // of later tests.
    UnregisterSerializationCacheBuilder(&CountingBuilder);
    UnregisterSerializationCacheBuilder(&SecondBuilder);
    // The older record keeps what it had; no builder reaches it afterwards.
    EXPECT_EQ(5, plain.cache.serializationData->count);
    DeleteCachedSerializationData(nullptr);
}

TEST(ScriptSerializationCache, EmptyClassesAndSwappedReadsUseNoEntry)
{
    TestCache empty("Empty");
    bool reported = false;
    const SerializationCommandArray* commands = FindCommandsInCache(&empty.cache, TransferRequestSignature{3, 0}, reported);
    // An empty array and a null pointer mean different things: empty says that the class has
    // nothing to transfer, null that there is no queue for the signature.
    ASSERT_NE(nullptr, commands);
    EXPECT_TRUE(commands->empty());
    EXPECT_TRUE(Write(NewCase("Empty"), &empty.cache).empty());

    TestCache swapped("BoolsAndInt");
    MonoObject* object = NewCase("BoolsAndInt");
    // Each value differs from what the object starts with (1, 0, 7), so the checks below cannot
    // pass on untouched fields. The stream is 0, 1 and 9, with each byte padded to four.
    const std::vector<uint8_t> big = ByteStreamBuilder(true).Byte(0).Align().Byte(1).Align().Int(9).GetBytes();
    Read<true>(object, big, &swapped.cache);
    EXPECT_EQ(9, FieldOf<int>(object, "third"));
    EXPECT_EQ(0, FieldOf<uint8_t>(object, "first"));
    // The swapped kind builds its queue for the call and never looks at the cache.
    EXPECT_EQ(nullptr, swapped.cache.serializationData);
    // An ordinary write does fill the cache. The swapped read is then repeated, to show that it
    // adds no entry of kind 2 to a record that already exists.
    Write(object, &swapped.cache);
    ASSERT_NE(nullptr, swapped.cache.serializationData);
    Read<true>(object, big, &swapped.cache);
    for (int i = 0; i < swapped.cache.serializationData->count; ++i)
        EXPECT_NE(2, swapped.cache.serializationData->entries[i].signature.kind);
}

namespace
{
// Shared by both racing threads and therefore atomic. The test sets it to 0 before the threads
// start.
std::atomic<int> gRacers(0);
void RendezvousBuilder(MonoClass*, CachedSerializationData&, bool&)
{
    // Both threads build before either publishes.
    gRacers.fetch_add(1);
    // Each thread waits here, in the middle of its build, until the other has arrived too. The
    // limit on the loop lets the test fail on its count of racers, instead of hanging, if the
    // second thread does not build.
    for (int spin = 0; spin < 200000000 && gRacers.load() < 2; ++spin)
        std::this_thread::yield();
}
}

TEST(ScriptSerializationCache, RacingThreadsPublishOneRecord)
{
    TestCache racing("BoolsAndInt");
    MonoObject* first = NewCase("BoolsAndInt");
    MonoObject* second = NewCase("BoolsAndInt");
    gRacers = 0;
    RegisterSerializationCacheBuilder(&RendezvousBuilder);
    std::vector<uint8_t> results[2];
    // Everything is captured by reference, so both threads must be joined before this scope ends.
    // Each thread writes to its own element of results, which needs no lock.
    auto run = [&](int index, MonoObject* object) {
        // A thread started by native code has to be attached to the Mono runtime before it touches
        // managed objects, and is detached again before it ends.
        void* attached = AttachScriptingThread(mono_get_root_domain());
        results[index] = Write(object, &racing.cache);
        DetachScriptingThread(attached);
    };
    std::thread a(run, 0, first);
    std::thread b(run, 1, second);
    a.join();
    b.join();
    // Done after both joins, since the threads run the registered builders while they build their
    // records.
    UnregisterSerializationCacheBuilder(&RendezvousBuilder);
    // A count of 2 proves that the race took place: both threads found the cache empty and built a
    // record. With a count of 1 the comparisons below would say nothing about publishing.
    EXPECT_EQ(2, gRacers.load());
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}), results[0]);
    ASSERT_NE(nullptr, racing.cache.serializationData);
}

// Wrapper classes.

// The native values of the test assembly's wrappers that this program links
// (reached through the program's own exported symbols); the GUI's RectOffset
// and GUIStyle have theirs in the GUI's tests, and are null here.
extern "C" void* OrvelTestNewNativeValue(int kind)
{
    return kind == kTestNativeGradient ? new GradientNEW() : nullptr;
}

// The cast back to the real type is needed for the destructor to run. Values of other kinds are
// ignored, matching the null that the function above returns for them.
extern "C" void OrvelTestDeleteNativeValue(int kind, void* value)
{
    if (kind == kTestNativeGradient)
        delete static_cast<GradientNEW*>(value);
}

TEST(ScriptSerializationWrappers, NullCurvesAreWrittenAsDefaultsAndStayNull)
{
    MonoObject* object = NewCase("Wrappers");
    const std::vector<uint8_t> bytes = Write(object);
    // A default curve: no keys, wrap modes 2 and 2, rotation order 4.
    const std::vector<uint8_t> curve = {0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0};
    // Guards the iterator arithmetic on the next line, which would run past the end of a shorter
    // stream. The curve is the first field, so its default is the first 16 bytes.
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(curve, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16));
    // Unlike a null nested object, which the write creates and stores, a null curve is written as
    // a default value and the field stays null.
    EXPECT_EQ(nullptr, FieldOf<MonoObject*>(object, "curve"));
}

TEST(ScriptSerializationWrappers, CurvesRoundTripAndGradientsAreMade)
{
    MonoObject* source = NewCase("Wrappers");
    MonoObject* curve = NewConstructedScriptingObject(GetCoreScriptingClasses().animationCurve);
    KeyframeTpl<float> key(1.5f, 2.5f);
    // Assign takes a begin and an end pointer, so the address of one key and the address just past
    // it form a range of one.
    NativeSlot<AnimationCurveTpl<float> >(curve)->Assign(&key, &key + 1);
    StoreScriptingObjectReference(&FieldOf<MonoObject*>(source, "curve"), curve);
    const std::vector<uint8_t> bytes = Write(source);

    MonoObject* target = NewCase("Wrappers");
    EXPECT_EQ(bytes.size(), Read(target, bytes));
    MonoObject* readCurve = FieldOf<MonoObject*>(target, "curve");
    ASSERT_NE(nullptr, readCurve);
    // Stops the test if the key is missing, because the next line asks for key 0.
    ASSERT_EQ(1, NativeSlot<AnimationCurveTpl<float> >(readCurve)->GetKeyCount());
    EXPECT_EQ(2.5f, NativeSlot<AnimationCurveTpl<float> >(readCurve)->GetKey(0).value);
    // The test puts no gradient into the source itself, yet the target has a gradient object after
    // the read.
    EXPECT_NE(nullptr, FieldOf<MonoObject*>(target, "gradient"));
}

TEST(ScriptSerializationWrappers, TheGUIValueClassesGetNoCommandWithoutTheirModule)
{
    const std::vector<std::string> names = CommandNames(BuildQueue("Wrappers").commands);
    // The whole list of names is compared, so a command for one of the GUI fields would fail the
    // test as much as a missing curve would.
    EXPECT_EQ((std::vector<std::string>{"curve", "gradient", "curves"}), names);
}

// Reference remapping.

namespace
{
// Adds the base fixture's game objects to the script cases, because remapping needs live native
// objects for the references to point to.
class ScriptRemapTest : public GameObjectTest
{
protected:
    void Remap(MonoObject* object, bool readBack, RecordingFunctor& functor) { RemapScript(object, readBack, functor); }
};
}

TEST_F(ScriptRemapTest, ClassesWithoutReferencesHaveAnEmptyQueue)
{
    // With flag 1 the queue of kind 7 keeps just what can lead to a reference; with flag 0 the
    // same class has its ordinary fields in it.
    EXPECT_TRUE(BuildQueue("NumbersOnly", TransferRequestSignature{7, 1}).commands.empty());
    EXPECT_FALSE(BuildQueue("NumbersOnly", TransferRequestSignature{7, 0}).commands.empty());
    MonoObject* object = NewCase("NumbersOnly");
    RecordingFunctor functor;
    Remap(object, true, functor);
    EXPECT_TRUE(functor.visits.empty());
    // An empty queue means that the object is not touched at all. A null array stays null here,
    // whereas the array of references in the next test is replaced by an empty one.
    EXPECT_EQ(nullptr, FieldOf<MonoArray*>(object, "f"));
}

TEST_F(ScriptRemapTest, ReferencesAreVisitedAndRewritten)
{
    Orvel::GameObject& go = NewGameObject("Referenced");
    MonoObject* object = NewCase("Remapped");
    RecordingFunctor functor;
    // An answer pairs the instance ID that is seen with the one to return. Null references are
    // visited as ID 0, so both of them are mapped to the new game object.
    functor.answers.push_back({0, go.GetInstanceID()});
    ClearCallbackLog();
    Remap(object, true, functor);
    // The single reference, then the box's (the array is empty, the style null).
    ASSERT_EQ(2u, functor.visits.size());
    EXPECT_EQ(0, functor.visits[0]);
    EXPECT_NE(0u, functor.flags[0] & 2048u);
    EXPECT_EQ(Scripting::ScriptingWrapperFor(&go), FieldOf<MonoObject*>(object, "target"));
    // The box was created during the remap so that the reference inside it could be visited. The
    // check comes first because the next line reads a field through it.
    ASSERT_NE(nullptr, FieldOf<MonoObject*>(object, "box"));
    EXPECT_EQ(Scripting::ScriptingWrapperFor(&go), FieldOf<MonoObject*>(FieldOf<MonoObject*>(object, "box"), "target"));
    ASSERT_NE(nullptr, FieldOf<MonoArray*>(object, "targets"));
    EXPECT_EQ(0, scripting_array_length(FieldOf<MonoArray*>(object, "targets")));
    EXPECT_EQ("before,after", CallbackLog());
}

TEST_F(ScriptRemapTest, WithoutReadBackReferencesStayButDestroyedOnesBecomeNull)
{
    Orvel::GameObject& kept = NewGameObject("Kept");
    // Held as a pointer because the object is destroyed later in the test; its wrapper must be
    // fetched and stored before that happens.
    Orvel::GameObject* gone = &NewGameObject("Gone");
    MonoObject* object = NewCase("Remapped");
    StoreScriptingObjectReference(&FieldOf<MonoObject*>(object, "target"), Scripting::ScriptingWrapperFor(gone));
    MonoObject* box = NewCase("ReferenceBox");
    StoreScriptingObjectReference(&FieldOf<MonoObject*>(box, "target"), Scripting::ScriptingWrapperFor(&kept));
    StoreScriptingObjectReference(&FieldOf<MonoObject*>(object, "box"), box);
    // The managed wrapper is still in the field after this call, but its native object is gone.
    // That is the state the remap has to detect.
    DestroyObjectHighLevel(gone, true);
    RecordingFunctor functor;
    // This answer would turn the kept object into ID 12345. Without read-back it must not be
    // applied, so the box must still refer to the kept object.
    functor.answers.push_back({kept.GetInstanceID(), 12345});
    ClearCallbackLog();
    Remap(object, false, functor);
    EXPECT_EQ(nullptr, FieldOf<MonoObject*>(object, "target"));
    EXPECT_EQ(Scripting::ScriptingWrapperFor(&kept), FieldOf<MonoObject*>(box, "target"));
    // The mode without read-back does not fill in missing arrays, and the log shows that the
    // callback after the transfer is skipped as well.
    EXPECT_EQ(nullptr, FieldOf<MonoArray*>(object, "targets"));
    EXPECT_EQ("before", CallbackLog());
}

// Type trees.

TEST(ScriptSerializationTypeTree, PlainFieldsAndTheirFlags)
{
    MonoObject* object = NewCase("AllKinds");
    ScriptTree tree(object);
    const TypeTreeIterator flag = tree.At({"flag"});
    EXPECT_EQ("UInt8", TypeOf(flag));
    EXPECT_EQ(1, flag.GetNode().m_ByteSize);
    // Masking picks out the bits under test, so other flags on the node do not affect the result.
    EXPECT_EQ(0x100u | 0x4000u, flag.GetNode().m_MetaFlag & (0x100u | 0x4000u));
    const TypeTreeIterator letter = tree.At({"letter"});
    EXPECT_EQ("UInt16", TypeOf(letter));
    EXPECT_EQ(2, letter.GetNode().m_ByteSize);
    EXPECT_EQ(0x2000000u | 0x4000u, letter.GetNode().m_MetaFlag & (0x2000000u | 0x4000u));
    // Both colour types have the type name ColorRGBA, and the version separates them: version 2
    // has the single child rgba, while version 1 has a float for each channel.
    const TypeTreeIterator color32 = tree.At({"color32"});
    EXPECT_EQ("ColorRGBA", TypeOf(color32));
    EXPECT_EQ(2, color32.GetNode().m_Version);
    EXPECT_EQ("rgba", std::string(color32.Children().Name()));
    EXPECT_TRUE(color32.Children().Next().IsNull());
    const TypeTreeIterator color = tree.At({"color"});
    EXPECT_EQ("ColorRGBA", TypeOf(color));
    EXPECT_EQ(1, color.GetNode().m_Version);
    EXPECT_NE(0u, color.GetNode().m_MetaFlag & 0x200000u);
    EXPECT_EQ("float", TypeOf(tree.At({"color", "a"})));
    // Sixteen floats of four bytes give 64. Fields whose size depends on their content, such as
    // the string and the array below, have the size -1.
    EXPECT_EQ(64, tree.At({"matrix"}).GetNode().m_ByteSize);
    EXPECT_EQ(-1, tree.At({"text"}).GetNode().m_ByteSize);
    EXPECT_EQ(-1, tree.At({"numbers"}).GetNode().m_ByteSize);
    const TypeTreeIterator reference = tree.At({"reference"});
    EXPECT_EQ("PPtr<$Object>", TypeOf(reference));
    EXPECT_EQ("int", TypeOf(tree.At({"reference", "m_FileID"})));
    EXPECT_EQ(4, tree.At({"reference", "m_FileID"}).GetNode().m_ByteSize);
    EXPECT_EQ("SInt64", TypeOf(tree.At({"reference", "m_PathID"})));
    EXPECT_EQ(8, tree.At({"reference", "m_PathID"}).GetNode().m_ByteSize);
    EXPECT_EQ(24, ScriptTree(NewCase("TreeCases")).At({"two"}).GetNode().m_ByteSize);
    EXPECT_TRUE(ScriptTree(NewCase("Empty")).tree.Root().Children().IsNull());
}

TEST(ScriptSerializationTypeTree, CollectionsAndTheirAlignment)
{
    ScriptTree tree(NewCase("AllKinds"));
    const uint32_t kAlign = 0x4000;
    EXPECT_EQ("vector", TypeOf(tree.At({"octets"})));
    // The alignment flag sits at different levels. For octets it is on the field and on its Array
    // node, for smalls on the field alone, and for texts on the Array node inside each string.
    // These levels decide where a reader skips padding.
    EXPECT_NE(0u, tree.At({"octets"}).GetNode().m_MetaFlag & kAlign);
    EXPECT_NE(0u, tree.At({"octets", "Array"}).GetNode().m_MetaFlag & kAlign);
    EXPECT_NE(0u, tree.At({"smalls"}).GetNode().m_MetaFlag & kAlign);
    EXPECT_EQ(0u, tree.At({"smalls", "Array"}).GetNode().m_MetaFlag & kAlign);
    EXPECT_EQ(0u, tree.At({"texts"}).GetNode().m_MetaFlag & kAlign);
    EXPECT_NE(0u, tree.At({"texts", "Array", "data", "Array"}).GetNode().m_MetaFlag & kAlign);
    // A list of nested objects is named after its element class at the field itself, where a list
    // of plain values has the name vector.
    EXPECT_EQ("Pair", TypeOf(tree.At({"pairs"})));
    EXPECT_EQ("Array", TypeOf(tree.At({"pairs", "Array"})));
    EXPECT_EQ("int", TypeOf(tree.At({"pairs", "Array", "size"})));
    EXPECT_EQ("Pair", TypeOf(tree.At({"pairs", "Array", "data"})));
    EXPECT_EQ("SInt16", TypeOf(tree.At({"pairs", "Array", "data", "right"})));
    EXPECT_EQ("Inner", TypeOf(tree.At({"inners", "Array", "data"})));
    EXPECT_EQ("int", TypeOf(tree.At({"inners", "Array", "data", "number"})));
}

TEST(ScriptSerializationTypeTree, NoCallbacksAndTheCurveLayout)
{
    ClearCallbackLog();
    ScriptTree outer(NewCase("Outer"));
    // Building a type tree only describes the layout, so the script's callbacks must not run for
    // it.
    EXPECT_EQ("", CallbackLog());
    EXPECT_EQ("Inner", TypeOf(outer.At({"inner"})));
    EXPECT_EQ("int", TypeOf(outer.At({"inner", "number"})));

    ScriptTree wrappers(NewCase("Wrappers"));
    EXPECT_EQ("AnimationCurve", TypeOf(wrappers.At({"curve"})));
    EXPECT_EQ(2, wrappers.At({"curve"}).GetNode().m_Version);
}

// Reading by name.

TEST(ScriptSerializationSafeRead, EveryFieldKindRoundTripsThroughItsTypeTree)
{
    MonoObject* source = NewCase("AllKinds");
    InvokeInstance(source, "Fill");
    MonoObject* target = NewCase("AllKinds");
    ReadByName(source, target);
    EXPECT_EQ(CallString(source, "Describe"), CallString(target, "Describe"));
}

TEST(ScriptSerializationSafeRead, AbsentFieldsKeepTheirValuesAndCallbacksRunAfterAll)
{
    MonoObject* target = NewCase("BoolsAndInt");
    ReadByName(NewCase("CharAndFloat"), target);
    // The stored data has neither field, so the values 1 and 7 that a new object starts with have
    // to remain.
    EXPECT_EQ(1, FieldOf<uint8_t>(target, "first"));
    EXPECT_EQ(7, FieldOf<int>(target, "third"));

    MonoObject* outer = NewCase("Outer");
    ClearCallbackLog();
    ReadByName(NewCase("CharAndFloat"), outer);
    EXPECT_NE(nullptr, FieldOf<MonoObject*>(outer, "inner"));
    // The inner object exists after the read, but nothing was stored for it, so its callback does
    // not run and the outer one is alone in the log.
    EXPECT_EQ("outer-after", CallbackLog());
    ClearCallbackLog();
    MonoObject* source = NewCase("Outer");
    ReadByName(source, NewCase("Outer"));
    // ReadByName first writes the source and then reads the target, so the log has both halves:
    // the before callbacks from the write, outermost first, and the after callbacks from the read,
    // innermost first.
    EXPECT_EQ("outer-before,inner-before,inner-after,outer-after", CallbackLog());
}

TEST(ScriptSerializationSafeRead, ChangedTypesAreConvertedOrLeft)
{
    MonoObject* target = NewCase("ReadAsOtherTypes");
    // Remembers the array that the object starts with, to show that the read puts a new one into
    // the field.
    MonoArray* list = FieldOf<MonoArray*>(target, "list");
    ReadByName(NewCase("StoredInts"), target);
    EXPECT_EQ(3.0f, FieldOf<float>(target, "number"));
    MonoArray* read = FieldOf<MonoArray*>(target, "list");
    EXPECT_NE(list, read);
    ASSERT_EQ(3, scripting_array_length(read));
    // The stored ints are converted one by one; index 1 holds 2 and becomes 2.0.
    EXPECT_EQ(2.0f, *static_cast<float*>(scripting_array_element_ptr(read, 1, 4)));
    ASSERT_NE(nullptr, FieldOf<MonoArray*>(target, "single"));
    EXPECT_EQ(0, scripting_array_length(FieldOf<MonoArray*>(target, "single")));
    EXPECT_EQ("", scripting_cpp_string_for(FieldOf<MonoString*>(target, "asFloat")));
    EXPECT_EQ(7, FieldOf<int>(target, "floatIntoInt"));
    EXPECT_EQ(8, FieldOf<int>(target, "arrayIntoInt"));
    MonoArray* shorts = FieldOf<MonoArray*>(target, "shorts");
    ASSERT_NE(nullptr, shorts);
    ASSERT_EQ(2, scripting_array_length(shorts));
    // Shorts are widened to ints with their sign kept, so -2 does not turn into 65534. The element
    // size is that of the field, four bytes, and not that of the stored data.
    EXPECT_EQ(-2, *static_cast<int*>(scripting_array_element_ptr(shorts, 0, 4)));
    EXPECT_EQ(3, *static_cast<int*>(scripting_array_element_ptr(shorts, 1, 4)));
    // A stored empty array empties the field.
    EXPECT_EQ(0, scripting_array_length(FieldOf<MonoArray*>(target, "longs")));
}

namespace
{
/// Reads the values of a hand-built stored tree into target by name.
void ReadStored(const TypeTree& tree, const TypeTreeValueWriter& values, MonoObject* target,
                TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    // The values are laid out as the tree describes them. The byte order was chosen when the
    // writer was made, so the flags passed to this function have to agree with it.
    dynamic_array<uint8_t> data = values.Write();
    ReadByTree(tree, data, target, flags);
}
}

TEST(ScriptSerializationSafeRead, LayerMasksOfTheFirstVersionGainTheUpperLayers)
{
    struct Case
    {
        int version;
        uint32_t stored;
        uint32_t expected;
    };
    // In the first two rows, version 1 masks with bit 0x20 set come back with all upper sixteen
    // bits set, and 0x1234 in the upper half is replaced. The third row lacks that bit and stays
    // as it is, as does the version 2 mask in the fourth.
    const Case cases[] = {{1, 0x000000E0u, 0xFFFF00E0u},
                          {1, 0x12340020u, 0xFFFF0020u},
                          {1, 0x00000040u, 0x00000040u},
                          {2, 0x00000020u, 0x00000020u}};
    for (const Case& c : cases)
    {
        TypeTree tree;
        SetTypeTreeRoot(tree, "MonoBehaviour");
        TypeTreeIterator mask = AddTypeTreeNode(tree, tree.Root(), "BitField", "mask", -1, 0, false, c.version);
        AddTypeTreeNode(tree, mask, "unsigned int", "m_Bits", 4);
        FinishTypeTree(tree);
        TypeTreeValueWriter values(tree);
        values.Set("mask.m_Bits", (int64_t)c.stored);
        MonoObject* target = NewCase("Swapped");
        ReadStored(tree, values, target);
        EXPECT_EQ(c.expected, FieldOf<uint32_t>(target, "mask")) << c.version << " " << c.stored;
    }
}

TEST(ScriptSerializationSafeRead, Color32BytesKeepTheirOrderInEitherByteOrder)
{
    for (bool swap : {false, true})
    {
        TypeTree tree;
        SetTypeTreeRoot(tree, "MonoBehaviour");
        TypeTreeIterator color = AddTypeTreeNode(tree, tree.Root(), "ColorRGBA", "color", -1, 0, false, 2);
        AddTypeTreeNode(tree, color, "unsigned int", "rgba", 4);
        FinishTypeTree(tree);
        // The writer stores numbers in the order given by swap. The number 0x0A0B0C0D written
        // highest byte first and 0x0D0C0B0A written lowest byte first give the same four bytes, so
        // both rounds expect the same colour.
        TypeTreeValueWriter values(tree, swap);
        // The stored bytes 0A 0B 0C 0D in the file's byte order.
        values.Set("color.rgba", (int64_t)(swap ? 0x0A0B0C0Du : 0x0D0C0B0Au));
        MonoObject* target = NewCase("Swapped");
        // The flag has to follow swap, because it tells the reader which byte order the writer
        // used.
        ReadStored(tree, values, target, swap ? kSwapByteOrder : kNoTransferInstructionFlags);
        const uint8_t* bytes = &FieldOf<uint8_t>(target, "color");
        EXPECT_EQ((std::vector<uint8_t>{0x0A, 0x0B, 0x0C, 0x0D}), std::vector<uint8_t>(bytes, bytes + 4)) << swap;
    }
}

TEST(ScriptSerializationSafeRead, FixedSizeElementsAreLookedUpOnce)
{
    // The same number of lookups for 3 and 100000 stored floats: the first
    // element is probed and the rest are read by position. An element node
    // that carries an alignment flag is looked up once per element.
    auto lookupsFor = [](int count, bool aligned) {
        TypeTree tree;
        SetTypeTreeRoot(tree, "MonoBehaviour");
        TypeTreeIterator data = AddArrayNode(tree, tree.Root(), "singles", "vector", "float", 4);
        if (aligned)
            tree.GetNode(data.GetIndex()).m_MetaFlag |= kAlignBytesFlag;
        FinishTypeTree(tree);
        TypeTreeValueWriter values(tree);
        std::vector<double> stored((size_t)count, 0.5);
        // The last element differs from all others, so finding 2.5 at the end proves that reading
        // by position did not drift along the way.
        stored.back() = 2.5;
        values.SetArray("singles", stored);
        dynamic_array<uint8_t> bytes = values.Write();
        MonoObject* target = NewCase("AllKinds");
        int lookups = 0;
        ReadByTree(tree, bytes, target, kNoTransferInstructionFlags, &lookups);
        MonoArray* read = FieldOf<MonoArray*>(target, "singles");
        // A null array is turned into -1, which cannot equal a count, so the check fails without
        // touching the null pointer.
        EXPECT_EQ(count, read != nullptr ? (int)scripting_array_length(read) : -1);
        if (read != nullptr && count > 0)
        {
            EXPECT_EQ(2.5f, *static_cast<float*>(scripting_array_element_ptr(read, count - 1, 4)));
        }
        return lookups;
    };
    const int few = lookupsFor(3, false);
    EXPECT_EQ(few, lookupsFor(100000, false));
    // One probe for a plain array becomes one lookup for each of 1000 aligned elements, which is
    // 999 more than in the plain case.
    EXPECT_GE(lookupsFor(1000, true), few + 999);
}

namespace
{
/// An asset whose data is a script instance's fields: the persistent manager
/// produces it by class ID and it reads into the instance handed to the next
/// object made. While Marker() is true its current layout has one more field
/// than the stored one, so the stored data is read by name.
class ScriptFieldsAsset : public EditorExtension
{
public:
    // The ID under which the class is registered, produced and stored in the test file. All three
    // uses have to agree.
    static constexpr int kClassID = 323;

    // Takes the instance at construction, so NextInstance() must be set before the object is
    // produced or loaded. Changing the slot afterwards has no effect on an existing asset.
    ScriptFieldsAsset(MemLabelIdentifier label, ObjectCreationMode mode)
        : EditorExtension(label, mode), instance(NextInstance())
    {
    }
    static Object* PRODUCE(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        return ORVEL_NEW(ScriptFieldsAsset, label)(label, mode);
    }
    static const char* GetTypeString() { return "ScriptFieldsAsset"; }
    int GetClassIDVirtualInternal() const override { return kClassID; }

    // Does nothing when the ID is already registered, so it can be called by each suite setup.
    static void Register()
    {
        if (Object::ClassIDToRTTI(kClassID) != nullptr)
            return;
        Object::RegisterClass(kClassID, 18, "ScriptFieldsAsset", (int)sizeof(ScriptFieldsAsset), &PRODUCE, false, false);
        Object::InitializeAllClasses();
    }
    // This accessor and the two below return a reference to a local static, so callers can assign
    // through the call. The slots are shared by all assets, and a test must reset what it changes.
    static MonoObject*& NextInstance()
    {
        static MonoObject* next = nullptr;
        return next;
    }
    static bool& Marker()
    {
        static bool marker = false;
        return marker;
    }
    // Counts transfers that read by name. The fixture does not reset it, so a test sets it to 0
    // before the load it measures.
    static int& SafeReads()
    {
        static int reads = 0;
        return reads;
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The extra field is transferred only while the switch is on. Turning it on between
        // writing and loading is what makes the two layouts differ.
        if (Marker())
            transfer.Transfer(marker, "marker");
        // Decided at compile time for each kind of transfer, so the counter changes for reads by
        // name and for no other kind.
        if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
            ++SafeReads();
        // Without an instance the asset transfers no script fields. The null at the end passes no
        // cache, so the call does not depend on a cached record.
        if (instance != nullptr)
            TransferScriptingObject(transfer, instance, scripting_object_get_class(instance), nullptr);
    }

// The list macro below passes 1 or 0 with each transfer kind, and that digit is pasted into the
// name of the macro to use. A kind marked 1 gets an override that leads to Redirect.
#define SCRIPT_ASSET_REDIRECT_1(unused, kind) \
    void VirtualRedirectTransfer(kind& transfer) override { Redirect(transfer); }
// A kind marked 0 expands to nothing, since it has no virtual function to override.
#define SCRIPT_ASSET_REDIRECT_0(unused, kind)
#define SCRIPT_ASSET_REDIRECT(unused, kind, overridable) SCRIPT_ASSET_REDIRECT_##overridable(unused, kind)
    ORVEL_TRANSFER_KINDS(SCRIPT_ASSET_REDIRECT, unused)
#undef SCRIPT_ASSET_REDIRECT
#undef SCRIPT_ASSET_REDIRECT_0
#undef SCRIPT_ASSET_REDIRECT_1

    MonoObject* instance;
    int marker = 0;

private:
    // Kinds that need a type tree must enter through a named root, "Base", so that the fields get
    // a parent node. The others transfer the fields directly.
    template<class TransferFunction>
    void Redirect(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::NeedsTypeTree())
            transfer.Transfer(*this, "Base");
        else
            Transfer(transfer);
    }
};

class ScriptFieldsFileTest : public SerializedFileTest
{
protected:
    // The class must be registered before any test in the suite produces or loads an asset of it.
    static void SetUpTestSuite()
    {
        SerializedFileTest::SetUpTestSuite();
        ScriptFieldsAsset::Register();
    }
    void SetUp() override
    {
        SerializedFileTest::SetUp();
        // Serialized files are read through the read thread, which this program does not start.
        m_StartedReads = GetAsyncReadManager() == nullptr;
        if (m_StartedReads)
            InitializeAsyncReadManager();
    }
    // Clears the slots and then undoes SetUp in reverse order. The read manager is shut down only
    // if this fixture started it; one that was already running is left alone.
    void TearDown() override
    {
        ScriptFieldsAsset::NextInstance() = nullptr;
        ScriptFieldsAsset::Marker() = false;
        SerializedFileTest::TearDown();
        if (m_StartedReads)
            CleanupAsyncReadManager();
    }
    bool m_StartedReads = false;
};
}

TEST_F(ScriptFieldsFileTest, AStoredTreeAndStreamedBytesReadBackByNameThroughThePersistentManager)
{
    // The file: the type-tree kind's layout of a filled instance and that
    // instance's streamed bytes.
    MonoObject* source = NewCase("AllKinds");
    InvokeInstance(source, "Fill");
    // Set before Produce, because the asset's constructor copies the slot.
    ScriptFieldsAsset::NextInstance() = source;
    ScriptFieldsAsset* stored = Loaded(static_cast<ScriptFieldsAsset*>(
        Object::Produce(ScriptFieldsAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    ASSERT_NE(nullptr, stored);
    TypeTree tree;
    // The tree is generated while the marker is off, so the stored layout lacks that field. With
    // the marker already on, the stored and current layouts would be equal and the read by name
    // would not be exercised.
    GenerateTypeTree(*stored, &tree, kSerializedFileSource);
    SerializedFileBuilder builder(15, false);
    builder.AddType(ScriptFieldsAsset::kClassID, &tree);
    builder.AddObject(1, ScriptFieldsAsset::kClassID, SerializedFileBuilder::ObjectBytes(*stored, false));
    const std::string path = Write(builder, "script-fields.assets");

    // The class has changed since (one field more): its data is read by name
    // into a fresh instance.
    MonoObject* target = NewCase("AllKinds");
    // From here on the next asset made, the one that the load creates, gets the fresh instance.
    ScriptFieldsAsset::NextInstance() = target;
    ScriptFieldsAsset::Marker() = true;
    ScriptFieldsAsset::SafeReads() = 0;
    const int instanceID = ID(path, 1);
    LoadedID(instanceID);
    ScriptFieldsAsset* read = static_cast<ScriptFieldsAsset*>(ReadObjectFromPersistentManager(instanceID));
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(target, read->instance);
    // Shows that the load took the path by name exactly once. Equal descriptions alone could not
    // tell it from a direct read.
    EXPECT_EQ(1, ScriptFieldsAsset::SafeReads());
    EXPECT_EQ(CallString(source, "Describe"), CallString(target, "Describe"));
}

TEST(ScriptSerializationTypeTree, ReferenceTypeNamesAreNeverCut)
{
    MonoObject* object = NewCase("LongReference");
    ScriptTree tree(object);
    // "Referenced" and 190 letters make a class name of 200 characters; with "PPtr<$" and ">" the
    // type name has 207. A fixed buffer shorter than that would show up as a cut name.
    const std::string expected = std::string("PPtr<$Referenced") + std::string(190, 'X') + ">";
    EXPECT_EQ(expected, TypeOf(tree.At({"target"})));
}

TEST(ScriptSerializationWrite, ThrowingCallbacksAndConstructorsAreLoggedAndTheTransferGoesOn)
{
    MonoObject* object = NewCase("Throwing");
    bool throwOnConstruct = true;
    // Arguments are passed as addresses of native values. The switch is static managed state, so
    // it stays on until the test turns it off again further down.
    InvokeStatic(kCases, "Throwing", "SetThrowOnConstruct", {&throwOnConstruct});
    LogRecorder log;
    const std::vector<uint8_t> bytes = Write(object);
    // The part was created (its initialisers ran before its constructor threw) and written.
    EXPECT_EQ((std::vector<uint8_t>{5, 0, 0, 0, 1, 0, 0, 0}), bytes);
    EXPECT_NE(nullptr, FieldOf<MonoObject*>(object, "part"));
    // The callback before the write threw as well. Its exception is in the log once, and the
    // fields were written all the same.
    EXPECT_EQ(1, CountContaining(log, "before"));
    EXPECT_EQ(1, CountContaining(log, "InvalidOperationException: part"));
    throwOnConstruct = false;
    InvokeStatic(kCases, "Throwing", "SetThrowOnConstruct", {&throwOnConstruct});
    log.clear();
    MonoObject* target = NewCase("Throwing");
    // The part is missing in the new target, so the read has to create it, this time with a
    // constructor that does not throw. The values 8 and 9 arrive although the callback after the
    // read throws.
    Read(target, ByteStreamBuilder().Int(8).Int(9).GetBytes());
    EXPECT_EQ(8, FieldOf<int>(FieldOf<MonoObject*>(target, "part"), "value"));
    EXPECT_EQ(9, FieldOf<int>(target, "after"));
    EXPECT_EQ(1, CountContaining(log, "InvalidOperationException: after"));
}

TEST(ScriptSerializationSafeRead, ListsTakeTheStoredCount)
{
    MonoObject* source = NewCase("NestedCollections");
    int32_t two = 2, five = 5;
    InvokeInstance(source, "SetPairs", {&two});
    MonoObject* target = NewCase("NestedCollections");
    // The target starts with five pairs and the source with two, so the result shows whether the
    // list shrinks to the stored count.
    InvokeInstance(target, "SetPairs", {&five});
    MonoObject* list = FieldOf<MonoObject*>(target, "pairs");
    const ArrayInfo before = CollectionOf(target, "pairs");
    ReadByName(source, target);
    EXPECT_EQ(list, FieldOf<MonoObject*>(target, "pairs"));
    const ArrayInfo after = CollectionOf(target, "pairs");
    // The list object is kept but its backing array is replaced by one of exactly two elements, as
    // in the direct read of a different size.
    EXPECT_NE(before.array, after.array);
    EXPECT_EQ(2, after.count);
    EXPECT_EQ(2, scripting_array_length(after.array));
    // Each pair takes eight bytes, an int, a short and padding, so index 1 starts at byte 8 and
    // its first int is read there.
    EXPECT_EQ(101, *static_cast<int*>(scripting_array_element_ptr(after.array, 1, 8)));
}

TEST(ScriptSerializationSelection, TheDepthErrorNamesTheScriptOnTheMainThreadOnly)
{
    // Classes alternate from depth 1 on, A at odd and B at even depths, so the class at the limit
    // of 8 is CycleB and the error names it.
    MonoClass* deepest = CaseClass("CycleB");
    MonoScript* script = CreateMonoScriptFromScriptingType(deepest);
    ASSERT_NE(nullptr, script);
    MonoClass* holder = CaseClass("CycleHolder");
    // Returns the instance ID attached to the depth error, or -1 if the error was not logged. That
    // keeps a missing message apart from one that carries the ID 0.
    auto contextOf = [](const LogRecorder& log) {
        for (const LogRecorder::Entry& entry : log.entries())
            if (entry.text.find("Serialization depth limit exceeded at 'SerializationCases::CycleB'") != std::string::npos)
                return entry.instanceID;
        return -1;
    };
    {
        LogRecorder log;
        bool reported = false;
        // The record is deleted at once because only the log line from building it matters.
        DeleteCachedSerializationData(BuildSerializationCacheFor(holder, reported));
        EXPECT_EQ(script->GetInstanceID(), contextOf(log));
    }
    {
        LogRecorder log;
        std::thread other([holder] {
            void* attached = AttachScriptingThread(mono_get_root_domain());
            bool reported = false;
            DeleteCachedSerializationData(BuildSerializationCacheFor(holder, reported));
            DetachScriptingThread(attached);
        });
        // The log may be examined only after the thread has ended, since the other thread fills
        // it.
        other.join();
        // The script object still exists at this point, so the 0 comes from the thread that built
        // the record and not from a missing script. This is why the script is destroyed only after
        // both blocks.
        EXPECT_EQ(0, contextOf(log));
    }
    DestroySingleObject(script);
}
