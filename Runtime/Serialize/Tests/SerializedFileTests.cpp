/*
 * Builds small serialized files, some with a damaged field, opens them with SerializedFile and
 * checks the open result, the object table, the values read and the messages logged. The usual
 * path is TestFile for the builder, Write to put it into the scratch folder, OpenedFile to open it
 * and ReadObject to fill an object from NewTarget. FileTestObject::ExtraField is shared state that
 * shapes both the stored type tree and the class being read, so a test that wants the two to
 * differ turns it on after the file is written. Log recorders are created before the call whose
 * messages they catch.
 */
#include <cstring>

#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/FileIO/Tests/AddressSpaceBudget.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/Tests/ByteStreamBuilder.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"

namespace
{
/// A serialized file opened directly, released at the end of the scope.
class OpenedFile
{
public:
    // Opening may fail without stopping the test: the outcome is kept in result, so a test has to
    // check that it is 0 before it reads objects. Flags such as kBuiltinResourceFile are given
    // here because they apply to the file as a whole.
    OpenedFile(const std::string& path, TransferInstructionFlags flags = kNoTransferInstructionFlags)
        : file(ORVEL_NEW(SerializedFile, kMemSerialization)())
    {
        ResourceImageGroup images;
        result = file->InitializeRead(path, images, 7168, 2, flags);
    }
    // Gives back the reference taken by creating the file, whether or not the open succeeded.
    // Messages that the file logs on release therefore appear when the scope ends.
    ~OpenedFile() { file->Release(); }
    SerializedFile* operator->() { return file; }

