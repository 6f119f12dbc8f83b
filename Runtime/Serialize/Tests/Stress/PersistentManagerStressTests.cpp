// The persistent manager with a loading thread reading batches while the main
// thread reads and integrates: run under ThreadSanitizer by scripts/tsan.sh.

#include <atomic>
#include <map>
#include <thread>

#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"

namespace
{
class PersistentManagerThreadsTest : public SerializedFileTest
{
};

TEST_F(PersistentManagerThreadsTest, ALoadingThreadAndTheMainThreadIntegrateEveryObjectOnce)
{
    const int kCount = 200;
    const std::string path = WriteChain("threads.assets", kCount, true);
    std::vector<int> ids;
    for (int n = 1; n <= kCount; ++n)
    {
        ids.push_back(ID(path, n));
        LoadedID(ids.back());
    }
    std::atomic<bool> done(false);
    // The loader goes through the ids from last to first while the main thread reads them from
    // first to last, so the two meet partway and compete for the same objects.
    std::thread loader([&] {
        std::vector<int> list(ids.rbegin(), ids.rend());
        // Steps of 10 divide 200 exactly, so the last batch is entries 190 to 199. A kCount that
        // is not a multiple of 10 would make the final call read past the end of list.
        for (size_t start = 0; start < list.size(); start += 10)
        {
            LoadProgress progress;
            manager->LoadObjectsThreaded(&list[start], 10, progress);
        }
        done = true;
    });
    size_t next = 0;
    while (!done || manager->HasThreadedObjectsToIntegrate())
    {
        if (next < ids.size())
            ReadObjectFromPersistentManager(ids[next++]);
        manager->IntegrateAllThreadedObjects();
    }
    loader.join();
    manager->IntegrateAllThreadedObjects();

    std::map<std::string, int> awakes;
    for (const std::string& entry : Calls("awake3"))
        ++awakes[entry];
    // 200 distinct entries, each counted once, rule out both a missed object and one awakened by
    // both threads.
    EXPECT_EQ((size_t)kCount, awakes.size());
    for (const std::pair<const std::string, int>& entry : awakes)
        EXPECT_EQ(1, entry.second) << entry.first;
    for (int id : ids)
        EXPECT_NE(nullptr, Object::IDToPointer(id));
}
}
