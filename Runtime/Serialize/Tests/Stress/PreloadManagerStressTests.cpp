// The preload manager's loading thread against the main thread: lock-free
// hand-over queues, operations queued, performed, integrated and stopped
// while both threads run. Run under ThreadSanitizer by scripts/tsan.sh.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "Runtime/Serialize/LoadOperation.h"
#include "Runtime/Serialize/Tests/PreloadManagerTestSupport.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"

namespace
{
unsigned StressThreadCount()
{
    // hardware_concurrency may return 0 when the count is unknown; the lower bound of 2 still
    // gives one writer and reader pair below, and two files in the later test.
    return std::max(2u, std::thread::hardware_concurrency());
}

/// One writer and one reader per queue; entries of two sizes checked in order.
TEST(PreloadStressTests, SingleWriterQueuesKeepEveryEntryInOrderWhileBothThreadsRun)
{
    const unsigned pairs = std::max(1u, StressThreadCount() / 2);
    const int kEntries = 200000;
    std::vector<std::thread> threads;
    // The worker threads only count mismatches in this atomic; the one assertion on it runs on the
    // test thread after the joins.
    std::atomic<int> failures(0);
    for (unsigned p = 0; p < pairs; ++p)
    {
        // Even pairs use 4-byte entries and odd pairs 24-byte ones, and both sizes divide their
        // queue's number: 4096 / 4 = 1024 and 12288 / 24 = 512. With 200000 entries per writer,
        // far more data passes through than that, so writer and reader must overlap.
        SingleWriterByteFifo* fifo = new SingleWriterByteFifo(p % 2 == 0 ? 4096 : 512 * 24);
        const size_t entrySize = p % 2 == 0 ? 4 : 24;
        threads.emplace_back([fifo, entrySize] {
            uint8_t entry[24] = {};
            for (int i = 0; i < kEntries; ++i)
            {
                // The counter fills the whole of a 4-byte entry and the first four bytes of a
                // 24-byte one, where the other 20 bytes stay zero.
                memcpy(entry, &i, sizeof(i));
                fifo->Write(entry, entrySize);
            }
        });
        threads.emplace_back([fifo, entrySize, &failures] {
            uint8_t entry[24];
            int expected = 0;
            while (expected < kEntries)
            {
                // Peek copies the entry out but leaves it queued until Consume below. An empty
                // queue makes the reader yield and try again, without advancing expected.
                if (!fifo->Peek(entry, entrySize))
                {
                    std::this_thread::yield();
                    continue;
                }
                int value;
                memcpy(&value, entry, sizeof(value));
                if (value != expected)
                    failures.fetch_add(1);
                // A wrong value is still consumed and counted as received, so a mismatch is
                // reported as a failure and does not stall the loop.
                fifo->Consume(entrySize);
                ++expected;
            }
            if (!fifo->IsEmpty())
                failures.fetch_add(1);
            delete fifo;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
}

class PreloadManagerStressTest : public SerializedFileTest
{
};

TEST_F(PreloadManagerStressTest, OperationsQueuedWhileTheLoadingThreadRunsAreEachPerformedAndIntegratedOnce)
{
    const int kFiles = (int)StressThreadCount();
    const int kObjects = 40;
    std::vector<std::vector<int> > fileIDs;
    for (int f = 0; f < kFiles; ++f)
    {
        const std::string path = WriteChain("stress" + std::to_string(f) + ".assets", kObjects, true);
        fileIDs.push_back({});
        for (int n = 1; n <= kObjects; ++n)
        {
            fileIDs.back().push_back(ID(path, n));
            LoadedID(fileIDs.back().back());
        }
    }

    OperationLog log;
    PreloadManager manager;
    std::vector<PreloadManagerOperation*> operations;
    for (int round = 0; round < 4; ++round)
    {
        for (int f = 0; f < kFiles; ++f)
        {
            LoadOperation* load = new LoadOperation();
            // The four rounds ask for the same ids again, so later loads meet objects that an
            // earlier round may already have loaded.
            for (int id : fileIDs[f])
                load->GetInstanceIDs().push_back(id);
            // Priorities rotate through 0 to 4 so that queue order and priority order differ: file
            // 3 gets 3, 4, 0 and 1 over the four rounds.
            load->SetPriority((round + f) % 5);
            manager.AddToQueue(load);
            operations.push_back(load);

            RecordingOperation* record =
                new RecordingOperation(log, std::to_string(round) + "/" + std::to_string(f), f % 3);
            record->parallel = (f % 2) == 0;
            manager.AddToQueue(record);
            operations.push_back(record);
            // Step while the loading thread works, reading progress as scripts do.
            manager.UpdatePreloading();
            // Operations from earlier rounds are polled too, finished or not. The test's own
            // reference keeps them alive until the Release calls at the end.
            for (PreloadManagerOperation* operation : operations)
                (void)operation->GetProgress();
        }
        // The stop comes after all of round 1 is queued. Rounds 2 and 3 then use the same manager,
        // which must take up work again.
        if (round == 1)
            manager.Stop();
    }
    manager.WaitForAllAsyncOperationsToComplete();

    // The stop in round 1 drops what had not started: those stay queued-state and unperformed.
    std::vector<std::string> entries = log.Entries();
    size_t index = 0;
    for (int round = 0; round < 4; ++round)
    {
        for (int f = 0; f < kFiles; ++f, index += 2)
        {
            // Each pass above pushed a load and then its record, so the pair for round r and file
            // f sits at 2 * (r * kFiles + f). With 8 files, round 1 and file 0 give 16 and 17.
            PreloadManagerOperation* load = operations[index];
            PreloadManagerOperation* record = operations[index + 1];
            // One reference is the test's own, so the manager must have let go of finished and
            // dropped operations alike.
            EXPECT_EQ(1, load->GetRefCount());
            EXPECT_EQ(1, record->GetRefCount());
            const std::string name = std::to_string(round) + "/" + std::to_string(f);
            const int performed = (int)std::count(entries.begin(), entries.end(), "perform " + name);
            const int integrated = (int)std::count(entries.begin(), entries.end(), "integrate " + name);
            if (record->IsDone())
            {
                EXPECT_EQ(1, performed) << name;
                EXPECT_EQ(1, integrated) << name;
            }
            else
            {
                EXPECT_LE(round, 1) << name;
                EXPECT_EQ(PreloadManagerOperation::kQueuedOrLoading, record->GetStatus()) << name;
                EXPECT_EQ(0, performed + integrated) << name;
            }
            EXPECT_TRUE(load->IsDone() || (round <= 1 && load->GetStatus() == PreloadManagerOperation::kQueuedOrLoading))
                << name;
            if (round >= 2)
            {
                EXPECT_TRUE(load->IsDone() && record->IsDone()) << name;
            }
        }
    }
    for (const std::vector<int>& ids : fileIDs)
        for (int id : ids)
            EXPECT_NE(nullptr, Object::IDToPointer(id)) << "the later rounds load every file";
    // With 8 files this is 320, although each id was requested in four rounds.
    EXPECT_EQ((size_t)kFiles * kObjects, Calls("awake3").size()) << "each object integrated once";
    // The local PreloadManager hides the fixture's member of the same name, so this-> is needed to
    // reach the persistent manager.
    EXPECT_FALSE(this->manager->HasThreadedObjectsToIntegrate());
    manager.Stop();
    for (PreloadManagerOperation* operation : operations)
        operation->Release();
}
}