    SerializedFile* file;
    int result;
};

class SerializedFileReaderTest : public SerializedFileTest
{
protected:
    // Produces an empty object to read into and hands it to Loaded, so that TearDown destroys it.
    // The cast relies on class 322 being registered with FileTestObject::PRODUCE, which
    // SetUpTestSuite does before any test runs.
    FileTestObject& NewTarget()
    {
        return *Loaded(static_cast<FileTestObject*>(
            Object::Produce(FileTestObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    }
};

// The stored tree and the class agree here, so the reader can take the data in order. The empty
// journal is the evidence for the path taken: a read by name would have left a "reset" entry, as
// the next test shows.
TEST_F(SerializedFileReaderTest, AFileWhoseStoredLayoutEqualsTheClassIsReadByTheStreamedReader)
{
    SerializedFileBuilder builder = TestFile(15, false, {1});
    OpenedFile file(Write(builder, "equal"));
    ASSERT_EQ(0, file.result);

    FileTestObject& object = NewTarget();
    const TypeTree* oldType = nullptr;
    // Starts as the opposite of the expected answer, so the check below also proves that
    // ReadObject writes the flag.
    bool changed = true;
    file->ReadObject(1, kCreateObjectDefault, true, &oldType, &changed, object);

    EXPECT_FALSE(changed);
    EXPECT_NE(nullptr, oldType);
    // TestFile stores path ID times 10 as the number, so object 1 holds 10.
    EXPECT_EQ(10, object.number);
    EXPECT_FLOAT_EQ(0.5f, object.value);
    EXPECT_EQ("name", object.text);
    EXPECT_TRUE(object.IsPersistent());
    EXPECT_EQ(std::vector<std::string>{}, Journal()) << "no Reset before a streamed read";
}

// Two objects are read because the layout comparison belongs to the type: the second object must
// take the same path as the first, not just the one that met the difference.
TEST_F(SerializedFileReaderTest, AnAddedFieldSendsEveryObjectOfTheTypeThroughResetAndTheSafeReader)
{
    SerializedFileBuilder builder = TestFile(15, false, {1, 2});
    OpenedFile file(Write(builder, "changed"));
    ASSERT_EQ(0, file.result);
    // Has to come after the file is written. TestFile takes the type tree from the class as it is
    // at that moment, so turning the field on earlier would store it and leave no difference to
    // find.
    FileTestObject::ExtraField() = true;

    for (int64_t pathID : {1, 2})
    {
        FileTestObject& object = NewTarget();
        // A value that neither the file nor Reset supplies; finding 0 afterwards shows that Reset
        // ran and that nothing was read into the field.
        object.extra = 99;
        bool changed = false;
        file->ReadObject(pathID, kCreateObjectDefault, true, nullptr, &changed, object);
        EXPECT_TRUE(changed);
        EXPECT_EQ(pathID * 10, object.number);
        EXPECT_EQ("name", object.text);
        EXPECT_EQ(0, object.extra) << "the missing field keeps its reset value";
    }
    // Reset records the number before it clears it, and a new object has number 0, hence "reset 0"
    // for both rather than "reset 10".
    const std::vector<std::string> expected = {"reset 0", "reset 0"};
    EXPECT_EQ(expected, Journal());
}

// Runs the 14 format versions in both byte orders, 28 files in all. Each goes through its
// version's own header, type tree, object table and external table, so a change to one version's
// branch shows up here under its trace text.
TEST_F(SerializedFileReaderTest, EveryVersionAndByteOrderReadsItsObjects)
{
    for (int version = 2; version <= 15; ++version)
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "version " << version << (bigEndian ? " big" : " little"));
            SerializedFileBuilder builder = TestFile(version, bigEndian, {3, 7});
            builder.AddExternal("other/file.assets");
            OpenedFile file(Write(builder, "v" + std::to_string(version) + (bigEndian ? "b" : "l")));
            ASSERT_EQ(0, file.result);
            EXPECT_EQ(bigEndian, file->IsBigEndian());
            // The path IDs 3 and 7 leave gaps, so the highest ID cannot be mistaken for the object
            // count of 2.
            EXPECT_EQ(7, file->GetHighestID());
            ASSERT_EQ(1u, file->GetExternalRefs().size());
            EXPECT_EQ("other/file.assets", file->GetExternalRefs()[0].pathName);
            for (int64_t pathID : {3, 7})
            {
                FileTestObject& object = NewTarget();
                file->ReadObject(pathID, kCreateObjectDefault, true, nullptr, nullptr, object);
                EXPECT_EQ(pathID * 10, object.number);
                EXPECT_FLOAT_EQ(0.5f, object.value);
                EXPECT_EQ("name", object.text);
            }
        }
    }
}

// Without stored trees there is no layout to compare, so the read reports no change and gives a
// null old type, even though every value has to be swapped.
TEST_F(SerializedFileReaderTest, ABigEndianFileWithoutTypeTreesUsesTheSwappingReader)
{
    SerializedFileBuilder builder = TestFile(15, true, {1});
    builder.SetTypeTreesPresent(false);
    OpenedFile file(Write(builder, "big"));
    ASSERT_EQ(0, file.result);
    EXPECT_FALSE(file->HasTypeTrees());

    FileTestObject& object = NewTarget();
    bool changed = true;
    const TypeTree someTree = TestObjectTree();
    // Points at a real tree beforehand, so the null found below must have been written by
    // ReadObject.
    const TypeTree* oldType = &someTree;
    // The third argument is false here and true in the other tests; IsPersistent on the object
    // follows it.
    file->ReadObject(1, kCreateObjectDefault, false, &oldType, &changed, object);
    EXPECT_FALSE(changed);
    EXPECT_EQ(nullptr, oldType);
    EXPECT_EQ(10, object.number);
    EXPECT_EQ("name", object.text);
    EXPECT_FALSE(object.IsPersistent());
}

// Before version 9 the order is header, objects, metadata, and byte starts count from the start of
// the file. The first object therefore starts at 20, right after the 20-byte header, and the
// metadata has to be found from the end.
TEST_F(SerializedFileReaderTest, AVersion8FileKeepsItsMetadataAtTheEndAndCountsFromTheFileStart)
{
    SerializedFileBuilder builder = TestFile(8, false, {1});
    const std::vector<uint8_t> bytes = builder.Build();
    // The header's data offset is unused; the object follows the header.
    OpenedFile file(Write(builder, "v8"));
    ASSERT_EQ(0, file.result);
    EXPECT_EQ(20u, file->GetByteStart(1));
    EXPECT_EQ(0, bytes[builder.GetMetadataOffset()]) << "the byte-order byte leads the metadata";
    FileTestObject& object = NewTarget();
    file->ReadObject(1, kCreateObjectDefault, true, nullptr, nullptr, object);
    EXPECT_EQ(10, object.number);
}

TEST_F(SerializedFileReaderTest, Version14PathIDsAreAlignedFromTheMetadataStart)
{
    // Version string of 27 characters: the object count ends 41 bytes into the metadata.
    SerializedFileBuilder builder(14, false);
    // The 41 bytes are 28 for the string and its terminator, 4 for the target platform, 1 for the
    // type tree flag, 4 for the type count and 4 for the object count. The next multiple of 4 is
    // 44, which leaves three bytes of padding before the path ID.
    builder.SetTypeTreesPresent(false).SetVersionString(std::string(27, 'x'));
    // Each byte of this path ID is different, so a value that is shifted, swapped or cut to 32
    // bits cannot compare equal.
    builder.AddObject(0x0102030405060708ll, FileTestObject::kClassID, TestObjectBytes(1, 0, "", false));
    const std::vector<uint8_t> bytes = builder.Build();
    const size_t metadata = builder.GetMetadataStart();
    const uint8_t padding[3] = {0, 0, 0};
    EXPECT_EQ(0, memcmp(&bytes[metadata + 41], padding, 3));
    int64_t stored;
    memcpy(&stored, &bytes[metadata + 44], 8);
    EXPECT_EQ(0x0102030405060708ll, stored);

    // The made-up version string would be refused in a file without type trees; the
    // builtin-resource flag skips that check, so the open tests the alignment alone.
    OpenedFile file(Write(builder, "v14"), kBuiltinResourceFile);
    ASSERT_EQ(0, file.result);
    EXPECT_TRUE(file->IsAvailable(0x0102030405060708ll));
}

// A file from a newer format gives 1 rather than the -1 of a damaged file, so callers can tell the
// two apart. Only the version field in the header is patched; the rest stays in version 15 form,
// and the object table must remain empty.
TEST_F(SerializedFileReaderTest, NewerVersionsGiveResultOne)
{
    for (uint32_t version : {16u, 20u})
    {
        SerializedFileBuilder builder = TestFile(15, false, {1});
        builder.PatchHeader(SerializedFileBuilder::kHeaderVersion, version);
        OpenedFile file(Write(builder, "new"));
        EXPECT_EQ(1, file.result) << version;
        EXPECT_EQ(0u, file->GetObjectCount());
    }
}

TEST_F(SerializedFileReaderTest, FilesWithoutTypeTreesMustCarryTheBuildsVersionString)
{
    std::string oneOff = kOrvelBuildVersionString;
    // Changes the last character whatever it is: '1' becomes '2' and anything else becomes '1'.
    // The result has the same length as the build's string and differs in one place, so a
    // comparison of a prefix or of lengths would not notice it.
    oneOff.back() = oneOff.back() == '1' ? '2' : '1';
    struct Case
    {
        std::string versionString;
        TransferInstructionFlags flags;
        int result;
    };
    // Besides an exact match, a string ending in a newline and "2" is accepted whatever stands
    // before it. The last two rows fix the limits of that rule: another digit fails, and so does a
    // further newline after the 2.
    const Case cases[] = {
        {kOrvelBuildVersionString, kNoTransferInstructionFlags, 0},
        {oneOff, kNoTransferInstructionFlags, -1},
        {oneOff, kBuiltinResourceFile, 0},
        {"anything\n2", kNoTransferInstructionFlags, 0},
        {"anything\n3", kNoTransferInstructionFlags, -1},
        {"anything\n2\n", kNoTransferInstructionFlags, -1},
    };
    for (const Case& c : cases)
    {
        SerializedFileBuilder builder = TestFile(15, false, {1});
        builder.SetTypeTreesPresent(false).SetVersionString(c.versionString);
        const std::string path = Write(builder, "versioned");
        LogRecorder log;
        OpenedFile file(path, c.flags);
        EXPECT_EQ(c.result, file.result) << c.versionString;
        const std::string message = "Invalid serialized file version. File: \"" + path +
                                    "\". Expected version: " + kOrvelBuildVersionString +
                                    ". Actual version: " + c.versionString + ".";
        // The message must appear exactly when the open fails, so an accepted file that logs it
        // fails the test as well.
        EXPECT_EQ(c.result != 0, Logged(log, message)) << c.versionString;
    }

    // With type trees the string is not checked.
    SerializedFileBuilder builder = TestFile(15, false, {1});
    builder.SetVersionString(oneOff);
    OpenedFile file(Write(builder, "trees"));
    EXPECT_EQ(0, file.result);
}

// The first four pairs are IDs that the reader replaces while it loads the table; 242 and 114 are
// controls that must come through unchanged. No object is read, so the classes need not match the
// bytes stored for them.
TEST_F(SerializedFileReaderTest, DeprecatedClassIDsAreRemapped)
{
    const int cases[][2] = {{1012, 1011}, {241, 240}, {243, 273}, {245, 272}, {242, 242}, {114, 114}};
    SerializedFileBuilder builder(15, false);
    builder.SetTypeTreesPresent(false);
    for (int i = 0; i < 6; ++i)
        builder.AddObject(i + 1, cases[i][0], TestObjectBytes(0, 0, "", false));
    OpenedFile file(Write(builder, "remapped"));
    ASSERT_EQ(0, file.result);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cases[i][1], file->GetClassID(i + 1)) << cases[i][0];
}

