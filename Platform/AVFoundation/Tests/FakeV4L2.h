/*
 * Simulates the buffer cycle of a streaming V4L2 device in memory. The calls build on each other:
 * Open gives a handle, SetFormat fixes the size, RequestBuffers allocates, QueryBuffer and Map
 * give access, Queue lends buffers to the camera, and after StreamOn the cycle is Wait, Dequeue,
 * Queue. One mutex guards the state, and one condition variable carries wakeups both ways: Deliver
 * and Disappear wake Wait, while Queue wakes Wait and WaitReturned. Failures are negative errno
 * values, except for Map, which returns null.
 */
#pragma once

// Fake V4L2 devices behind the back end's device calls: capture nodes with
// chosen capabilities, formats, sizes and frame intervals, memory-mapped
// buffers, and frames the test hands in, each dequeued into the next queued
// buffer. What the back end set (format, frame interval) is recorded.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/AVFoundation/V4L2Capture.h"

namespace captest
{
// One camera's settings and record in a plain struct, so a test can fill in a copy, change a few
// fields and pass it to Add.
struct FakeCamera
{
    std::string node = "/dev/video0";
    std::string card = "Fake Camera";
    std::string bus = "usb-0000:00:14.0-1";
    bool opens = true;
    // V4L2_CAP_DEVICE_CAPS says that device_caps is filled in with what this node itself can do;
    // capabilities describes the whole device.
    uint32_t capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
    uint32_t deviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    std::vector<uint32_t> formats = {V4L2_PIX_FMT_YUYV};
    /// Discrete sizes, the same for every format.
    std::vector<std::pair<uint32_t, uint32_t>> sizes = {{320, 240}, {640, 480}};
    /// Discrete frame intervals, the same for every size.
    std::vector<v4l2_fract> intervals = {{1, 30}, {1, 15}};
    uint32_t width = 640, height = 480;  // the current format's size
    // A value above width × 2 gives rows with padding: at width 640, 1344 leaves 64 unused bytes
    // after each 1280 bytes of YUYV pixels.
    uint32_t bytesPerLine = 0;           // 0: width × 2

