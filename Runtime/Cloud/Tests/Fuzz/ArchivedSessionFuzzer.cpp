// Arbitrary bytes as the files of an archived session folder ("e", "s", "g"
// and "d"), read back, turned into a data block and a delete-failure report,
// and found and uploaded by the dispatcher's search over a fake REST client
// whose posts all succeed: no crash, no endless loop, bounded memory.

#include <cstdlib>
#include <cstring>
#include <string>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Cloud/Service/CloudJobScheduler.h"
#include "Runtime/Cloud/Service/CloudUploadPolicy.h"
#include "Runtime/Cloud/Service/DataDispatcher.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
/// Runs every job at once, on the calling thread.
class InlineCloudScheduler : public ICloudJobScheduler
{
public:
    bool Initialize() override { return true; }
    void Close() override {}
    // The job has finished before this returns, so a search step that hands work to the scheduler
    // finds its result ready and the run needs no second thread or waiting.
    bool ScheduleJob(CloudJobFunction function, void* data) override
    {
        function(data);
        return true;
    }
};

/// Answers every post with success on the next poll.
class AcceptingRestClient : public RestClient<WWWRestHeaderMap>
{
public:
    void Cleanup() override {}
    bool PerformGet() override { return false; }
    bool PerformPost() override
    {
        // The post is just noted here. Completion waits for the next PlayerLoopHandler, so the
        // dispatcher does not see its callback run inside its own PerformPost call.
        m_Pending = true;
        ++posts;
        return true;
    }
    bool IsDone() override { return m_Pending; }
    void Abort() override {}
    bool NeedsPolling() override { return true; }
    void PlayerLoopHandler() override
    {
        if (!m_Pending || m_Downloader == nullptr)
            return;
        // Cleared before the callback: if the callback starts another post, that post sets the
        // flag again and must still be pending on the next poll.
        m_Pending = false;
        m_Downloader->OnCompleteContent();
    }
    uint32_t GetResponseStatus() override { return 200; }
    const WWWRestHeaderMap& GetResponseHeaders() override { return m_ResponseHeaders; }

    // Read by the frame loop of the fuzz entry, which stops once 48 posts have been made.
    int posts = 0;

private:
    bool m_Pending = false;
};

bool AllowEveryHost(const std::string&)
{
    return true;
}

int RemoveFuzzEntry(const char* path, const struct stat*, int, struct FTW*)
{
    // A non-zero result ends the nftw walk, so an entry that cannot be removed stops the clearing
    // at that point.
    return remove(path);
}

std::string ScratchArchive()
{
    static std::string root;
    if (root.empty())
    {
        root = testsupport::MakeTemporaryFolder("orvel-cloud-fuzz");
        if (root.empty())
            abort();
        // The handler can use root without capturing it because root is static. It is registered
        // after root was constructed, so at exit it runs before root is destroyed.
        atexit([] { testsupport::RemoveTree(root); });
    }
    return root + "/ArchivedEvents";
}

void WriteFuzzFile(const std::string& path, const std::string& bytes)
{
    // A file that cannot be opened is skipped silently; the folder then simply lacks it.
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}

