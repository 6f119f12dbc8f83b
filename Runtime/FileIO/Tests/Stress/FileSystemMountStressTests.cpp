#include <gtest/gtest.h>

#include "Runtime/Core/Tests/Stress/StressScale.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/LocalFileSystem/LocalFileSystemHandler.h"
#include "Runtime/FileIO/Tests/FilesTestSupport.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Threads look paths up and use their entries while the main thread mounts,
// unmounts and destroys handlers over and over (a bundle's file system comes
// and goes while the loading thread and job workers read): every entry is
// served by a handler that is alive, and no lookup reads the handler list
// while it changes (the sanitizer trees see no race and no freed handler).
TEST(FileSystemMountStress, LookupsMeetHandlersMountedAndDestroyedMeanwhile)
{
    const unsigned readers = stress::Threads(4);
    const unsigned rounds = stress::Items(ORVEL_STRESS_SCALE(2000, 300), 1);
    std::atomic<bool> done(false);
    std::atomic<int> wrong(0);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < readers; ++t)
        threads.emplace_back([&] {
            while (!done.load())
            {
                FileSystemEntry entry("stress:/file");
                // Served by a mounted handler that holds the file, or by the disk, which has none.
                if (entry.handler == nullptr)
                    wrong.fetch_add(1);
                else if (entry.handler != gFileSystem->LocalFileSystem() && !entry.Exists())
                    wrong.fetch_add(1);
            }
        });
    for (unsigned round = 0; round < rounds; ++round)
    {
        std::unique_ptr<MemoryFileSystem> handler(new MemoryFileSystem("stress:/"));
        {
            FileSystemEntry file("stress:/file", *handler);
            ASSERT_TRUE(file.CreateAsFile());
        }
        gFileSystem->MountHandler(handler.get());
        std::this_thread::yield();
        gFileSystem->UnmountHandler(handler.get());
        handler.reset(); // whoever mounted it may destroy it once the unmount returned
    }
    done.store(true);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, wrong.load());
}
