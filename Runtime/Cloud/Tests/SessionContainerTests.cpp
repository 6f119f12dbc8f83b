// Session containers and their archive folders: the event lines of "e", the
// folder name, reading back in chunks, the data block and the delete-failure
// report, and what a damaged folder reads as.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Cloud/Service/SessionContainer.h"
#include "Runtime/Cloud/Tests/CloudServiceTestSupport.h"
#include "Runtime/Core/Hash/SpookyV2.h"
#include "Runtime/FileIO/FileUtilities.h"

namespace
{
// A file that does not exist gives an empty string, the same as an empty file.
std::string ReadCloudFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteCloudFile(const std::string& path, const std::string& text)
{
    // Opening truncates what was there, and the temporary stream closes at the end of the
    // statement, so the text can be read by the next one.
    std::ofstream(path, std::ios::binary) << text;
}

class SessionContainerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Container.m_ArchiveFolder = m_Folder.Path(); }
    // This covers m_Container alone. A test that fills another container has to reset it itself,
    // and also before restoring into it again.
    void TearDown() override { m_Container.ResetData(); }

    // Adds to m_Container unless another container is given. The reference from Create is released
    // here, so the container must hold its own for the event to last until the checks.
    void Add(const std::string& data, CloudEventFlags flags = 0, SessionContainer* container = nullptr)
    {
        CloudEventInfo* event = CloudEventInfo::Create(data, std::string(), flags);
        (container != nullptr ? *container : m_Container).AddEvent(event);
        event->Release();
    }
    std::string FolderPath(const SessionContainer& container) const
    {
        return m_Folder.Path() + "/" + container.m_FolderName;
    }
    /// Writes "e" (and "s") of a folder by hand and restores it with the given chunk size.
    bool RestoreFrom(const std::string& events, size_t chunk, SessionContainer& into)
    {
        // The folder is the same at each call: "e" is replaced, while an "s" that a test put there
        // stays and is read as well. Just "e" is written here.
        const std::string folder = m_Folder.Path() + "/1.00000000";
        CreateDirectory(folder);
        WriteCloudFile(folder + "/e", events);
        // The buffer ends with this call, but the tests read the events afterwards, so restored
        // data must not point into it.
        std::vector<char> buffer(chunk);
        into.m_ArchiveFolder = m_Folder.Path();
        return into.Restore("1.00000000", buffer.data(), buffer.size());
    }

    // The folder name test relies on this clock standing at 1700000000 seconds.
    CloudTestClock m_Clock;
    CloudScratchFolder m_Folder;
    SessionContainer m_Container;
};

// A flag value of zero writes no prefix, others stand in parentheses before the data. The second
// container starts empty, so what it holds can come only from the files.
TEST_F(SessionContainerTest, EventLinesCarryNonZeroFlagsAndRestoreAsWritten)
{
    m_Container.m_SessionHeader.SetText("{\"s\":1}");
    Add("{\"a\":1}", 0);
    Add("{\"a\":2}", 4);
    Add("{\"a\":3}", 3);
    ASSERT_TRUE(m_Container.Archive());
    // A successful archive clears the mark that says the files are behind the events.
    EXPECT_FALSE(m_Container.m_Dirty);
    EXPECT_EQ("{\"a\":1}\n(4){\"a\":2}\n(3){\"a\":3}\n", ReadCloudFile(FolderPath(m_Container) + "/e"));
    EXPECT_EQ("{\"s\":1}", ReadCloudFile(FolderPath(m_Container) + "/s"));

    SessionContainer restored;
    restored.m_ArchiveFolder = m_Folder.Path();
    char buffer[2048];
    ASSERT_TRUE(restored.Restore(m_Container.m_FolderName, buffer, sizeof(buffer)));
    ASSERT_EQ(3u, restored.m_Events.GetEventCount());
    const CloudEventFlags flags[] = { 0, 4, 3 };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(flags[i], restored.m_Events.GetEvent(i)->m_Flags);
        EXPECT_EQ(m_Container.m_Events.GetEvent(i)->m_Data, restored.m_Events.GetEvent(i)->m_Data);
    }
    EXPECT_EQ("{\"s\":1}", restored.m_SessionHeader.GetText());
    restored.ResetData();
}