bool InitializeArchiveFuzzer()
{
    FuzzEntrySupport::InitializeFuzzEntry();
    FileSystem::Start();
    SetCloudUploadCheck(&AllowEveryHost);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static makes the set-up run once per process, at the first input.
    static const bool initialized = InitializeArchiveFuzzer();
    (void)initialized;
    const std::string archive = ScratchArchive();
    // The folder of the previous input goes first, so that a result depends on the current bytes
    // alone. FTW_DEPTH visits the contents before their directory, which remove needs since it
    // cannot delete a full directory; FTW_PHYS keeps the walk from following links.
    nftw(archive.c_str(), &RemoveFuzzEntry, 16, FTW_DEPTH | FTW_PHYS);
    mkdir(archive.c_str(), 0755);
    // The name has the form Archive gives: a stamp of seconds times 100000 plus a counter, a dot
    // and eight hex digits. Here that is 1700000000 seconds with counter 0.
    const std::string folder = archive + "/170000000000000.12345678";
    mkdir(folder.c_str(), 0755);

    // One byte of choices, two lengths, then the bytes of "s", "g" and "e".
    FuzzEntrySupport::InputCursor input(data, size);
    const uint8_t choices = input.Byte();
    // Counted in steps of four, so one byte reaches headers of up to 1020 bytes.
    const size_t headerLength = input.Byte() * 4u;
    const size_t groupLength = input.Byte();
    std::string rest((const char*)data + (size - input.Left()), input.Left());
    const std::string header = rest.substr(0, headerLength);
    // Cut by the length really taken, not by headerLength: substr throws when its start lies past
    // the end. With 5 bytes left and a headerLength of 12, header takes the 5 and rest becomes
    // empty.
    rest = rest.substr(header.size());
    const std::string group = rest.substr(0, groupLength);
    const std::string events = rest.substr(group.size());
    WriteFuzzFile(folder + "/e", events);
    WriteFuzzFile(folder + "/s", header);
    if (choices & 1)
        WriteFuzzFile(folder + "/g", group);
    if (choices & 2)
        WriteFuzzFile(folder + "/d", "");

    char buffer[2048];
    SessionContainer container;
    container.m_ArchiveFolder = archive;
    // Bit 4 offers 7 bytes of the buffer instead of 2048, so that even short lines run across
    // several reads. The result is ignored, as a damaged folder may fail to restore.
    container.Restore("170000000000000.12345678", buffer, (choices & 4) ? 7 : sizeof(buffer));
    std::string block;
    // The upper four bits give a maximum from 1 to 16; choices of 0x2c gives 3.
    container.GetJsonDataBlock((choices >> 4) + 1, "header", "events", block);
    container.GetDeleteErrorJsonDataBlock("header", "events", block);
    // Events are read from the input's own bytes, so more events than bytes would mean that the
    // parser makes them up.
    if (container.m_Events.GetEventCount() > size + 1)
        abort();
    container.ResetData();

    InlineCloudScheduler scheduler;
    AcceptingRestClient client;
    CloudServiceConfig config;
    config.m_EventsEndPoint = "http://127.0.0.1/record";
    // Bits 5 and 6 give 0 to 3, so the zero limit is tried as well.
    config.m_MaxEventsPerBlock = (choices >> 5) & 3;
    if (choices & 8)
        config.m_EventsKey.clear();
    DataDispatcher dispatcher(client);
    // The dispatcher gets the same buffer that Restore used. Buffer, scheduler and client are
    // declared before it and so outlive it.
    dispatcher.Initialize(archive, buffer, sizeof(buffer), scheduler);
    dispatcher.Start(config);
    // Two bounds end the run even if the search keeps finding the same folder: 64 polls or 48
    // posts.
    for (int frame = 0; frame < 64 && client.posts < 48; ++frame)
        dispatcher.PlayerLoopHandler();
    dispatcher.Stop();
    dispatcher.Close();
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    // The first three bytes of each seed are the choices and the two lengths. They are built with
    // an explicit size because a zero byte would end a plain C string. The fourth seed's 0x2c sets
    // bits 4, 8 and 32: reads of 7 bytes, no events key and one event per block.
    const std::string seeds[] = {
        std::string("\x00\x03\x00", 3) + "{\"app\":\"x\"}" + "{\"a\":1}\n(4){\"a\":2}\n(3){\"a\":3}\n",
        std::string("\x01\x01\x04", 3) + "{\"s\"}" + "shop" + "(abc)x\n(9)\n\nlast without end",
        std::string("\x02\x00\x00", 3) + "{\"done\":1}\n",
        std::string("\x2c\x00\x00", 3) + "\n\n(99999999999)x\n" + std::string(3000, 'y') + "\n",
        std::string("\x04\x02\x00", 3) + "{\"h\":1}" + std::string(5000, 'z') + "\n{}\n",
    };
    int index = 0;
    for (const std::string& seed : seeds)
        FuzzEntrySupport::WriteSeed(folder, "archived-" + std::to_string(index++), seed.data(), seed.size());
}
