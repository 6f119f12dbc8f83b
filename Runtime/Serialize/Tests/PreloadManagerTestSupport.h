/*
 * Provides an operation that writes its steps to a shared, locked log, so a test can check the
 * order in which the preload manager ran them. Perform and integration both add an entry, and the
 * public flags steer how the manager treats the operation.
 */
#pragma once

#include "Runtime/Serialize/PreloadManager.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

/// A log of what the operations did, written from both threads.
struct OperationLog
{
    void Add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(entry);
    }
    // Returns a copy made under the lock, so the caller can walk it while operations keep adding
    // entries.
    std::vector<std::string> Entries()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }

    std::mutex mutex;
    std::vector<std::string> entries;
};

/// An operation that records its Perform and its integration.
class RecordingOperation : public PreloadManagerOperation
{
public:
    RecordingOperation(OperationLog& log, const std::string& name, int priority = 0)
        : allowActivation(true), mustComplete(false), parallel(true), destroyed(nullptr), m_Log(log), m_Name(name)
    {
        SetPriority(priority);
    }
    ~RecordingOperation() override
    {
        if (destroyed != nullptr)
            *destroyed = true;
    }

    void Perform() override { m_Log.Add("perform " + m_Name); }
    void IntegrateMainThread() override { m_Log.Add("integrate " + m_Name); }
    bool GetAllowSceneActivation() override { return allowActivation.load(); }
    void SetAllowSceneActivation(bool allow) override { allowActivation.store(allow); }
    bool MustCompleteNextFrame() override { return mustComplete; }
    bool GetAllowParallelExecution() const override { return parallel; }

    std::atomic<bool> allowActivation;
    bool mustComplete;
    bool parallel;
    // Set to true by the destructor when not null; the bool must outlive the operation.
    bool* destroyed;

private:
    OperationLog& m_Log;
    std::string m_Name;
};