TEST_F(SessionContainerTest, LinesParseByTheirParentheses)
{
    // A prefix counts only if the line starts with digits between parentheses, and one pair is
    // taken: "(12)(3)y" gives flags 12 and data "(3)y". Without digits or a closing parenthesis
    // the whole line is data. A number too large for the flags is still removed, but reads as 0. A
    // carriage return stays part of the data.
    struct Case
    {
        const char* line;
        CloudEventFlags flags;
        const char* data;
    } cases[] = {
        { "(abc)x", 0, "(abc)x" },
        { "(9)", 9, "" },
        { "(12)(3)y", 12, "(3)y" },
        { "(7", 0, "(7" },
        { "()z", 0, "()z" },
        { "(99999999999)big", 0, "big" },
        { "plain\r", 0, "plain\r" },
    };
    for (const Case& c : cases)
    {
        SessionContainer container;
        container.ParseEventData(c.line, strlen(c.line));
        ASSERT_EQ(1u, container.m_Events.GetEventCount()) << c.line;
        EXPECT_EQ(c.flags, container.m_Events.GetEvent(0)->m_Flags) << c.line;
        EXPECT_EQ(c.data, container.m_Events.GetEvent(0)->m_Data) << c.line;
        container.ResetData();
    }
    // An empty line is no event, whereas "(9)" is an event with empty data.
    SessionContainer empty;
    empty.ParseEventData("", 0);
    EXPECT_EQ(0u, empty.m_Events.GetEventCount());
}

TEST_F(SessionContainerTest, RestoreReadsLinesAcrossChunksAndDropsAnUnfinishedLast)
{
    // The line is 4999 bytes long and starts at offset 2 of the file, so with chunks of 2048 it
    // begins in the first, fills the second and ends in the third.
    const std::string longData = "{\"k\":\"" + std::string(5000 - 9, 'x') + "\"}";
    SessionContainer restored;
    // Five pieces give three events: the empty line adds none, and the last piece is dropped
    // because no line feed shows that it was written to its end.
    ASSERT_TRUE(RestoreFrom("a\n" + longData + "\n\nb\nunfinished", 2048, restored));
    ASSERT_EQ(3u, restored.m_Events.GetEventCount());
    EXPECT_EQ("a", restored.m_Events.GetEvent(0)->m_Data);
    EXPECT_EQ(longData, restored.m_Events.GetEvent(1)->m_Data);
    EXPECT_EQ("b", restored.m_Events.GetEvent(2)->m_Data);
    restored.ResetData();

    // One byte at a time gives the same lines.
    ASSERT_TRUE(RestoreFrom("(2)a\nb\n", 1, restored));
    // With a chunk of one byte even the flags prefix is split between reads, so it can be parsed
    // only once the line is complete.
    ASSERT_EQ(2u, restored.m_Events.GetEventCount());
    EXPECT_EQ(2u, restored.m_Events.GetEvent(0)->m_Flags);
    restored.ResetData();
}

TEST_F(SessionContainerTest, OverlongLinesAndFilesAreSkipped)
{
    // One byte over the limit, the shortest line that must be dropped.
    const std::string huge(SessionContainer::kMaxArchivedLineLength + 1, 'h');
    SessionContainer restored;
    // The long line is passed over up to its line feed. Reading goes on behind it, and the restore
    // still succeeds with both neighbours.
    ASSERT_TRUE(RestoreFrom("a\n" + huge + "\nb\n", 2048, restored));
    ASSERT_EQ(2u, restored.m_Events.GetEventCount());
    EXPECT_EQ("a", restored.m_Events.GetEvent(0)->m_Data);
    EXPECT_EQ("b", restored.m_Events.GetEvent(1)->m_Data);
    restored.ResetData();

    // An overlong session header is not read; the events still are.
    WriteCloudFile(m_Folder.Path() + "/1.00000000/s", huge);
    // The folder exists from the first restore, and RestoreFrom leaves its "s" alone, so the long
    // header is found here.
    ASSERT_TRUE(RestoreFrom("a\n", 2048, restored));
    EXPECT_TRUE(restored.m_SessionHeader.IsEmpty());
    restored.ResetData();
}