// An object of class 114 becomes class 218 when its script has path ID 12000 and lies in the
// builtin resources, which are recognized by path name or by GUID. The last two rows each break
// one of these conditions and keep 114.
TEST_F(SerializedFileReaderTest, ScriptsOfTheBuiltinResourcesBecomeBuiltinScriptObjects)
{
    SerializedHash128 builtinGUID;
    builtinGUID.words[2] = 14;
    struct Case
    {
        std::string external;
        SerializedHash128 guid;
        int64_t scriptPathID;
        int classID;
    };
    const Case cases[] = {
        {"library/orvel default resources", SerializedHash128(), 12000, 218},
        {"some/other/path", builtinGUID, 12000, 218},
        {"library/orvel default resources", SerializedHash128(), 12001, 114},
        {"some/other/path", SerializedHash128(), 12000, 114},
    };
    for (const Case& c : cases)
    {
        SerializedFileBuilder builder(15, false);
        // File index 1 means the first external, since 0 is the file itself. The object added next
        // points at entry 0 of this script table.
        builder.SetTypeTreesPresent(false).AddExternal(c.external, c.guid).AddScriptType(1, c.scriptPathID);
        builder.AddObject(1, 114, TestObjectBytes(0, 0, "", false), 0);
        OpenedFile file(Write(builder, "builtin"));
        ASSERT_EQ(0, file.result);
        EXPECT_EQ(c.classID, file->GetClassID(1)) << c.external << " " << c.scriptPathID;
        int classID;
        LocalSerializedObjectIdentifier script;
        MemLabelIdentifier label;
        ASSERT_TRUE(file->GetProduceData(1, classID, script, label));
        // A converted object no longer refers to a script, which shows as file index -1; the
        // others keep the index 1 that was stored.
        EXPECT_EQ(c.classID == 218 ? -1 : 1, script.localSerializedFileIndex);
        EXPECT_EQ(kMemBaseObject, label);
    }
}

