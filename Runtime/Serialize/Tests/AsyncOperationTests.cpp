/*
 * Checks the life of an asynchronous operation: its reference count, and the coroutine callback
 * that may wait on it. A waiting coroutine consists of a resume function, an owner object, user
 * data and an optional clean-up function. The callbacks are plain functions, so they report
 * through file-level globals, which the fixture resets before each test. The event list shows both
 * how often a callback ran and in which order.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/AsyncOperation.h"

#include <string>
#include <vector>

namespace
{
int gDeleted = 0;
std::vector<std::string> gEvents;
AsyncOperation* gInvokeAgain = nullptr;

class CountingOperation : public AsyncOperation
{
public:
    // Counting in the destructor lets a test see the deletion without touching the freed
    // operation.
    ~CountingOperation() override { ++gDeleted; }
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }
};

void Resume(Object* object, void* userData)
{
    // The entry records whether the owner was passed, so a resume with a null object would read
    // differently from a proper one.
    gEvents.push_back(std::string("resume ") + (object != nullptr ? "object " : "null ") +
                      static_cast<const char*>(userData));
    // A resumed coroutine that reaches its operation again resumes nothing more.
    if (gInvokeAgain != nullptr)
        gInvokeAgain->InvokeCoroutine();
}

void Cleanup(void* userData)
{
    gEvents.push_back(std::string("cleanup ") + static_cast<const char*>(userData));
}

class AsyncOperationTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        gDeleted = 0;
        gEvents.clear();
        gInvokeAgain = nullptr;
    }
    // Four letters and the terminator. The array is writable because the callbacks take a void
    // pointer, not a const one.
    char userData[5] = "wait";
};
}

TEST_F(AsyncOperationTest, ReleaseAtCountOneDeletesAndRetainKeepsAlive)
{
    CountingOperation* operation = new CountingOperation;
    EXPECT_EQ(1, operation->GetRefCount());
    // A new operation starts at count 1. Retain makes it 2, the first Release brings it back to 1,
    // and the second finds 1 and deletes.
    operation->Retain();
    operation->Release();
    EXPECT_EQ(0, gDeleted);
    EXPECT_EQ(1, operation->GetRefCount());
    operation->Release();
    EXPECT_EQ(1, gDeleted);
}

TEST_F(AsyncOperationTest, CoroutineIsResumedAtMostOnceWithItsObject)
{
    // This operation lives on the stack, so it must not be released: at count 1 that would delete
    // it.
    CountingOperation operation;
    operation.InvokeCoroutine(); // nobody waits: nothing happens
    operation.CleanupCoroutine();
    EXPECT_TRUE(gEvents.empty());

    Object* owner = Produce(ClassTraits_GameObject::kClassID);
    operation.SetCoroutineCallback(&Resume, owner, userData, &Cleanup);
    // Resume now calls InvokeCoroutine from inside the first call. The single resume entry
    // expected below holds only if the callback is dropped before it is run; otherwise the calls
    // would recurse.
    gInvokeAgain = &operation;
    operation.InvokeCoroutine();
    operation.InvokeCoroutine();
    operation.CleanupCoroutine();
    EXPECT_EQ(std::vector<std::string>({"resume object wait", "cleanup wait"}), gEvents);
    EXPECT_FALSE(operation.HasCoroutineCallback());

    // Without an owner object nothing is resumed; the clean-up still runs.
    gEvents.clear();
    gInvokeAgain = nullptr;
    // No clean-up function is given this time, so the event list stays empty, and the dropped
    // callback is the visible sign that the call was handled.
    operation.SetCoroutineCallback(&Resume, nullptr, userData, nullptr);
    operation.InvokeCoroutine();
    EXPECT_TRUE(gEvents.empty());
    EXPECT_FALSE(operation.HasCoroutineCallback());
}

TEST_F(AsyncOperationTest, DestroyedOwnerIsNotResumedButCleanedUp)
{
    CountingOperation operation;
    Object* owner = Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    operation.SetCoroutineCallback(&Resume, owner, userData, &Cleanup);
    DestroySingleObject(owner); // made at run time: it cannot be loaded again
    operation.InvokeCoroutine();
    // Invoking alone did the clean-up, although the owner was gone and nothing was resumed.
    EXPECT_EQ(std::vector<std::string>({"cleanup wait"}), gEvents);

    // Stopping without completion cleans up once and resumes nothing.
    gEvents.clear();
    operation.SetCoroutineCallback(&Resume, nullptr, userData, &Cleanup);
    operation.CleanupCoroutine();
    operation.CleanupCoroutine();
    operation.InvokeCoroutine();
    // Two clean-ups and a later invoke give one entry, so the first clean-up also forgets the
    // callback.
    EXPECT_EQ(std::vector<std::string>({"cleanup wait"}), gEvents);
}