// A missing folder, a null buffer of size zero and an empty "e" without a header each make the
// restore fail.
TEST_F(SessionContainerTest, RestoreFailsWithoutEventsOrBuffer)
{
    SessionContainer restored;
    restored.m_ArchiveFolder = m_Folder.Path();
    char buffer[16];
    EXPECT_FALSE(restored.Restore("missing", buffer, sizeof(buffer)));
    CreateDirectory(m_Folder.Path() + "/2.00000000");
    WriteCloudFile(m_Folder.Path() + "/2.00000000/e", "a\n");
    EXPECT_FALSE(restored.Restore("2.00000000", nullptr, 0));
    WriteCloudFile(m_Folder.Path() + "/2.00000000/e", "");
    EXPECT_FALSE(restored.Restore("2.00000000", buffer, sizeof(buffer)));
    WriteCloudFile(m_Folder.Path() + "/2.00000000/s", "{}");
    // The same empty "e" is now enough because a session header exists: a folder fails for lack of
    // content only if it has neither.
    EXPECT_TRUE(restored.Restore("2.00000000", buffer, sizeof(buffer)));
    restored.ResetData();
}

// The purge takes events from the front: of 0 to 5, the first four go. "e" already holds all six
// lines, so the second archive has to write the file anew; appending would leave the purged events
// in it.
TEST_F(SessionContainerTest, ArchivingAgainAfterAPurgeRewritesTheEvents)
{
    for (int i = 0; i < 6; ++i)
        Add("{\"n\":" + std::to_string(i) + "}");
    ASSERT_TRUE(m_Container.Archive());
    m_Container.PurgeEvents(4);
    EXPECT_TRUE(m_Container.m_Dirty);
    ASSERT_TRUE(m_Container.Archive());
    EXPECT_EQ("{\"n\":4}\n{\"n\":5}\n", ReadCloudFile(FolderPath(m_Container) + "/e"));
}

TEST_F(SessionContainerTest, FolderNameIsTheStampAndTheHeaderHash)
{
    const std::string header = "{\"app\":\"x\"}";
    m_Container.m_SessionHeader.SetText(header);
    // Read before Archive, which uses the counter for the name and moves it on.
    const uint16_t counter = SessionContainer::PeekFolderCounter();
    Add("{}");
    ASSERT_TRUE(m_Container.Archive());
    // Both seeds are part of the folder name's format: with other values the same header would
    // give a different name.
    uint64_t hash1 = 305419896;
    uint64_t hash2 = 305419896;
    SpookyHash::Hash128(header.data(), header.size(), &hash1, &hash2);
    char expected[64];
    // The stamp leaves five decimal digits for the counter, so counter 7 gives 170000000000007.
    // After the dot come the low 32 bits of the first hash, padded to eight hex digits.
    snprintf(expected, sizeof(expected), "%llu.%08x",
             (unsigned long long)((uint64_t)1700000000 * 100000 + counter), (unsigned)(hash1 & 0xFFFFFFFF));
    EXPECT_EQ(expected, m_Container.m_FolderName);
    // No group was set, so no "g" is written.
    EXPECT_FALSE(IsFileCreated(FolderPath(m_Container) + "/g"));

    // A second container in the same second differs in the counter part only.
    SessionContainer second;
    second.m_ArchiveFolder = m_Folder.Path();
    second.m_SessionHeader.SetText(header);
    second.m_Group.SetText("shop");
    Add("{}", 0, &second);
    ASSERT_TRUE(second.Archive());
    EXPECT_EQ(m_Container.m_DataId + 1, second.m_DataId);
    // The part from the dot on is equal although the second container has a group: the hash covers
    // the session header and not the group.
    EXPECT_EQ(m_Container.m_FolderName.substr(m_Container.m_FolderName.find('.')),
              second.m_FolderName.substr(second.m_FolderName.find('.')));
    EXPECT_EQ("shop", ReadCloudFile(FolderPath(second) + "/g"));
    EXPECT_EQ(0u, SessionContainer::GetIndexFromDataId(second.GetTimerDataId()));
    second.ResetData();
}

