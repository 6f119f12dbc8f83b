#pragma once

class JobQueue;

typedef void (*CloudJobFunction)(void* data);

/// Where the event and upload work of a cloud service handler runs.
class ICloudJobScheduler
{
public:
    virtual bool Initialize() = 0;
    virtual void Close() = 0;
    /// Runs function(data) after every job scheduled before it.
    virtual bool ScheduleJob(CloudJobFunction function, void* data) = 0;
    virtual ~ICloudJobScheduler() {}
};

/// A job queue of one worker ("CloudJobScheduler", worker "Worker Thread",
/// priority 1): its jobs run one at a time in the order scheduled, so they
/// need no locks among themselves.
class CloudJobScheduler : public ICloudJobScheduler
{
public:
    CloudJobScheduler() : m_Initialized(false), m_Queue(nullptr) {}
    ~CloudJobScheduler() override { Close(); }
    CloudJobScheduler(const CloudJobScheduler&) = delete;
    CloudJobScheduler& operator=(const CloudJobScheduler&) = delete;

    /// False when already initialised.
    bool Initialize() override;
    /// Runs every job already scheduled, then stops the worker.
    void Close() override;
    bool ScheduleJob(CloudJobFunction function, void* data) override;

    bool IsInitialized() const { return m_Initialized; }

private:
    bool m_Initialized;
    JobQueue* m_Queue;
};
