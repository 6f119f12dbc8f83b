/*
 * Drives DownloadHandlerScript with a receiver that records each callback. Most tests use no
 * network: they play the worker by calling OnReceiveContentLength, OnReceiveData and
 * OnCompleteContent, and the main thread by calling InvokeScriptHandlers. What the worker side
 * feeds stays pending until InvokeScriptHandlers hands it to the bound receiver, and the active
 * handler count tells whether a handler will be visited again. Tests that bind a receiver outside
 * the fixture initialise and clean up the module themselves, while the transfer tests take the
 * same path with a body from a server.
 */
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/WebRequest/Tests/WebRequestTestSupport.h"

namespace
{
// Keeps what is delivered, in order. The receivers derived from it further down add an action of
// their own and still record through it.
class RecordingReceiver : public DownloadHandlerScriptReceiver
{
public:
    std::vector<int> chunkLengths;
    int bindings = 0;
    std::vector<uint8_t> bytes;
    std::vector<int> contentLengths;
    int completions = 0;
    // What ReceiveData returns as long as the stop limit is off or not reached.
    bool answer = true;
    size_t stopAfterBytes = 0; // 0: never

    bool ReceiveData(uint8_t* array, int length) override
    {
        chunkLengths.push_back(length);
        // The bytes are copied out because the handler may fill the same preallocated array again
        // for the next chunk.
        bytes.insert(bytes.end(), array, array + length);
        // Checked after recording, so the refused chunk counts too: with a limit of 1, the first
        // chunk that carries data is stored and then answered with false.
        if (stopAfterBytes != 0 && bytes.size() >= stopAfterBytes)
            return false;
        return answer;
    }
    bool ReceiveContentLength(int length) override
    {
        contentLengths.push_back(length);
        return true;
    }
    void CompleteContent() override { ++completions; }
    // Above 1 on purpose, so that the handler's clamping can be seen.
    float GetProgress() override { return 7.0f; }
    void OnBound() override { ++bindings; }
};

// A global, so that the finder lambda can count without capturing anything.
int gScriptMethodFinds = 0;
}

TEST(DownloadHandlerScript, TheScriptMethodsAreFoundOnceAndAgainWhenForced)
{
    InitializeOrvelWebRequestModule();
    // Reset here because the count outlives a test when the tests are repeated in one process.
    gScriptMethodFinds = 0;
    DownloadHandlerScript::SetScriptingMethodsFinder([] { ++gScriptMethodFinds; });
    RecordingReceiver first, second, third;
    DownloadHandlerScript* a = ORVEL_NEW(DownloadHandlerScript, kMemWebRequest)();
    DownloadHandlerScript* b = ORVEL_NEW(DownloadHandlerScript, kMemWebRequest)();
    a->OnBindScriptingObject(&first);
    b->OnBindScriptingObject(&second);
    EXPECT_EQ(1, gScriptMethodFinds) << "one look-up serves every handler";
    EXPECT_EQ(1, first.bindings) << "each receiver looks up its own overrides once, at binding";
    EXPECT_EQ(1, second.bindings);
    DownloadHandlerScript::InitializeScriptingMethods(true); // a script domain reload
    EXPECT_EQ(2, gScriptMethodFinds);
    DownloadHandlerScript* c = ORVEL_NEW(DownloadHandlerScript, kMemWebRequest)();
    c->OnBindScriptingObject(&third);
    // The forced look-up also serves handlers bound after it, so the third binding adds none.
    EXPECT_EQ(2, gScriptMethodFinds);
    for (DownloadHandlerScript* handler : { a, b, c })
    {
        handler->OnUnbindScriptingObject();
        handler->Release();
    }
    // Removes the counting finder, so that later tests do not run it.
    DownloadHandlerScript::SetScriptingMethodsFinder(nullptr);
    CleanupOrvelWebRequestModule();
}

