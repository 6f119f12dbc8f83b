/*
 * Checks how a shelf carries memory from one user to the next: Give moves an array's room onto the
 * shelf and leaves the caller an empty array, Take moves a kept room into an array that has none,
 * and KeptBytes shows what still lies there in between. The tests recognise an array by its
 * capacity or data pointer. The last two empty a shelf through free functions that are not handed
 * it, so they also show that those functions can find it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Rendering/KeptRenderArrays.h"

// The shelves that hand one render's arrays to the next: what comes back is
// empty with the room it had, the best fit is given, a full shelf lets the
// smallest go, and a node queue given back has run its nodes' clean-up.

namespace
{
typedef dynamic_array<int> IntArray;

// The capacity serves as the array's identity, so the tests rely on reserve giving exactly the
// room asked for.
IntArray WithRoom(size_t room)
{
    IntArray array(kMemTempAlloc);
    array.reserve(room);
    return array;
}

// Shared state, because the callback is a plain function; the test sets it to 0 before it adds
// nodes.
int s_CleanedUp = 0;

void CountCleanup(RenderNodeQueue&, uint32_t)
{
    ++s_CleanedUp;
}
}

TEST(KeptArrayShelf, GivesBackTheSameMemoryEmpty)
{
    KeptArrayShelf<IntArray> shelf;
    IntArray first(kMemTempAlloc);
    for (int i = 0; i < 1000; ++i)
        first.push_back(i);
    // Both must be read before Give, which leaves the array without memory.
    const int* memory = first.data();
    const size_t room = first.capacity();
    shelf.Give(first);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(0u, first.capacity()) << "the room went onto the shelf";
    EXPECT_EQ(room * sizeof(int), shelf.KeptBytes());

    IntArray second(kMemTempAlloc);
    shelf.Take(second, 10 * sizeof(int));
    EXPECT_EQ(memory, second.data()) << "the memory the last one filled";
    EXPECT_EQ(room, second.capacity());
    EXPECT_EQ(0u, second.size()) << "no element of the array given back";
    EXPECT_EQ(0u, shelf.KeptBytes());

    IntArray third(kMemTempAlloc);
    shelf.Take(third);
    EXPECT_EQ(0u, third.capacity()) << "an empty shelf leaves the array as it is";
}

TEST(KeptArrayShelf, TakesTheSmallestThatFitsElseTheRoomiest)
{
    struct Case
    {
        size_t wanted;
        size_t expectedRoom;
    };
    // Sizes are in bytes: 17 ints do not fit the room of 16, so the 64 is given; 100000 ints fit
    // nowhere, so the roomiest, 256, is given although it is too small.
    const Case cases[] = {
        { 0, 16 }, { 16 * sizeof(int), 16 }, { 17 * sizeof(int), 64 }, { 64 * sizeof(int), 64 },
        { 65 * sizeof(int), 256 }, { 100000 * sizeof(int), 256 },
    };
    for (const Case& c : cases)
    {
        KeptArrayShelf<IntArray> shelf;
        // Neither rising nor falling, so the right answer cannot come from the order of giving.
        for (size_t room : { 64, 16, 256 })
        {
            IntArray array = WithRoom(room);
            shelf.Give(array);
        }
        IntArray taken(kMemTempAlloc);
        shelf.Take(taken, c.wanted);
        EXPECT_EQ(c.expectedRoom, taken.capacity()) << c.wanted << " bytes wanted";
        EXPECT_EQ((16 + 64 + 256 - c.expectedRoom) * sizeof(int), shelf.KeptBytes()) << c.wanted;
        shelf.Release();
    }
}

TEST(KeptArrayShelf, AFullShelfLetsTheSmallestGo)
{
    KeptArrayShelf<IntArray, 2> shelf;
    // 32 and 8 fill the two places. When 16 arrives, it takes the place of 8, whose memory lands
    // in the caller's array.
    for (size_t room : { 32, 8, 16 })
    {
        IntArray array = WithRoom(room);
        shelf.Give(array);
        if (room == 16)
        {
            EXPECT_EQ(8u, array.capacity()) << "the smallest comes back to be freed";
        }
    }
    EXPECT_EQ((32 + 16) * sizeof(int), shelf.KeptBytes());
    IntArray tiny = WithRoom(4);
    shelf.Give(tiny);
    EXPECT_EQ(4u, tiny.capacity()) << "smaller than everything kept: not kept";
    EXPECT_EQ((32 + 16) * sizeof(int), shelf.KeptBytes());
    shelf.Release();
    EXPECT_EQ(0u, shelf.KeptBytes());
}

TEST(KeptArrayShelf, ANodeQueueGivenBackIsCleanedUp)
{
    KeptArrayShelf<RenderNodeQueue> shelf;
    RenderNodeQueue queue(kMemTempJobAlloc);
    queue.ReserveSpaceForNodes(8);
    s_CleanedUp = 0;
    for (int i = 0; i < 3; ++i)
    {
        const uint32_t index = queue.AddNode();
        RenderNodeQueue::Node& node = queue.GetNode(index);
        node.materialCount = 0;
        node.materialsOffset = queue.ReserveBytes(0);
        node.customProperties = nullptr;
        node.cleanupCallback = &CountCleanup;
    }
    shelf.Give(queue);
    EXPECT_EQ(3, s_CleanedUp) << "each node's clean-up ran once";
    EXPECT_EQ(0u, queue.GetNodeCapacity());

    RenderNodeQueue next;
    shelf.Take(next, 4 * sizeof(RenderNodeQueue::Node));
    EXPECT_EQ(0u, next.GetNodeCount());
    EXPECT_EQ(0u, next.GetByteSize());
    EXPECT_EQ(8u, next.GetNodeCapacity());
    // ReserveSpaceForNodes(8) brought 128 bytes for each node, and this room survives the shelf as
    // the node room does.
    EXPECT_EQ(8u * 128, next.GetByteCapacity());
    next.AddNode();
    EXPECT_EQ(8u, next.GetNodeCapacity()) << "filled in place";
    next.GetNode(0).materialCount = 0;
    next.GetNode(0).materialsOffset = 0;
    next.GetNode(0).customProperties = nullptr;
    next.GetNode(0).cleanupCallback = nullptr;
}

TEST(KeptArrayShelf, ReleaseKeptRenderArraysEmptiesEveryShelf)
{
    static KeptArrayShelf<IntArray>* registered = new KeptArrayShelf<IntArray>();
    IntArray array = WithRoom(100);
    registered->Give(array);
    // At least, not exactly: other shelves in the process may hold bytes too.
    EXPECT_GE(GetKeptRenderArrayBytes(), 100 * sizeof(int));
    ReleaseKeptRenderArrays();
    EXPECT_EQ(0u, registered->KeptBytes());
    EXPECT_EQ(0u, GetKeptRenderArrayBytes());
}

TEST(KeptArrayShelf, AnUnloadedSceneTakesTheKeptArraysWithIt)
{
    static KeptArrayShelf<IntArray>* registered = new KeptArrayShelf<IntArray>();
    IntArray array = WithRoom(1000);
    registered->Give(array);
    ASSERT_EQ(1000 * sizeof(int), registered->KeptBytes());
    ReleaseKeptRenderArraysWithScenes(); // as the run-time's start-up does
    // Asking twice must do no harm: a single unload still empties the shelf.
    ReleaseKeptRenderArraysWithScenes();
    GlobalCallbacks::Get().didUnloadScene.Invoke(1);
    EXPECT_EQ(0u, registered->KeptBytes()) << "a big scene's arrays do not stay for the next one";
}