    // Recorded.
    bool formatSet = false;
    v4l2_pix_format format{};
    bool intervalSet = false;
    v4l2_fract interval{};
    bool streaming = false;
    // Open raises it and Close lowers it, so it is back at zero once each handle has been closed.
    int openHandles = 0;
    bool gone = false;  // from now on waits and dequeues answer ENODEV
};

class FakeV4L2 : public avf::V4L2Calls
{
public:
    // Stores a copy, so later changes go through the returned reference or At. The reference stays
    // valid when more cameras are added, because each one sits in its own heap allocation.
    FakeCamera& Add(const FakeCamera& camera)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Cameras.push_back(std::make_unique<Camera>());
        m_Cameras.back()->fake = camera;
        return m_Cameras.back()->fake;
    }
    /// The camera's state (read while nothing streams, or under Lock).
    FakeCamera& At(size_t index) { return m_Cameras[index]->fake; }
    // The mutex is not recursive: while holding this lock, use At, and none of the methods that
    // lock for themselves.
    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(m_Mutex); }

    /// Hands a frame to camera index: the next dequeue gets it (bytesused its size).
    void Deliver(size_t index, std::vector<uint8_t> bytes, uint32_t flags = 0)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Frames wait here even when nothing streams; Dequeue hands them out in order of arrival
        // once the stream is on and a buffer is queued.
        m_Cameras[index]->pending.push_back({std::move(bytes), flags});
        m_Changed.notify_all();
    }
    /// Waits (at most timeout) until camera index took back count buffers since it started.
    bool WaitReturned(size_t index, int count, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // Counts buffers queued again while streaming. With four queued before StreamOn and two
        // frames then dequeued and requeued, the count is 2, not 6.
        return m_Changed.wait_for(lock, timeout, [&] { return m_Cameras[index]->returned >= count; });
    }
    void Disappear(size_t index)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Cameras[index]->fake.gone = true;
        // Wakes a Wait in progress, so that it answers at once instead of running into its
        // timeout.
        m_Changed.notify_all();
    }

    std::vector<std::string> Nodes() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<std::string> nodes;
        for (auto& camera : m_Cameras)
            nodes.push_back(camera->fake.node);
        return nodes;
    }
    int Open(const std::string& node) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (size_t i = 0; i < m_Cameras.size(); ++i)
        {
            if (m_Cameras[i]->fake.node != node)
                continue;
            if (!m_Cameras[i]->fake.opens || m_Cameras[i]->fake.gone)
                return -ENOENT;
            // Handle numbers are not reused, so a closed one stays unknown to Find. One camera may
            // have several handles open, all sharing its state.
            const int fd = m_NextHandle++;
            m_Handles[fd] = i;
            ++m_Cameras[i]->fake.openHandles;
            return fd;
        }
        return -ENOENT;
    }
    void Close(int fd) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto found = m_Handles.find(fd);
        if (found == m_Handles.end())
            return;
        --m_Cameras[found->second]->fake.openHandles;
        m_Handles.erase(found);
    }
    int QueryCapability(int fd, v4l2_capability* capability) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Camera* camera = Find(fd);
        if (!camera)
            return -EBADF;
        std::memset(capability, 0, sizeof(*capability));
        std::snprintf(reinterpret_cast<char*>(capability->driver), sizeof(capability->driver), "fake");
        // A shorter name ends in the zeros set above; one that fills the field leaves no
        // terminator, so readers must bound their read by the field's size.
        std::memcpy(capability->card, camera->fake.card.data(), std::min(camera->fake.card.size(), sizeof(capability->card)));
        std::snprintf(reinterpret_cast<char*>(capability->bus_info), sizeof(capability->bus_info), "%s", camera->fake.bus.c_str());
        capability->capabilities = camera->fake.capabilities;
        capability->device_caps = camera->fake.deviceCaps;
        return 0;
    }
    int EnumFormat(int fd, v4l2_fmtdesc* format) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Camera* camera = Find(fd);
        // An index past the end gives -EINVAL, the way V4L2 ends an enumeration; callers count up
        // from 0 until they meet it.
        if (!camera || format->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || format->index >= camera->fake.formats.size())
            return -EINVAL;
        format->pixelformat = camera->fake.formats[format->index];
        return 0;
    }
    int EnumFrameSizes(int fd, v4l2_frmsizeenum* size) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Camera* camera = Find(fd);
        if (!camera || !HasFormat(*camera, size->pixel_format) || size->index >= camera->fake.sizes.size())
            return -EINVAL;
        size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        size->discrete.width = camera->fake.sizes[size->index].first;
        size->discrete.height = camera->fake.sizes[size->index].second;
        return 0;
    }
    int EnumFrameIntervals(int fd, v4l2_frmivalenum* interval) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Camera* camera = Find(fd);
        if (!camera || !HasFormat(*camera, interval->pixel_format) || interval->index >= camera->fake.intervals.size())
            return -EINVAL;
        interval->type = V4L2_FRMIVAL_TYPE_DISCRETE;
        interval->discrete = camera->fake.intervals[interval->index];
        return 0;
    }
    int GetFormat(int fd, v4l2_format* format) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Camera* camera = Find(fd);
        if (!camera)
            return -EBADF;
        format->fmt.pix.width = camera->fake.width;
        format->fmt.pix.height = camera->fake.height;
        // This is the first listed format, or 0 when the list is empty, while width and height
        // follow the last SetFormat.
        format->fmt.pix.pixelformat = camera->fake.formats.empty() ? 0 : camera->fake.formats[0];
        return 0;
    }
    int SetFormat(int fd, v4l2_format* format) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Camera* camera = Find(fd);
        if (!camera || !HasFormat(*camera, format->fmt.pix.pixelformat))
            return -EINVAL;
        // Any size is taken as asked, without a look at the sizes list; only the pixel format is
        // checked.
        camera->fake.width = format->fmt.pix.width;
        camera->fake.height = format->fmt.pix.height;
        // The driver's side of the answer: 640 × 480 with bytesPerLine 0 gives 1280 bytes a row
        // and a sizeimage of 1280 × 480 = 614400.
        format->fmt.pix.bytesperline = camera->fake.bytesPerLine ? camera->fake.bytesPerLine : camera->fake.width * 2;
        format->fmt.pix.sizeimage = format->fmt.pix.bytesperline * camera->fake.height;
        camera->fake.formatSet = true;
        camera->fake.format = format->fmt.pix;
        return 0;
    }
    int SetParameters(int fd, v4l2_streamparm* parameters) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Camera* camera = Find(fd);
        if (!camera)
            return -EBADF;
        camera->fake.intervalSet = true;
        camera->fake.interval = parameters->parm.capture.timeperframe;
        return 0;
    }
    int RequestBuffers(int fd, v4l2_requestbuffers* request) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Camera* camera = Find(fd);
        if (!camera || request->memory != V4L2_MEMORY_MMAP)
            return -EINVAL;
        // Frees the old buffers, so pointers that Map gave out before end here. A count of 0
        // leaves none.
        camera->buffers.clear();
        camera->queued.clear();
        // Uses the size as it stands now, so SetFormat has to come first for the buffers to match
        // its sizeimage.
        const size_t length = (size_t)(camera->fake.bytesPerLine ? camera->fake.bytesPerLine : camera->fake.width * 2) * camera->fake.height;
        for (uint32_t i = 0; i < request->count; ++i)
            camera->buffers.emplace_back(length, 0);
        return 0;
    }
    int QueryBuffer(int fd, v4l2_buffer* buffer) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Camera* camera = Find(fd);
        if (!camera || buffer->index >= camera->buffers.size())
            return -EINVAL;
        buffer->length = (uint32_t)camera->buffers[buffer->index].size();
        // The offset is only a token that Map turns back into an index: buffer 2 gets 0x200000,
        // and dividing by 0x100000 gives 2 again.
        buffer->m.offset = buffer->index * 0x100000u;
        return 0;
    }
    void* Map(int fd, size_t length, uint32_t offset) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Camera* camera = Find(fd);
        const size_t index = offset / 0x100000u;
        // The length must be exactly what QueryBuffer reported.
        if (!camera || index >= camera->buffers.size() || length != camera->buffers[index].size())
            return nullptr;
        return camera->buffers[index].data();
    }
    // Nothing to undo, as the memory belongs to the camera's buffers and lives until the next
    // RequestBuffers.
    void Unmap(void*, size_t) override {}
    int Queue(int fd, v4l2_buffer* buffer) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Camera* camera = Find(fd);
        if (!camera || buffer->index >= camera->buffers.size())
            return -EINVAL;
        camera->queued.push_back(buffer->index);
        // Buffers queued before StreamOn are the initial stock and do not count as returned.
        if (camera->fake.streaming)
            ++camera->returned;
        m_Changed.notify_all();
        return 0;
    }
    int Dequeue(int fd, v4l2_buffer* buffer) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Camera* camera = Find(fd);
        if (!camera)
            return -EBADF;
        // Checked before the empty case, so a vanished camera is not taken for one that merely has
        // no frame yet.
        if (camera->fake.gone)
            return -ENODEV;
        // A frame needs both a delivery and a queued buffer; -EAGAIN leaves both queues as they
        // were.
        if (camera->pending.empty() || camera->queued.empty() || !camera->fake.streaming)
            return -EAGAIN;
        const uint32_t index = camera->queued.front();
        camera->queued.pop_front();
        Pending frame = std::move(camera->pending.front());
        camera->pending.pop_front();
        std::vector<uint8_t>& target = camera->buffers[index];
        // A frame larger than the buffer is cut: 700000 bytes into 614400 gives bytesused 614400.
        // A shorter one leaves the buffer's older bytes behind it, so only bytesused tells where
        // the frame ends.
        const size_t used = std::min(frame.bytes.size(), target.size());
        std::memcpy(target.data(), frame.bytes.data(), used);
        buffer->index = index;
        buffer->bytesused = (uint32_t)used;
        buffer->flags = frame.flags;
        return 0;
    }
    int Wait(int fd, int timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        Camera* camera = Find(fd);
        if (!camera)
            return -EBADF;
        // Waiting releases the mutex, which lets Deliver, Queue and Disappear change the state
        // meanwhile.
        m_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return camera->fake.gone || (!camera->pending.empty() && !camera->queued.empty()); });
        if (camera->fake.gone)
            return -ENODEV;
        // 1 means a frame and a buffer are both there, 0 that the timeout passed first.
        return !camera->pending.empty() && !camera->queued.empty() ? 1 : 0;
    }
    int StreamOn(int fd) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Camera* camera = Find(fd);
        if (!camera)
            return -EBADF;
        camera->fake.streaming = true;
        // Each run counts from zero, which is what WaitReturned relies on.
        camera->returned = 0;
        return 0;
    }
    int StreamOff(int fd) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Camera* camera = Find(fd);
        if (!camera)
            return -EBADF;
        // Queued buffers and undelivered frames stay in place; RequestBuffers clears the queued
        // ones, but not the frames.
        camera->fake.streaming = false;
        return 0;
    }

private:
    struct Pending
    {
        std::vector<uint8_t> bytes;
        uint32_t flags;
    };
    struct Camera
    {
        FakeCamera fake;
        std::vector<std::vector<uint8_t>> buffers;
        // Indices into buffers, oldest first: Queue adds at the back and Dequeue takes from the
        // front.
        std::deque<uint32_t> queued;
        std::deque<Pending> pending;
        int returned = 0;
    };
    // Call with m_Mutex held. Null means the handle was never given out or is already closed.
    Camera* Find(int fd)
    {
        auto found = m_Handles.find(fd);
        return found == m_Handles.end() ? nullptr : m_Cameras[found->second].get();
    }
    static bool HasFormat(const Camera& camera, uint32_t format)
    {
        return std::find(camera.fake.formats.begin(), camera.fake.formats.end(), format) != camera.fake.formats.end();
    }

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<std::unique_ptr<Camera>> m_Cameras;
    std::map<int, size_t> m_Handles;
    int m_NextHandle = 3;
};
} // namespace captest