TEST(DownloadHandlerScript, ChunksOfThePreallocatedArray)
{
    InitializeOrvelWebRequestModule();
    DownloadHandlerScript* handler = ORVEL_NEW(DownloadHandlerScript, kMemWebRequest)();
    RecordingReceiver receiver;
    handler->OnBindScriptingObject(&receiver);
    EXPECT_EQ(1u, OrvelWebRequestManager::GetActiveScriptHandlerCount());
    uint8_t array[3];
    handler->SetPreallocatedBuffer(array, sizeof(array));
    const uint8_t record[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    handler->OnReceiveContentLength(10);
    EXPECT_EQ(10u, handler->OnReceiveData(record, sizeof(record)));
    // Taking the bytes does not deliver them: the receiver sees nothing before
    // InvokeScriptHandlers.
    EXPECT_TRUE(handler->HasPendingData());
    OrvelWebRequestManager::InvokeScriptHandlers();
    EXPECT_FALSE(handler->HasPendingData());
    // The record of 10 bytes is cut to the array's length of 3, and the last chunk carries the
    // single byte left over.
    EXPECT_EQ((std::vector<int>{ 3, 3, 3, 1 }), receiver.chunkLengths);
    EXPECT_EQ(std::vector<uint8_t>(record, record + 10), receiver.bytes);
    EXPECT_EQ(std::vector<int>{ 10 }, receiver.contentLengths);
    EXPECT_EQ(10u, handler->GetReceivedBytes());
    EXPECT_EQ(0, receiver.completions);
    // All bytes are delivered, but the content has not been completed, so the handler stays on the
    // active list.
    EXPECT_EQ(1u, OrvelWebRequestManager::GetActiveScriptHandlerCount());
    EXPECT_FLOAT_EQ(1.0f, handler->GetProgress()); // clamped

    // Without the array, one chunk per record.
    handler->SetPreallocatedBuffer(nullptr, 0);
    // 7 is more than the old array's 3, so a single chunk of 7 shows that the array is no longer
    // used.
    handler->OnReceiveData(record, 7);
    handler->OnCompleteContent();
    OrvelWebRequestManager::InvokeScriptHandlers();
    EXPECT_EQ(7, receiver.chunkLengths.back());
    EXPECT_EQ(1, receiver.completions);
    // Finished: not visited again.
    EXPECT_EQ(0u, OrvelWebRequestManager::GetActiveScriptHandlerCount());
    OrvelWebRequestManager::InvokeScriptHandlers();
    EXPECT_EQ(1, receiver.completions);
    handler->Release();
    CleanupOrvelWebRequestModule();
}

TEST(DownloadHandlerScript, BindingToNullWarns)
{
    WebLogRecorder log;
    DownloadHandlerScript handler;
    handler.OnBindScriptingObject(nullptr);
    EXPECT_TRUE(log.Contains("DownloadHandlerScript::OnBindScriptingObject - bound to NULL scripting object"));
    // Binding to null must not put the handler on the active list, where the next pass would visit
    // it without a receiver.
    EXPECT_EQ(0u, OrvelWebRequestManager::GetActiveScriptHandlerCount());
}

class DownloadHandlerScriptTransfer : public WebRequestFixture
{
};

TEST_F(DownloadHandlerScriptTransfer, StreamsALargeBodyThroughTheRing)
{
    DownloadHandlerScript* handler = ORVEL_NEW(DownloadHandlerScript, kMemWebRequest)();
    RecordingReceiver receiver;
    handler->OnBindScriptingObject(&receiver);
    uint8_t array[4096];
    // 300000 bytes through an array of 4096 need at least 74 chunks, so the body crosses many
    // chunk borders.
    handler->SetPreallocatedBuffer(array, sizeof(array));
    OrvelWebRequest* request = MakeRequest(Url("/bytes/300000"), handler);
    ASSERT_TRUE(SendAndWait(request));
    EXPECT_EQ(kWebRequestStateDone, request->GetState());
    ASSERT_EQ(300000u, receiver.bytes.size());
    for (size_t i = 0; i < receiver.bytes.size(); ++i)
    {
        // The expected body starts 3, 10, 17 and repeats after 251 bytes. 4096 is no multiple of
        // 251, so a lost or swapped full chunk shows up as wrong values.
        if (receiver.bytes[i] != (uint8_t)((i * 7 + 3) % 251))
        {
            ADD_FAILURE() << "byte " << i;
            // One report is enough; a shifted body would otherwise fail at almost every byte.
            break;
        }
    }
    EXPECT_EQ(1, receiver.completions);
    EXPECT_EQ(0u, OrvelWebRequestManager::GetActiveScriptHandlerCount());
    request->Release();
    handler->Release();
}

TEST_F(DownloadHandlerScriptTransfer, ReceiverReturningFalseStopsTheTransfer)
{
    DownloadHandlerScript* handler = ORVEL_NEW(DownloadHandlerScript, kMemWebRequest)();
    RecordingReceiver receiver;
    // Any first chunk reaches a limit of 1, whatever its size.
    receiver.stopAfterBytes = 1;
    handler->OnBindScriptingObject(&receiver);
    OrvelWebRequest* request = MakeRequest(Url("/stream/400000"), handler);
    ASSERT_TRUE(SendAndWait(request));
    EXPECT_EQ(kWebRequestStateFailed, request->GetState());
    EXPECT_EQ(11, request->GetResult());
    EXPECT_EQ(0, receiver.completions);
    // After the false answer no further chunk arrives, though most of the 400000 bytes may still
    // be outstanding, and the content is not reported as complete.
    EXPECT_EQ(1u, receiver.chunkLengths.size());
    EXPECT_EQ(0u, OrvelWebRequestManager::GetActiveScriptHandlerCount());
    request->Release();
    handler->Release();
}

// A script finaliser unbinds and releases its handler on a thread of its own
// while the main thread serves the active list and binds new handlers.
TEST(DownloadHandlerScript, FinaliserUnbindsWhileTheMainThreadServesTheList)
{
    InitializeOrvelWebRequestModule();
    const int kHandlers = 1000;
    // Sized once and never grown: the handlers keep pointers to these elements, which a
    // reallocation would move. The handlers vector is also full size from the start, so both
    // threads can use different slots.
    std::vector<RecordingReceiver> receivers(kHandlers);
    std::vector<DownloadHandlerScript*> handlers(kHandlers, nullptr);
    // Half are bound before the thread starts, so that it has handlers to unbind while the main
    // thread is still adding others.
    for (int i = 0; i < kHandlers / 2; ++i)
    {
        handlers[i] = ORVEL_NEW(DownloadHandlerScript, kMemWebRequest)();
        handlers[i]->OnBindScriptingObject(&receivers[i]);
    }
    DownloadHandlerScript* kept = ORVEL_NEW(DownloadHandlerScript, kMemWebRequest)();
    RecordingReceiver keptReceiver;
    kept->OnBindScriptingObject(&keptReceiver);

    // The number of leading slots that are ready. The finaliser may touch slot i only once this is
    // above i: at 500 it may use slots 0 to 499 and waits at 500.
    std::atomic<int> bound(kHandlers / 2);
    std::thread finaliser([&]() {
        for (int i = 0; i < kHandlers; ++i)
        {
            while (bound.load() <= i)
                std::this_thread::yield();
            handlers[i]->OnUnbindScriptingObject();
            handlers[i]->Release();
        }
    });
    const uint8_t record[4] = { 1, 2, 3, 4 };
    for (int i = kHandlers / 2; i < kHandlers; ++i)
    {
        handlers[i] = ORVEL_NEW(DownloadHandlerScript, kMemWebRequest)();
        handlers[i]->OnBindScriptingObject(&receivers[i]);
        // Stored only after the slot is filled and bound. The atomic store publishes both to the
        // finaliser, which may release the handler at once, so the main thread must not use
        // handlers[i] after this line.
        bound.store(i + 1);
        // The loop runs 500 times with 4 bytes each, so the kept receiver must end with 2000
        // bytes.
        kept->OnReceiveData(record, sizeof(record));
        OrvelWebRequestManager::InvokeScriptHandlers();
    }
    finaliser.join();
    // One more pass with the finaliser gone, so that the counts below are settled.
    OrvelWebRequestManager::InvokeScriptHandlers();

    // Only the handler that stayed bound is left, and it got every record.
    EXPECT_EQ(1u, OrvelWebRequestManager::GetActiveScriptHandlerCount());
    EXPECT_EQ((size_t)(kHandlers / 2) * sizeof(record), keptReceiver.bytes.size());
    // These handlers were never fed, so a byte here would have come from another handler's data.
    for (const RecordingReceiver& receiver : receivers)
        EXPECT_TRUE(receiver.bytes.empty());
    kept->OnUnbindScriptingObject();
    EXPECT_EQ(0u, OrvelWebRequestManager::GetActiveScriptHandlerCount());
    kept->Release();
    CleanupOrvelWebRequestModule();
}

// A script that disposes of its own handler from inside a callback: nothing
// more is delivered through the cleared receiver, in either delivery form.
TEST(DownloadHandlerScript, DisposingFromInsideACallbackEndsTheDelivery)
{
    InitializeOrvelWebRequestModule();
    // Unbinds the handler while InvokeScriptHandlers is still delivering to it. The handler itself
    // stays alive, since the test keeps its reference until the end of the round.
    struct DisposingReceiver : RecordingReceiver
    {
        DownloadHandlerScript* handler = nullptr;
        bool disposeOnContentLength = false;
        bool ReceiveContentLength(int length) override
        {
            RecordingReceiver::ReceiveContentLength(length);
            if (disposeOnContentLength)
                handler->OnUnbindScriptingObject();
            return true;
        }
        bool ReceiveData(uint8_t* array, int length) override
        {
            RecordingReceiver::ReceiveData(array, length);
            handler->OnUnbindScriptingObject();
            return true;
        }
    };
    const uint8_t record[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    struct Case
    {
        // 0 means that no array is set, and a record then arrives as one chunk.
        size_t arrayLength;
        bool onContentLength;
        std::vector<int> chunks;
    };
    const Case cases[] = {
        { 3, false, { 3 } },  // the array's next chunk of the same record is not delivered
        { 0, false, { 10 } }, // the next record is not delivered
        { 3, true, {} },      // disposed before any data
    };
    for (const Case& c : cases)
    {
        DownloadHandlerScript* handler = ORVEL_NEW(DownloadHandlerScript, kMemWebRequest)();
        DisposingReceiver receiver;
        receiver.handler = handler;
        receiver.disposeOnContentLength = c.onContentLength;
        handler->OnBindScriptingObject(&receiver);
        uint8_t array[3];
        handler->SetPreallocatedBuffer(c.arrayLength != 0 ? array : nullptr, c.arrayLength);
        // A length, two records of 10 bytes and the completion are all queued before the one
        // delivery, so there is always something left to hold back after the unbinding.
        handler->OnReceiveContentLength(20);
        handler->OnReceiveData(record, sizeof(record));
        handler->OnReceiveData(record, sizeof(record));
        handler->OnCompleteContent();
        OrvelWebRequestManager::InvokeScriptHandlers();
        EXPECT_EQ(c.chunks, receiver.chunkLengths) << c.arrayLength << " " << c.onContentLength;
        EXPECT_EQ(0, receiver.completions);
        // What was not delivered is gone and does not stay pending.
        EXPECT_FALSE(handler->HasPendingData());
        EXPECT_EQ(0u, OrvelWebRequestManager::GetActiveScriptHandlerCount());
        // A second pass must not deliver the remainder late.
        OrvelWebRequestManager::InvokeScriptHandlers();
        EXPECT_EQ(c.chunks, receiver.chunkLengths);
        handler->Release();
    }
    CleanupOrvelWebRequestModule();
}

// The worker announces the length before it writes the bytes, but the main
// thread may take the length (none yet) just before the worker stores it and
// then find its bytes and its completion in the ring within the same delivery.
// The receiver still gets the length, before the bytes that followed it.
TEST(DownloadHandlerScript, ALengthStoredDuringADeliveryComesBeforeTheBytesThatFollowIt)
{
    InitializeOrvelWebRequestModule();
    // Plays the worker from inside ReceiveData, which puts the race at the same point in every run
    // without a second thread.
    struct WorkerMeanwhile : RecordingReceiver
    {
        DownloadHandlerScript* handler = nullptr;
        // One list for all three callbacks, since the test is about their order relative to each
        // other.
        std::vector<std::string> calls;
        bool ReceiveContentLength(int length) override
        {
            calls.push_back("length " + std::to_string(length));
            return RecordingReceiver::ReceiveContentLength(length);
        }
        bool ReceiveData(uint8_t* array, int length) override
        {
            calls.push_back("data " + std::to_string(length));
            // True only for the first record, whose call was pushed just above. Without the check
            // the second record would feed the handler again.
            if (calls.size() == 1)
            {
                // What the worker does while the first record is delivered.
                const uint8_t more[4] = { 5, 6, 7, 8 };
                handler->OnReceiveContentLength(8);
                handler->OnReceiveData(more, sizeof(more));
                handler->OnCompleteContent();
            }
            return RecordingReceiver::ReceiveData(array, length);
        }
        void CompleteContent() override
        {
            calls.push_back("complete");
            RecordingReceiver::CompleteContent();
        }
    };
    DownloadHandlerScript* handler = ORVEL_NEW(DownloadHandlerScript, kMemWebRequest)();
    WorkerMeanwhile receiver;
    receiver.handler = handler;
    handler->OnBindScriptingObject(&receiver);
    const uint8_t first[4] = { 1, 2, 3, 4 };
    handler->OnReceiveData(first, sizeof(first));
    OrvelWebRequestManager::InvokeScriptHandlers();
    // All four calls come from a single InvokeScriptHandlers: the length stored during the first
    // record is handed over before the second record, and the completion comes last.
    EXPECT_EQ((std::vector<std::string>{ "data 4", "length 8", "data 4", "complete" }), receiver.calls);
    EXPECT_EQ(0u, OrvelWebRequestManager::GetActiveScriptHandlerCount());
    handler->Release();
    CleanupOrvelWebRequestModule();
}