// Version 9 has no script table, so the reader has to walk each object's data by its type tree
// until it reaches m_Script, and build the table from what it finds. GetProduceData then answers
// as it does for newer files.
TEST_F(SerializedFileReaderTest, OldFilesFindTheScriptReferenceInsideTheBehaviourData)
{
    // A behaviour layout: a reference (12 bytes), an aligned byte, the script, a name.
    TypeTree tree;
    SetTypeTreeRoot(tree, "DizoDadurized");
    AddTypeTreeNode(tree, tree.Root(), "PPtr<GameObject>", "m_GameObject", 12);
    AddTypeTreeNode(tree, tree.Root(), "UInt8", "m_Enabled", 1, kAlignBytesFlag);
    AddTypeTreeNode(tree, tree.Root(), "PPtr<MonoScript>", "m_Script", 8);
    AddStringNode(tree, tree.Root(), "m_Name");
    FinishTypeTree(tree);
    TypeTree withoutScript;
    SetTypeTreeRoot(withoutScript, "DizoDadurized");
    AddTypeTreeNode(withoutScript, withoutScript.Root(), "UInt8", "m_Enabled", 1);
    FinishTypeTree(withoutScript);

    for (bool bigEndian : {false, true})
    {
        ByteStreamBuilder data(bigEndian);
        // The script lies at offset 16: 12 bytes of m_GameObject, then the enabled byte with 3
        // bytes of padding. Its two 32-bit values are file 2 and path ID 55. Ignoring the align
        // flag would put the reader at offset 13 and give other numbers.
        data.Int(0).Int64(0).Byte(1).Zeros(3).Int(2).Int(55).String("x").Align();
        SerializedFileBuilder builder(9, bigEndian);
        builder.AddType(114, &tree).AddObject(1, 114, data.ToArray()).AddObject(2, 114, data.ToArray());
        OpenedFile file(Write(builder, "legacy"));
        ASSERT_EQ(0, file.result);
        ASSERT_EQ(1u, file->GetScriptTypes().size()) << "one entry for the two equal references";
        for (int64_t pathID : {1, 2})
        {
            int classID;
            LocalSerializedObjectIdentifier script;
            MemLabelIdentifier label;
            ASSERT_TRUE(file->GetProduceData(pathID, classID, script, label));
            EXPECT_EQ(2, script.localSerializedFileIndex);
            EXPECT_EQ(55, script.localIdentifierInFile);
        }
    }

    // A behaviour whose layout has no m_Script leaves nothing to extract, and that fails the whole
    // open, not just the one object.
    SerializedFileBuilder builder(9, false);
    builder.AddType(114, &withoutScript).AddObject(1, 114, ByteStreamBuilder().Int(1).ToArray());
    LogRecorder log;
    OpenedFile file(Write(builder, "noscript"));
    EXPECT_EQ(-1, file.result);
    EXPECT_TRUE(Logged(log, "Script extraction failure"));
}

