/*
 * Checks how deleted objects are grouped into commands for the deletion thread, and in which
 * order. The suite installs Observe, which copies each command into gSeen under gSeenMutex; a test
 * deletes objects, then polls with WaitForCommands and examines the copies. The object pointers in
 * those copies are compared as addresses and not dereferenced, because the objects have been
 * deleted by then.
 */
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/Objects/BatchDelete.h"

namespace
{
using Orvel::GameObject;

/// One command as the deletion thread saw it.
struct SeenCommand
{
    std::vector<Object*> slots;
    // Taken while the command is being observed, since the objects may not be read later; -1 marks
    // an empty slot.
    std::vector<int> classIDs;
};

std::mutex gSeenMutex;
std::vector<SeenCommand> gSeen;

void Observe(Object* const* slots, uint32_t count)
{
    // The copy is built before the lock is taken, so the mutex is held for the push alone.
    SeenCommand command;
    for (uint32_t i = 0; i < count; ++i)
    {
        command.slots.push_back(slots[i]);
        command.classIDs.push_back(slots[i] != nullptr ? slots[i]->GetClassID() : -1);
    }
    std::lock_guard<std::mutex> lock(gSeenMutex);
    gSeen.push_back(command);
}

class BatchDeleteTest : public GameObjectTest
{
protected:
    static void SetUpTestSuite()
    {
        GameObjectTest::SetUpTestSuite();
        InitializeBatchDelete();
        SetBatchDeleteObserver(&Observe);
    }
    static void TearDownTestSuite()
    {
        // Taken out before the shutdown, in the reverse order of the set-up.
        SetBatchDeleteObserver(nullptr);
        CleanupBatchDelete();
    }
    void SetUp() override
    {
        GameObjectTest::SetUp();
        std::lock_guard<std::mutex> lock(gSeenMutex);
        // The list is shared by the whole suite, while each test counts its commands from zero.
        gSeen.clear();
    }

    /// The commands seen once count of them arrived (bounded wait).
    static std::vector<SeenCommand> WaitForCommands(size_t count)
    {
        // On a timeout the caller gets whatever has arrived, which is why the tests assert the
        // size before they index the result.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;)
        {
            {
                // The inner scope releases the mutex before the sleep; otherwise Observe would be
                // blocked while this thread sleeps.
                std::lock_guard<std::mutex> lock(gSeenMutex);
                if (gSeen.size() >= count || std::chrono::steady_clock::now() > deadline)
                    return gSeen;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    static size_t Filled(const SeenCommand& command)
    {
        size_t filled = 0;
        for (Object* slot : command.slots)
            filled += slot != nullptr ? 1 : 0;
        return filled;
    }
};

TEST_F(BatchDeleteTest, DeletingByInstanceIDGoesOutInCommandsOf256)
{
    std::vector<int> ids;
    for (int i = 0; i < 530; ++i)
        ids.push_back(Object::Produce(ClassTraits_TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault)
                          ->GetInstanceID());
    // An ID that names nothing is skipped and loads nothing.
    ids[7] = 123456;

    BatchDeleteObjectInternal(ids.data(), (int)ids.size());
    for (int id : ids)
        EXPECT_EQ(nullptr, Object::IDToPointer(id));

    const std::vector<SeenCommand> seen = WaitForCommands(3);
    ASSERT_EQ(3u, seen.size());
    // 530 IDs split into 256 + 256 + 18. The unknown ID keeps its place as a null slot, so the
    // first command holds 255 objects.
    EXPECT_EQ(256u, seen[0].slots.size());
    EXPECT_EQ(256u, seen[1].slots.size());
    EXPECT_EQ(18u, seen[2].slots.size());
    EXPECT_EQ(255u, Filled(seen[0]));
    EXPECT_EQ(nullptr, seen[0].slots[7]);

    BatchDeleteObjectInternal(nullptr, 0);
    EXPECT_EQ(3u, WaitForCommands(3).size());
}

TEST_F(BatchDeleteTest, AHierarchyOf300ObjectsGoesOutChildrenFirst)
{
    // A root and 149 children, each a game object with its Transform: 300 objects.
    GameObject& root = NewGameObject("Root");
    std::vector<GameObject*> children;
    for (int i = 0; i < 149; ++i)
    {
        GameObject& child = NewGameObject("Child");
        Attach(child, root);
        children.push_back(&child);
    }
    root.TransformParentHasChanged();
    Object* rootObject = &root;
    Object* rootTransform = &root.GetComponentTransform();
    Object* firstChild = children[0];
    Object* firstChildTransform = &children[0]->GetComponentTransform();

    DestroyObjectHighLevel(&root);

    const std::vector<SeenCommand> seen = WaitForCommands(2);
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(256u, seen[0].slots.size());
    // The second command has all 256 slots although just 300 - 256 = 44 are filled; the rest must
    // be null.
    EXPECT_EQ(256u, seen[1].slots.size());
    EXPECT_EQ(256u, Filled(seen[0]));
    EXPECT_EQ(44u, Filled(seen[1]));
    for (size_t i = 44; i < 256; ++i)
        EXPECT_EQ(nullptr, seen[1].slots[i]);

    // Components before their game object, children before their parent.
    EXPECT_EQ(firstChildTransform, seen[0].slots[0]);
    EXPECT_EQ(firstChild, seen[0].slots[1]);
    // The 149 children take positions 0 to 297 in pairs, so the root's Transform is at 298 and the
    // root at 299; less 256, that is 42 and 43 in the second command.
    EXPECT_EQ(rootTransform, seen[1].slots[42]);
    EXPECT_EQ(rootObject, seen[1].slots[43]);
    for (size_t i = 0; i < 256; ++i)
        EXPECT_EQ(i % 2 == 0 ? (int)ClassTraits_Transform::kClassID : (int)ClassTraits_GameObject::kClassID,
                  seen[0].classIDs[i]);
}

TEST_F(BatchDeleteTest, CommittingRunsTheFirstStepAndNullsTheRest)
{
    Object* a = Object::Produce(ClassTraits_TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    const int id = a->GetInstanceID();
    BatchDelete batch;
    // A request for 1000 gets 256 slots, so a caller with more objects needs several batches.
    CreateBatchDelete(batch, 1000);
    EXPECT_EQ(256u, batch.reservedObjectCount);
    batch.objects[batch.objectCount++] = a;
    batch.objects[batch.objectCount++] = nullptr;
    CommitBatchDelete(batch);
    // The ID must stop resolving by the time the commit returns, before the test waits for the
    // deletion thread.
    EXPECT_EQ(nullptr, Object::IDToPointer(id));

    const std::vector<SeenCommand> seen = WaitForCommands(1);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(1u, Filled(seen[0]));
    EXPECT_EQ(a, seen[0].slots[0]);
    EXPECT_FALSE(HasBatchDeleteObjects());
}
}
