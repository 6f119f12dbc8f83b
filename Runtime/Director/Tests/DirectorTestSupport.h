#pragma once

// Playables and players that record what the Director does with them, and a
// fixture that gives the Director tests a time manager, worker threads and a
// Director left as it found it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Settings/TimeManager.h"

/// What recording playables saw, in order.
struct DirectorTestJournal
{
    std::vector<std::string> prepared;
    std::vector<std::string> processed;
    std::vector<std::string> timesSet;
    std::vector<std::thread::id> prepareThreads;
    int destroyed = 0;
    /// Guards prepared and prepareThreads: prepares may run on workers.
    std::mutex prepareMutex;
    /// Set by every prepare of a multithreadable recording playable.
    std::atomic<bool> workerPrepared{false};

    void Clear()
    {
        prepared.clear();
        processed.clear();
        timesSet.clear();
        prepareThreads.clear();
        destroyed = 0;
        workerPrepared = false;
    }
};

/// A logged message without the line end the log adds.
inline std::string DirectorLoggedText(const std::string& message)
{
    return !message.empty() && message.back() == '\n' ? message.substr(0, message.size() - 1) : message;
}

/// A native playable with a name that records its prepares, processes, times and destruction.
class RecordingPlayable : public Playable
{
public:
    RecordingPlayable(const char* name, DirectorTestJournal* journal, bool multithreadable = true)
        : Playable(static_cast<MonoObject*>(nullptr)), m_Name(name), m_Journal(journal), m_Multithreadable(multithreadable)
    {
    }
    ~RecordingPlayable() override
    {
        if (m_Journal != nullptr)
            ++m_Journal->destroyed;
    }

    bool IsMultithreadable() const override { return m_Multithreadable && Playable::IsMultithreadable(); }
    void PrepareFrame(const FrameData& frameData, Playable* parent) override
    {
        if (m_Journal != nullptr)
        {
            {
                std::lock_guard<std::mutex> lock(m_Journal->prepareMutex);
                m_Journal->prepared.push_back(m_Name);
                m_Journal->prepareThreads.push_back(std::this_thread::get_id());
            }
            if (m_Multithreadable)
                m_Journal->workerPrepared = true;
            // A main-thread prepare that waits gives the workers the other jobs.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (m_WaitForWorkerPrepare && !m_Journal->workerPrepared && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
        }
        Playable::PrepareFrame(frameData, parent);
    }
    void Process(int outputIndex, const FrameData& frameData, DirectorPlayer* player, void* userData) override
    {
        if (m_Journal != nullptr)
            m_Journal->processed.push_back(m_Name);
        Playable::Process(outputIndex, frameData, player, userData);
    }
    void SetTime(double time) override
    {
        if (m_Journal != nullptr)
            m_Journal->timesSet.push_back(m_Name);
        Playable::SetTime(time);
    }

    std::string m_Name;
    DirectorTestJournal* m_Journal;
    bool m_Multithreadable;
    bool m_WaitForWorkerPrepare = false;
};

/// A recording playable allocated as the scripting layer allocates playables
/// (label Director), so that the manager may destroy it.
inline RecordingPlayable* NewDirectorRecordingPlayable(const char* name, DirectorTestJournal* journal)
{
    return new (kMemDirector, 16, __FILE__, __LINE__) RecordingPlayable(name, journal);
}

/// A player whose stage callbacks record every call with its jobs.
class RecordingDirectorPlayer : public DirectorPlayer
{
public:
    struct StageCall
    {
        int callback;
        std::vector<DirectorJob> jobs;
    };

    explicit RecordingDirectorPlayer(std::vector<DirectorStage> stages = {kStageUpdate})
        : DirectorPlayer(kMemBaseObject, kCreateObjectDefault), m_Stages(stages)
    {
    }

    void GetStages(dynamic_array<StageDesc>& stages) override
    {
        for (DirectorStage stage : m_Stages)
            stages.push_back(StageDesc{stage == kStageLateUpdate ? &SecondCallback : &FirstCallback, stage});
    }
    void PostProcessTopologyChangeMultithreaded(const FrameData& frameData, Playable*, int) override
    {
        ++m_TopologyChanges;
        m_FlagsAtChange = frameData.m_Flags;
    }
    DirectorUpdateMode GetTimeUpdateMode() const override { return m_Mode; }

    static void FirstCallback(const dynamic_array<DirectorJob>& jobs) { Record(0, jobs); }
    static void SecondCallback(const dynamic_array<DirectorJob>& jobs) { Record(1, jobs); }
    static void Record(int callback, const dynamic_array<DirectorJob>& jobs)
    {
        s_Calls.push_back(StageCall{callback, std::vector<DirectorJob>(jobs.begin(), jobs.end())});
    }

    std::vector<DirectorStage> m_Stages;
    int m_TopologyChanges = 0;
    uint32_t m_FlagsAtChange = 0;
    DirectorUpdateMode m_Mode = kDirectorUpdateDeltaTime;
    static inline std::vector<StageCall> s_Calls;
};

/// A time manager in its context slot with chosen clocks, worker threads, and
/// a Director emptied of what a test left behind.
class DirectorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureGameObjectModel();
        if (!JobQueueCreated())
            CreateJobQueueWithWorkerCountForTests(3);
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_Time = static_cast<TimeManager*>(
            Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        SetClocks(0.25f, 0.5, 0.02f, 1.0f);
        RecordingDirectorPlayer::s_Calls.clear();
        FlushDirector();
    }
    void TearDown() override
    {
        FlushDirector();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        DestroySingleObject(m_Time);
        RecordingDirectorPlayer::s_Calls.clear();
    }

    void SetClocks(float delta, double unscaled, float fixedDelta, float scale)
    {
        m_Time->m_ActiveTime.m_DeltaTime = delta;
        m_Time->m_UnscaledDeltaTime = unscaled;
        m_Time->m_FixedTime.m_DeltaTime = fixedDelta;
        m_Time->m_TimeScale = scale;
    }

    /// Applies what is queued (a stage whose groups the tests leave empty).
    static void FlushDirector() { GetDirectorManager().ExecuteStage(kStageRenderImage); }

    static DirectorManager& Director() { return GetDirectorManager(); }

    TimeManager* m_Time = nullptr;
    Object* m_PreviousTime = nullptr;
};