// The object takes 28 bytes, and the file claims 32 or 24. The streamed reader must use exactly
// what is stored, so both are reported. The reader by name may leave bytes unread, as happens when
// a field has been dropped, so it reports only the 24.
TEST_F(SerializedFileReaderTest, AReadThatConsumesMoreThanStoredIsReported)
{
    struct Case
    {
        bool changedLayout;
        int sizeChange;
        bool reported;
    };
    const Case cases[] = {
        {false, 4, true}, {false, -4, true}, {true, 4, false}, {true, -4, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "safe " << c.changedLayout << " size change " << c.sizeChange);
        // The previous case may have left the extra field on, and TestFile would then store it in
        // the tree. It has to be off here and set again once the file is open.
        FileTestObject::ExtraField() = false;
        // A second object follows, so that a larger size stays inside the data.
        SerializedFileBuilder builder = TestFile(15, false, {1, 2});
        dynamic_array<uint8_t> bytes = TestObjectBytes(10, 0.5f, "name", false);
        // Changes only the size in the object table; the bytes themselves stay whole, which is why
        // the number can still be read as 10.
        builder.PatchObjectPlacement(1, 0, (uint32_t)((int)bytes.size() + c.sizeChange));
        OpenedFile file(Write(builder, "sizes"));
        ASSERT_EQ(0, file.result);
        FileTestObject::ExtraField() = c.changedLayout;
        FileTestObject& object = NewTarget();
        LogRecorder log;
        file->ReadObject(1, kCreateObjectDefault, true, nullptr, nullptr, object);
        const std::string message = "Mismatched serialization in the builtin class 'FileTestObject'. (Read ";
        EXPECT_EQ(c.reported, Logged(log, message));
        EXPECT_EQ(10, object.number) << "the object keeps what was read";
    }
}

TEST_F(SerializedFileReaderTest, AClassThatGainedAFieldSinceTheLastObjectWasWrittenIsReportedByTheStreamedReadOnly)
{
    // The file's one object ends exactly where the class's new last field
    // begins: stored without its type tree, the streamed read asks for those
    // four bytes past the data, gets zeros and reports the layout with the
    // bytes it wanted; stored with it, the read by name finds no such field
    // and reports nothing.
    for (bool withTree : {false, true})
    {
        SCOPED_TRACE(withTree ? "with the type tree" : "without type trees");
        FileTestObject::ExtraField() = false;
        SerializedFileBuilder builder = TestFile(15, false, {1});
        builder.SetTypeTreesPresent(withTree);
        // The size is 28: number, value, string length, the four characters of "name" and a
        // 12-byte reference. With the extra int the streamed read wants 32, so the expected
        // message says 32 bytes read and 28 expected.
        const size_t stored = TestObjectBytes(10, 0.5f, "name", false).size();
        OpenedFile file(Write(builder, withTree ? "gained-tree" : "gained"));
        ASSERT_EQ(0, file.result);
        FileTestObject::ExtraField() = true;
        FileTestObject& object = NewTarget();
        // Neither path may leave this 7 in place: one overwrites it with the zeros it was given,
        // the other clears it in Reset.
        object.extra = 7;
        LogRecorder log;
        file->ReadObject(1, kCreateObjectDefault, true, nullptr, nullptr, object);
        EXPECT_EQ(10, object.number);
        const std::string layout = "Mismatched serialization in the builtin class 'FileTestObject'. (Read " +
                                   std::to_string(stored + 4) + " bytes but expected " + std::to_string(stored) +
                                   " bytes)";
        EXPECT_EQ(!withTree, Logged(log, layout));
        EXPECT_EQ(!withTree, Logged(log, "[Position out of bounds!]"));
        // Zeros read in order; the reset before a read by name.
        EXPECT_EQ(0, object.extra);
    }
}

