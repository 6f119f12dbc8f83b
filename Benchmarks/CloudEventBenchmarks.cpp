// The cloud event service's disk and text work against the plain C library
// doing the same: archiving and restoring a container of 10,000 events
// against writing and reading its text through one FILE; 10,000 queued
// events until their container is archived against writing the same lines in
// a loop; a data block of 1,000 events against appending their texts to one
// string.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Runtime/Cloud/Service/CloudJobScheduler.h"
#include "Runtime/Cloud/Service/SessionEventManager.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/FileUtilities.h"

namespace
{
// The archive, queue and plain C benchmarks share this count, so their times per pass can be set
// side by side.
const int kCloudBenchEvents = 10000;
const int kCloudBenchBlockEvents = 1000;

// The index is the only part that changes, so event sizes differ just by its digits: index 7 gives
// "n":7 and index 9999 gives "n":9999.
std::string CloudBenchEvent(int i)
{
    return "{\"type\":\"custom\",\"name\":\"level_done\",\"n\":" + std::to_string(i) + ",\"score\":12345}";
}

/// A scratch folder for the benchmarks, with the file system started.
const std::string& CloudBenchFolder()
{
    // Made on the first call and kept for the whole process, so the benchmarks below work in one
    // folder and get the same path each time.
    static std::string folder;
    if (folder.empty())
    {
        if (gFileSystem == nullptr)
            FileSystem::Start();
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/orvel-cloud-bench-XXXXXX";
        folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        atexit([] { DeleteFileOrDirectory(folder); });
    }
    return folder;
}

// Every third event, at indices 0, 3, 6 and so on, is created with 2 as its last argument.
// CloudBenchLines puts "(2)" before the same indices, which keeps both data sets alike.
void FillCloudBenchContainer(SessionContainer& container, int count)
{
    for (int i = 0; i < count; ++i)
    {
        CloudEventInfo* event = CloudEventInfo::Create(CloudBenchEvent(i), std::string(), i % 3 == 0 ? 2 : 0);
        container.AddEvent(event);
        // Gives up the reference that came from Create; the pointer is not used after this.
        event->Release();
    }
}

// Builds the text for the stdio baseline, one line per event: index 0 starts with "(2){", index 1
// with "{". Change it together with FillCloudBenchContainer, or the two sides no longer handle the
// same amount of text.
std::string CloudBenchLines(int count)
{
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += (i % 3 == 0 ? "(2)" : "") + CloudBenchEvent(i) + "\n";
    return lines;
}

// The source container is filled once, outside the timing; a pass archives it and reads it back
// into a new container.
void BM_CloudArchiveRestore10000(benchmark::State& state)
{
    SessionContainer container;
    container.m_ArchiveFolder = CloudBenchFolder();
    container.m_SessionHeader.SetText("{\"app\":\"bench\"}");
    FillCloudBenchContainer(container, kCloudBenchEvents);
    std::vector<char> buffer(2048);
    for (auto _ : state)
    {
        // The events stay the same from pass to pass, so the container has to be marked as changed
        // again before each Archive.
        container.m_Dirty = true;
        container.Archive();
        SessionContainer restored;
        // Restore gets only the folder name, so the new container must first be told which parent
        // folder to look in.
        restored.m_ArchiveFolder = container.m_ArchiveFolder;
        restored.Restore(container.m_FolderName, buffer.data(), buffer.size());
        benchmark::DoNotOptimize(restored.m_Events.GetEventCount());
        // Inside the loop, so dropping the restored events counts towards the measured time.
        restored.ResetData();
    }
    container.DeleteArchive(container.m_FolderName);
    container.ResetData();
}
BENCHMARK(BM_CloudArchiveRestore10000)->Unit(benchmark::kMillisecond);

void BM_StdioWriteRead10000(benchmark::State& state)
{
    const std::string lines = CloudBenchLines(kCloudBenchEvents);
    const std::string path = CloudBenchFolder() + "/stdio-e";
    // As large as the whole text, so a single fread call takes it all.
    std::vector<char> buffer(lines.size());
    for (auto _ : state)
    {
        FILE* out = fopen(path.c_str(), "wb");
        fwrite(lines.data(), 1, lines.size(), out);
        // Closing flushes the stdio buffer, so the file is complete before it is opened again for
        // reading.
        fclose(out);
        FILE* in = fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(fread(buffer.data(), 1, buffer.size(), in));
        fclose(in);
    }
}
BENCHMARK(BM_StdioWriteRead10000)->Unit(benchmark::kMillisecond);

/// Counts the containers handed over as complete.
class CountingContainerListener : public ISessionContainerListener
{
public:
    void OnSessionContainerArchived(SessionContainer&) override {}
    void OnSessionContainerArchivedAndReady(SessionContainer&) override { ready.fetch_add(1); }
    // Atomic because the benchmark thread polls it while the notification may come from a
    // scheduler thread.
    std::atomic<int> ready{ 0 };
};

// Times the whole path of the events: Start opens a session, QueueEvent takes 10,000 events, and
// the pass ends only when the listener hears of a container that is archived and ready.
void BM_CloudQueueEvent10000(benchmark::State& state)
{
    CloudJobScheduler scheduler;
    scheduler.Initialize();
    SessionEventManager manager;
    manager.Initialize(CloudBenchFolder(), &scheduler);
    CountingContainerListener listener;
    manager.SetListener(&listener);
    // The texts are built beforehand, so formatting them is not timed.
    std::vector<std::string> events;
    for (int i = 0; i < kCloudBenchEvents; ++i)
        events.push_back(CloudBenchEvent(i));
    for (auto _ : state)
    {
        // Read before Start, so a container that becomes ready while events are still being queued
        // is not missed by the wait below.
        const int before = listener.ready.load();
        // The second argument equals the number of events queued below. Keep the two equal, since
        // the wait relies on a container becoming ready within the pass.
        manager.Start("{\"app\":\"bench\"}", kCloudBenchEvents, 3600);
        for (const std::string& data : events)
        {
            CloudEventInfo* event = CloudEventInfo::Create(data, std::string(), 0);
            manager.QueueEvent(event);
            event->Release();
        }
        while (listener.ready.load() == before)
            std::this_thread::yield();
        manager.Stop();
    }
    // The scheduler is closed before the containers are reset and their folder is removed, so this
    // clean-up follows its work.
    scheduler.Close();
    for (unsigned i = 0; i < SessionEventManager::kContainerCount; ++i)
        manager.GetContainer(i).ResetData();
    DeleteFileOrDirectory(CloudBenchFolder());
    // CloudBenchFolder creates the folder only once, so it is put back here for benchmarks that
    // run later and write to the same path.
    CreateDirectory(CloudBenchFolder());
}
// Real time is used because part of the work may run on other threads, which the CPU time of this
// thread would not show.
BENCHMARK(BM_CloudQueueEvent10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StdioWriteLines10000(benchmark::State& state)
{
    std::vector<std::string> lines;
    for (int i = 0; i < kCloudBenchEvents; ++i)
        lines.push_back(CloudBenchEvent(i) + "\n");
    const std::string path = CloudBenchFolder() + "/stdio-lines";
    for (auto _ : state)
    {
        FILE* out = fopen(path.c_str(), "wb");
        for (const std::string& line : lines)
            fwrite(line.data(), 1, line.size(), out);
        fclose(out);
    }
}
BENCHMARK(BM_StdioWriteLines10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CloudJsonDataBlock1000(benchmark::State& state)
{
    SessionContainer container;
    container.m_SessionHeader.SetText("{\"app\":\"bench\"}");
    FillCloudBenchContainer(container, kCloudBenchBlockEvents);
    for (auto _ : state)
    {
        std::string block;
        // Asks for as many events as the container was filled with, 1000.
        container.GetJsonDataBlock(kCloudBenchBlockEvents, "header", "events", block);
        benchmark::DoNotOptimize(block.data());
    }
    container.ResetData();
}
BENCHMARK(BM_CloudJsonDataBlock1000);

void BM_StringAppend1000(benchmark::State& state)
{
    std::vector<std::string> texts;
    for (int i = 0; i < kCloudBenchBlockEvents; ++i)
        texts.push_back(CloudBenchEvent(i));
    for (auto _ : state)
    {
        // A new string without a reserve, so its repeated growth is part of the baseline's cost.
        std::string block;
        for (const std::string& text : texts)
            block += text;
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_StringAppend1000);
} // namespace