TEST_F(SessionContainerTest, DataBlockSkipsEmptyEventsWithinTheMaximum)
{
    m_Container.m_SessionHeader.SetText("{\"s\":1}");
    Add("{\"e\":1}");
    Add("{\"e\":2}");
    Add("");
    Add("{\"e\":4}");
    // The maximum counts the events looked at, empty ones included. With 3 the block looks at
    // events 1, 2 and the empty one and so holds two; with 4 it reaches the last and holds three.
    // A maximum beyond the count takes what there is, and 0 leaves the block empty, without even
    // the header.
    struct Case
    {
        size_t maximum;
        bool header;
        const char* block;
    } cases[] = {
        { 3, true, "{\"header\":{\"s\":1},\"events\":[{\"e\":1},{\"e\":2}]}" },
        { 4, true, "{\"header\":{\"s\":1},\"events\":[{\"e\":1},{\"e\":2},{\"e\":4}]}" },
        { 1, false, "{\"events\":[{\"e\":1}]}" },
        { 9, false, "{\"events\":[{\"e\":1},{\"e\":2},{\"e\":4}]}" },
        { 0, true, "" },
    };
    for (const Case& c : cases)
    {
        // An empty header leaves out its key altogether instead of writing an empty value.
        m_Container.m_SessionHeader.SetText(c.header ? "{\"s\":1}" : "");
        std::string block;
        m_Container.GetJsonDataBlock(c.maximum, "header", "events", block);
        EXPECT_EQ(c.block, block) << c.maximum;
    }
}

// The flags are set by hand, so no real deletion has to fail. The two files get opposite values,
// so that swapped files or swapped flags would show in the text.
TEST_F(SessionContainerTest, DeleteFailureReportHasTheFourFlagsAsDigits)
{
    m_Container.m_SessionHeader.SetText("{\"s\":1}");
    m_Container.m_FolderName = "F";
    m_Container.m_EventsFileDeleted = true;
    m_Container.m_EventsFileLocked = false;
    m_Container.m_HeaderFileDeleted = false;
    m_Container.m_HeaderFileLocked = true;
    std::string report;
    EXPECT_EQ(1, m_Container.GetDeleteErrorJsonDataBlock("h", "ev", report));
    EXPECT_EQ("{\"h\":{\"s\":1},\"ev\":{\"type\":\"error\",\"name\":\"delete_failed\",\"custom_params\":{\"path\":\"" +
                  m_Folder.Path() +
                  "\",\"folder\":\"F\",\"files\":[{\"name\":\"e\",\"result\":1,\"locked\":0},{\"name\":\"s\","
                  "\"result\":0,\"locked\":1}]}}}",
              report);
}

TEST_F(SessionContainerTest, DispatchedMarkAndDeletion)
{
    Add("{}");
    ASSERT_TRUE(m_Container.Archive());
    // A copy, so that the checks after the deletion ask about the same folder whatever the
    // container does with its own name.
    const std::string name = m_Container.m_FolderName;
    EXPECT_FALSE(m_Container.IsDispatched(name));
    m_Container.MarkAsDispatched(name);
    EXPECT_TRUE(m_Container.IsDispatched(name));
    EXPECT_TRUE(m_Container.DeleteArchive(name));
    // The dispatched mark must not keep the folder from being removed.
    EXPECT_FALSE(IsDirectoryCreated(m_Folder.Path() + "/" + name));
    EXPECT_FALSE(m_Container.m_FolderLocked);
}

// A plain file takes the name of the folder, so the folder cannot be made. The container must stay
// dirty and keep its event, or a later attempt would have nothing to write.
TEST_F(SessionContainerTest, ArchiveFailsWhereAFileBlocksTheFolder)
{
    Add("{}");
    m_Container.m_FolderName = "blocked";
    WriteCloudFile(m_Folder.Path() + "/blocked", "x");
    EXPECT_FALSE(m_Container.Archive());
    EXPECT_TRUE(m_Container.m_Dirty);
    EXPECT_EQ(1u, m_Container.m_Events.GetEventCount());
}
} // namespace