// Damaged files can hold a great many bad objects, so only the first is logged in full and the
// rest are counted until the file is released. The fourth object is intact and must not enter the
// count, which makes it 3 - 1 = 2.
TEST_F(SerializedFileReaderTest, ObjectsThatFailToReadAreNamedOnceAndCountedPerFile)
{
    FileTestObject::ExtraField() = false;
    SerializedFileBuilder builder = TestFile(15, false, {1, 2, 3, 4});
    // Each patched entry starts at 0, so the three objects all read the first object's bytes. They
    // take 28 of the 32 claimed, and the objects stored behind them keep the larger range inside
    // the data.
    const dynamic_array<uint8_t> bytes = TestObjectBytes(10, 0.5f, "name", false);
    // The first three objects claim four bytes more than they hold.
    for (int64_t pathID : {1, 2, 3})
        builder.PatchObjectPlacement(pathID, 0, (uint32_t)bytes.size() + 4);
    const std::string path = Write(builder, "damaged");
    // Lives outside the inner scope, because the closing line is logged only when OpenedFile
    // releases the file at the end of that scope.
    LogRecorder log;
    {
        OpenedFile file(path);
        ASSERT_EQ(0, file.result);
        for (int64_t pathID : {1, 2, 3, 4})
            file->ReadObject(pathID, kCreateObjectDefault, true, nullptr, nullptr, NewTarget());
        // One error, naming the file, the object's path ID and its class.
        ASSERT_EQ(1u, log.texts().size());
        EXPECT_NE(std::string::npos, log.texts()[0].find("Mismatched serialization in the builtin class 'FileTestObject'."));
        EXPECT_NE(std::string::npos,
                  log.texts()[0].find("(file \"" + path + "\", path ID 1, class FileTestObject)"))
            << log.texts()[0];
    }
    // Released: one line counts the others.
    ASSERT_EQ(2u, log.texts().size());
    EXPECT_EQ("2 more objects of \"" + path + "\" could not be read as stored.", log.texts()[1]);
}

// The flags come from how the file is opened, not from its data: the same bytes opened without
// kBuiltinResourceFile carry no such mark. 0x3F is the six lowest bits set.
TEST_F(SerializedFileReaderTest, BuiltinResourceObjectsGetEveryHideFlag)
{
    SerializedFileBuilder builder = TestFile(15, false, {1});
    OpenedFile file(Write(builder, "builtin"), kBuiltinResourceFile);
    ASSERT_EQ(0, file.result);
    FileTestObject& object = NewTarget();
    file->ReadObject(1, kCreateObjectDefault, true, nullptr, nullptr, object);
    EXPECT_EQ(0x3F, object.GetHideFlags());
}

// Every case starts from a valid one-object file and spoils one thing, so a failure points at one
// check in the reader. New checks on the header, the metadata or the tables can be covered by
// adding a row.
TEST_F(SerializedFileReaderTest, BadFilesFailToOpen)
{
    typedef std::function<void(SerializedFileBuilder&)> Corruption;
    struct Case
    {
        const char* what;
        int version;
        Corruption corrupt;
    };
    // Several values sit on a limit. 19 bytes is one short of the header. The object at 0xFFFFFFF0
    // with size 0x20 ends at 0x10 when added in 32 bits, which would look like a valid end, so the
    // reader must add in a wider type. Version 8 has its own rows because its metadata lies at the
    // end of the file.
    const Case cases[] = {
        {"shorter than a header", 15, [](SerializedFileBuilder& b) { b.Truncate(19); }},
        {"metadata size all ones", 15,
         [](SerializedFileBuilder& b) { b.PatchHeader(SerializedFileBuilder::kHeaderMetadataSize, 0xFFFFFFFF); }},
        {"version 1", 15, [](SerializedFileBuilder& b) { b.PatchHeader(SerializedFileBuilder::kHeaderVersion, 1); }},
        {"old file, metadata size 0", 8,
         [](SerializedFileBuilder& b) { b.PatchHeader(SerializedFileBuilder::kHeaderMetadataSize, 0); }},
        {"old file, metadata larger than the file", 8,
         [](SerializedFileBuilder& b) { b.PatchHeader(SerializedFileBuilder::kHeaderMetadataSize, 100000); }},
        {"data offset beyond the file", 15,
         [](SerializedFileBuilder& b) { b.PatchHeader(SerializedFileBuilder::kHeaderDataOffset, 100000); }},
        {"file size beyond the readable length", 15,
         [](SerializedFileBuilder& b) { b.PatchHeader(SerializedFileBuilder::kHeaderFileSize, 100000); }},
        {"cut short", 15, [](SerializedFileBuilder& b) { b.Truncate(60); }},
        {"byte-order byte 2", 15, [](SerializedFileBuilder& b) { b.PatchByteOrderByte(2); }},
        {"old byte-order byte 2", 8, [](SerializedFileBuilder& b) { b.PatchByteOrderByte(2); }},
        {"metadata ending inside a type tree", 15,
         [](SerializedFileBuilder& b) { b.PatchHeader(SerializedFileBuilder::kHeaderMetadataSize, 70); }},
        {"empty metadata", 15,
         [](SerializedFileBuilder& b) { b.PatchHeader(SerializedFileBuilder::kHeaderMetadataSize, 0); }},
        {"empty metadata, version 12", 12,
         [](SerializedFileBuilder& b) { b.PatchHeader(SerializedFileBuilder::kHeaderMetadataSize, 0); }},
        {"metadata cut short", 15,
         [](SerializedFileBuilder& b) { b.PatchHeader(SerializedFileBuilder::kHeaderMetadataSize, 30); }},
        {"negative type count", 15, [](SerializedFileBuilder& b) { b.PatchCount(SerializedFileBuilder::kTypeCount, -1); }},
        {"negative object count", 15,
         [](SerializedFileBuilder& b) { b.PatchCount(SerializedFileBuilder::kObjectCount, -1); }},
        {"negative script count", 15,
         [](SerializedFileBuilder& b) { b.PatchCount(SerializedFileBuilder::kScriptTypeCount, -1); }},
        {"negative external count", 15,
         [](SerializedFileBuilder& b) { b.PatchCount(SerializedFileBuilder::kExternalCount, -1); }},
        {"huge object count", 15,
         [](SerializedFileBuilder& b) { b.PatchCount(SerializedFileBuilder::kObjectCount, 0x7FFFFFFF); }},
        {"object overflowing 32 bits", 15,
         [](SerializedFileBuilder& b) { b.PatchObjectPlacement(1, 0xFFFFFFF0u, 0x20); }},
        {"object past the data", 15, [](SerializedFileBuilder& b) { b.PatchObjectPlacement(1, 0, 100000); }},
        {"unknown target platform", 15, [](SerializedFileBuilder& b) { b.SetTargetPlatform(9); }},
    };
    for (const Case& c : cases)
    {
        SerializedFileBuilder builder = TestFile(c.version, false, {1});
        c.corrupt(builder);
        // The same name is used again for each case; the file of the case before has been released
        // by then.
        OpenedFile file(Write(builder, "bad"));
        EXPECT_EQ(-1, file.result) << c.what;
    }

    SerializedFileBuilder builder = TestFile(15, false, {1});
    builder.SetTargetPlatform(9);
    LogRecorder log;
    OpenedFile file(Write(builder, "platform"));
    EXPECT_TRUE(Logged(log, "The file can not be loaded because it was created for another build target that is not "
                            "compatible with this platform.\nPlease make sure to build AssetBundles using the build "
                            "target platform that it is used by.\nFile's Build target is: 9"));
}

