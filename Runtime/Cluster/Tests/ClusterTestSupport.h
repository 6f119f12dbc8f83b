#pragma once

// The managers a cluster node reads and writes, made for a test or a fuzz
// entry and placed in the manager context: input, time, build settings and
// cluster input (with the given project entries). Destroyed with the object.
// And the watchdog of the waits that have no time-out of their own, and free
// loopback ports for the nodes.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Runtime/Cluster/ClusterInput.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/TimeManager.h"

class ClusterTestManagers
{
public:
    explicit ClusterTestManagers(const std::vector<ClusterInput>& projectEntries = std::vector<ClusterInput>(),
                                 bool clusterRendering = true)
    {
        input = Make<InputManager>(ManagerContext::kInputManager);
        time = Make<TimeManager>(ManagerContext::kTimeManager);
        build = Make<BuildSettings>(ManagerContext::kBuildSettings);
        build->hasClusterRendering = clusterRendering;
        clusterInput = Make<ClusterInputManager>(ManagerContext::kClusterInputManager);
        clusterInput->GetProjectInputs() = projectEntries;
    }
    ~ClusterTestManagers()
    {
        const int slots[] = {ManagerContext::kInputManager, ManagerContext::kTimeManager,
                             ManagerContext::kBuildSettings, ManagerContext::kClusterInputManager};
        for (int slot : slots)
            SetManagerPtrInContext(slot, nullptr);
        Object* objects[] = {input, time, build, clusterInput};
        LockObjectCreation();
        for (Object* object : objects)
            delete_object_internal(object);
        UnlockObjectCreation();
    }
    ClusterTestManagers(const ClusterTestManagers&) = delete;
    ClusterTestManagers& operator=(const ClusterTestManagers&) = delete;

    InputManager* input;
    TimeManager* time;
    BuildSettings* build;
    ClusterInputManager* clusterInput;

private:
    template<class T>
    static T* Make(int slot)
    {
        T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(slot, object);
        return object;
    }
};

/// Fails the test (and ends the process) when a first-frame wait, which has no
/// time-out of its own, is still running after a few seconds.
class Watchdog
{
public:
    explicit Watchdog(int seconds) : m_Thread([this, seconds] {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (!m_Done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_Finished; }))
        {
            fprintf(stderr, "Watchdog: a cluster wait did not end within %d s\n", seconds);
            std::_Exit(3);
        }
    })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Finished = true;
        }
        m_Done.notify_all();
        m_Thread.join();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    bool m_Finished = false;
    std::thread m_Thread;
};

/// A UDP port on 127.0.0.1 that nothing holds at the moment.
inline uint16_t FreeLoopbackUdpPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, (const sockaddr*)&address, sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, (sockaddr*)&address, &length);
    close(fd);
    return ntohs(address.sin_port);
}
