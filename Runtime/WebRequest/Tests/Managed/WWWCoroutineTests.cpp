/*
 * Runs script coroutines that yield a download and checks when they resume and who holds the
 * download meanwhile. StartWith runs the coroutine up to its yield, where a waiting call takes a
 * reference on the native download; frames are then stepped by hand until the test sets done. The
 * journal the script writes, the reference count and the runner's active coroutines serve as
 * evidence. A wait ends by completion, by a stop, or because the managed object has no native
 * download.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/Tests/Support/CoroutineTestSupport.h"
#include "Runtime/WebRequest/WWW.h"

// Coroutines that yield a download: the module's download hooks make them
// wait for it.

namespace
{
/// A download the test finishes by hand.
class ManualDownload : public WWW
{
public:
    ManualDownload() : WWW(false, Hash128(), 0) {}
    const uint8_t* GetData() override { return nullptr; }
    const uint8_t* GetPartialData() const override { return nullptr; }
    size_t GetSize() override { return 0; }
    size_t GetPartialSize() const override { return 0; }
    double GetETA() const override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    float GetProgress() const override { return done ? 1.0f : 0.0f; }
    float GetUploadProgress() const override { return 1.0f; }
    const char* GetUrl() const override { return "http://127.0.0.1/manual"; }
    std::string GetResponseHeaders() override { return std::string(); }
    // Returns at once even while done is false, so a wait built on this call would resume too
    // early and show up in the journal.
    void BlockUntilDone() override {}
    int GetType() const override { return 0; }
    bool IsDownloadingDone() const override { return done; }
    // Both IsDownloadingDone and GetProgress follow this flag, so setting it between two frames
    // finishes the download for either kind of poll.
    bool done = false;
};
}

using namespace CoroutineTestSupport;

TEST_F(CoroutineTest, AYieldedDownloadResumesTheCoroutineOnceItIsDone)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& runner = Runner(go);
    // The test owns the first reference from here on, so a count of 2 later means one other
    // holder.
    ManualDownload* download = new ManualDownload();
    SetStatic("download", ManagedDownload(download));

    InvokeInstance(runner.GetInstance(), "StartWith", {Text("WaitDownload"), reinterpret_cast<MonoObject*>(Text("w"))});
    EXPECT_EQ("w0", TakeJournal());
    EXPECT_EQ(2, download->GetRefCount()) << "the waiting call holds the download";
    m_Frames->Frame();
    m_Frames->Frame();
    EXPECT_EQ("", TakeJournal()) << "nothing resumes while the download runs";
    download->done = true;
    m_Frames->Frame();
    EXPECT_EQ("w1", TakeJournal());
    EXPECT_EQ(1, download->GetRefCount()) << "the finished call released the download";
    m_Frames->Frame();
    EXPECT_EQ("", TakeJournal()) << "the coroutine resumes once";
    EXPECT_TRUE(runner.GetActiveCoroutines().empty());
    // The script's static is cleared before the last reference goes, so it does not keep naming a
    // released download.
    SetStatic("download", nullptr);
    download->Release();
}

TEST_F(CoroutineTest, ADownloadWithoutItsNativeObjectAbandonsTheCoroutine)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& runner = Runner(go);
    SetStatic("download", ManagedDownload(nullptr));
    InvokeInstance(runner.GetInstance(), "StartWith", {Text("WaitDownload"), reinterpret_cast<MonoObject*>(Text("v"))});
    m_Frames->Frame();
    m_Frames->Frame();
    EXPECT_EQ("v0", TakeJournal());
    EXPECT_TRUE(runner.GetActiveCoroutines().empty());
    SetStatic("download", nullptr);
}

TEST_F(CoroutineTest, StoppingADownloadWaitReleasesTheDownload)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& runner = Runner(go);
    ManualDownload* download = new ManualDownload();
    SetStatic("download", ManagedDownload(download));
    InvokeInstance(runner.GetInstance(), "StartWith", {Text("WaitDownload"), reinterpret_cast<MonoObject*>(Text("s"))});
    EXPECT_EQ(2, download->GetRefCount());
    runner.StopAllCoroutines();
    // No frame runs between the stop and this check, so the reference has to be dropped inside
    // StopAllCoroutines itself.
    EXPECT_EQ(1, download->GetRefCount()) << "stopping every coroutine cancels the waiting call";
    download->done = true;
    m_Frames->Frame();
    // The journal was not emptied earlier, so it still holds the starting entry; a resume after
    // the stop would have added to it.
    EXPECT_EQ("s0", TakeJournal());
    SetStatic("download", nullptr);
    download->Release();
}

TEST_F(CoroutineTest, StoppingOneCoroutineByNameCancelsItsDownloadWait)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& runner = Runner(go);
    ManualDownload* download = new ManualDownload();
    SetStatic("download", ManagedDownload(download));
    InvokeInstance(runner.GetInstance(), "StartWith", {Text("WaitDownload"), reinterpret_cast<MonoObject*>(Text("n"))});
    EXPECT_EQ("n0", TakeJournal());
    EXPECT_EQ(2, download->GetRefCount());
    // The name is the one handed to StartWith, and the wait has to be cancelled within this call,
    // before another frame runs.
    runner.StopCoroutine("WaitDownload");
    EXPECT_EQ(1, download->GetRefCount()) << "the stopped coroutine's wait let go of the download";
    download->done = true;
    m_Frames->Frame();
    m_Frames->Frame();
    EXPECT_EQ("", TakeJournal()) << "a stopped coroutine never resumes";
    EXPECT_TRUE(runner.GetActiveCoroutines().empty());
    SetStatic("download", nullptr);
    download->Release();
}