// A count is read before its records, so it has to be compared with the bytes left before memory
// is reserved for it. The test gives counts that pass a loose bound and runs under a memory limit,
// so a table sized too early fails instead of just being slow.
TEST_F(SerializedFileReaderTest, TableCountsTheMetadataLeftCannotHoldAreRefusedBeforeTheTablesAreMade)
{
    // Each count is the largest that a bound of 20 bytes per object, 8 per
    // script reference or 1 per external lets through for a metadata block
    // with a 4 MiB user-information string; records of these versions take
    // more. Sized before their records are read, the externals alone would
    // take 56 bytes per metadata byte (15 GB for 256 MiB of inflated bundle).
    const size_t padding = 4u << 20;
    struct Case
    {
        const char* table;
        int version;
        SerializedFileBuilder::CountField field;
        int32_t count;
    };
    const Case cases[] = {
        {"objects", 15, SerializedFileBuilder::kObjectCount, (int32_t)(padding / 20)},
        {"objects", 14, SerializedFileBuilder::kObjectCount, (int32_t)(padding / 20)},
        {"script references", 15, SerializedFileBuilder::kScriptTypeCount, (int32_t)(padding / 8)},
        {"externals", 15, SerializedFileBuilder::kExternalCount, (int32_t)padding},
        {"externals", 9, SerializedFileBuilder::kExternalCount, (int32_t)padding},
        {"externals", 5, SerializedFileBuilder::kExternalCount, (int32_t)(padding / 2)},
    };
    // The files are built in the parent, before the limit exists, so the builder's own memory does
    // not count against it.
    std::vector<std::vector<uint8_t> > files;
    for (const Case& c : cases)
    {
        SerializedFileBuilder builder = TestFile(c.version, false, {1});
        builder.AddExternal("library/other.assets");
        builder.SetUserInformation(std::string(padding, 'x'));
        builder.PatchCount(c.field, c.count);
        files.push_back(builder.Build());
    }
    // Read from memory: the child has no asynchronous read thread.
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        // Room for the metadata buffer, not for tables sized by the counts.
        checks.Expect(!filestest::kAddressSpaceLimitsHold || filestest::LimitAddressSpaceGrowth(48u << 20),
                      "address space limited");
        for (size_t i = 0; i < files.size(); ++i)
        {
            const Case& c = cases[i];
            const std::string name = std::string(c.table) + ", version " + std::to_string(c.version);
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            bytes.assign(files[i].data(), files[i].data() + files[i].size());
            LogRecorder log;
            SerializedFile* file = ORVEL_NEW(SerializedFile, kMemSerialization)();
            ResourceImageGroup images;
            const int result = file->InitializeReadFromSource(ORVEL_NEW(MemoryCacheReader, kMemFile)(bytes), images,
                                                              kNoTransferInstructionFlags, 0, 0xFFFFFFFF);
            file->Release();
            // The result alone is not enough: the file could also be refused later, for running
            // out of data. The message proves that the count itself was the reason.
            checks.Expect(result == -1, name + ": refused");
            checks.Expect(Logged(log, "The serialized file \"MemoryStream\" claims " + std::to_string(c.count) + " " +
                                          c.table),
                          name + ": the reader names the table");
        }
        checks.Exit();
    });

    // The largest counts the records can fill are read.
    for (int version : {15, 14, 9, 5})
    {
        SerializedFileBuilder builder = TestFile(version, false, {1, 2, 3});
        builder.AddExternal("library/a.assets");
        builder.AddExternal("library/b.assets");
        // Versions below 11 do not write the script table, so there is nothing to add for 9 and 5.
        if (version >= 11)
            builder.AddScriptType(1, 5);
        OpenedFile file(Write(builder, "full-v" + std::to_string(version)));
        EXPECT_EQ(0, file.result) << version;
        EXPECT_EQ(2u, file->GetExternalRefs().size()) << version;
    }
}

TEST_F(SerializedFileReaderTest, UnknownPathIDsAndTheTableQueries)
{
    SerializedFileBuilder builder(15, false);
    builder.SetTypeTreesPresent(false);
    // The objects are added as 5, 2, 9 and listed below as 2, 5, 9, in path-ID order. Only 322,
    // the class of object 5, can be created by the registry, yet the highest ID also counts the
    // others and gives 9.
    builder.AddObject(5, FileTestObject::kClassID, TestObjectBytes(1, 0, "", false));
    builder.AddObject(2, 299, TestObjectBytes(1, 0, "", false));
    builder.AddObject(9, 8, TestObjectBytes(1, 0, "", false));
    OpenedFile file(Write(builder, "table"));
    ASSERT_EQ(0, file.result);

    dynamic_array<int64_t> ids;
    file->GetAllFileIDs(ids);
    EXPECT_EQ(std::vector<int64_t>({5}), std::vector<int64_t>(ids.begin(), ids.end()))
        << "only classes the registry can create";
    ids.clear();
    file->GetAllFileIDsUnchecked(ids);
    EXPECT_EQ(std::vector<int64_t>({2, 5, 9}), std::vector<int64_t>(ids.begin(), ids.end()));
    EXPECT_EQ(9, file->GetHighestID());
    EXPECT_FALSE(file->IsAvailable(3));

    FileTestObject& object = NewTarget();
    object.number = 77;
    bool changed = true;
    // An ID that is not in the table must leave the object untouched, still report the layout as
    // unchanged and keep no reference to the file, so the count remains at the one held by
    // OpenedFile.
    file->ReadObject(3, kCreateObjectDefault, true, nullptr, &changed, object);
    EXPECT_EQ(77, object.number);
    EXPECT_FALSE(changed);
    EXPECT_EQ(1, file->GetRefCount());
}

// These helpers need no persistent manager, so the test uses neither the fixture nor its folder.
TEST(SerializedFileHelpers, AlignmentAndTextFiles)
{
    dynamic_array<uint8_t> data;
    data.push_back(1);
    Write4Alignment(data);
    EXPECT_EQ(4u, data.size());
    // The second call finds a multiple of 4 and must add nothing; padding is 0 to 3 bytes, never
    // 4.
    Write4Alignment(data);
    EXPECT_EQ(4u, data.size());

    const uint8_t buffer[16] = {};
    const uint8_t* cursor = buffer + 5;
    // The offset is measured from the start of the buffer, not from the address: 5 moves up to 8.
    Read4Alignment(buffer, cursor, buffer + 16);
    EXPECT_EQ(buffer + 8, cursor);

    TemporaryFolder folder;
    ASSERT_TRUE(SerializedFileBuilder::WriteBytesToFile(folder.File("text"), {'%', 'Y', 'A', 'M', 'L', ' ', '1', '.', '1', '\n'}));
    ASSERT_TRUE(SerializedFileBuilder::WriteBytesToFile(folder.File("binary"), {0, 0, 0, 1}));
    EXPECT_TRUE(IsSerializedFileTextFile(folder.File("text")));
    EXPECT_FALSE(IsSerializedFileTextFile(folder.File("binary")));
    // A file that cannot be opened counts as not being text, so callers get false rather than an
    // error.
    EXPECT_FALSE(IsSerializedFileTextFile(folder.File("missing")));
}
}
