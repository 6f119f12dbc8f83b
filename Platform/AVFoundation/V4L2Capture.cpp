/*
 * Captures camera frames through V4L2 and hands them on as BGRA. The backend probes the nodes and
 * keeps one device object per camera; a device holds its node open while a configuration lock, a
 * run or a single query needs it. startRunning sets the format, maps and queues the driver's
 * buffers and starts a thread that waits, dequeues, converts, calls the delegate and queues the
 * buffer again. stopRunning joins that thread before it unmaps anything. The kernel is reached
 * through a V4L2Calls object, which a fake can replace, and failures come back as negative errno
 * values.
 */
#include "Platform/AVFoundation/V4L2Capture.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Platform/AVFoundation/FrameConversion.h"

namespace avf
{
namespace
{
/// ioctl with EINTR retried: 0 or -errno.
int Control(int fd, unsigned long request, void* argument)
{
    for (;;)
    {
        // Any result from 0 up is success and becomes 0, so callers can simply compare with 0.
        if (::ioctl(fd, request, argument) >= 0)
            return 0;
        if (errno != EINTR)
            return -errno;
    }
}

// Keeps nothing between calls, so one object can serve several devices and their threads.
class SystemCalls : public V4L2Calls
{
public:
    std::vector<std::string> Nodes() override
    {
        // The number is kept beside the path to make the sort numeric: /dev/video2 comes before
        // /dev/video10, which text order would reverse.
        std::vector<std::pair<long, std::string>> found;
        DIR* dev = ::opendir("/dev");
        if (dev == nullptr)
            return {};
        while (dirent* entry = ::readdir(dev))
        {
            const char* name = entry->d_name;
            // A digit must follow at once, because strtol would also take a sign or spaces. The
            // check of *end below then drops names such as video1x.
            if (std::strncmp(name, "video", 5) != 0 || name[5] < '0' || name[5] > '9')
                continue;
            char* end = nullptr;
            const long number = std::strtol(name + 5, &end, 10);
            if (*end == '\0')
                found.emplace_back(number, std::string("/dev/") + name);
        }
        ::closedir(dev);
        std::sort(found.begin(), found.end());
        std::vector<std::string> nodes;
        for (auto& node : found)
            nodes.push_back(node.second);
        return nodes;
    }
    int Open(const std::string& node) override
    {
        // O_NONBLOCK makes a dequeue without a filled buffer return EAGAIN instead of holding up
        // the queue thread, which has to look at m_Quit. O_CLOEXEC keeps the descriptor out of
        // programs started with exec.
        const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        return fd >= 0 ? fd : -errno;
    }
    void Close(int fd) override { ::close(fd); }
    int QueryCapability(int fd, v4l2_capability* capability) override { return Control(fd, VIDIOC_QUERYCAP, capability); }
    int EnumFormat(int fd, v4l2_fmtdesc* format) override { return Control(fd, VIDIOC_ENUM_FMT, format); }
    int EnumFrameSizes(int fd, v4l2_frmsizeenum* size) override { return Control(fd, VIDIOC_ENUM_FRAMESIZES, size); }
    int EnumFrameIntervals(int fd, v4l2_frmivalenum* interval) override { return Control(fd, VIDIOC_ENUM_FRAMEINTERVALS, interval); }
    int GetFormat(int fd, v4l2_format* format) override { return Control(fd, VIDIOC_G_FMT, format); }
    int SetFormat(int fd, v4l2_format* format) override { return Control(fd, VIDIOC_S_FMT, format); }
    int SetParameters(int fd, v4l2_streamparm* parameters) override { return Control(fd, VIDIOC_S_PARM, parameters); }
    int RequestBuffers(int fd, v4l2_requestbuffers* request) override { return Control(fd, VIDIOC_REQBUFS, request); }
    int QueryBuffer(int fd, v4l2_buffer* buffer) override { return Control(fd, VIDIOC_QUERYBUF, buffer); }
    void* Map(int fd, size_t length, uint32_t offset) override
    {
        void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, (off_t)offset);
        // MAP_FAILED is not null, so it is turned into the nullptr that MapBuffers tests for.
        return address == MAP_FAILED ? nullptr : address;
    }
    void Unmap(void* address, size_t length) override { ::munmap(address, length); }
    int Queue(int fd, v4l2_buffer* buffer) override { return Control(fd, VIDIOC_QBUF, buffer); }
    int Dequeue(int fd, v4l2_buffer* buffer) override { return Control(fd, VIDIOC_DQBUF, buffer); }
    // Gives 1 when there is something to dequeue, 0 on a timeout or an interrupting signal, and a
    // negative value on failure. QueueLoop takes 0 as the moment to look at m_Quit and wait again.
    int Wait(int fd, int timeoutMs) override
    {
        pollfd entry = {fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, timeoutMs);
        if (ready < 0)
            return errno == EINTR ? 0 : -errno;
        // Error bits alone mean the device is lost. With POLLIN set as well there may still be a
        // frame to take, so that counts as ready.
        if (ready > 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(entry.revents & POLLIN))
            return -ENODEV;
        return ready > 0 ? 1 : 0;
    }
    int StreamOn(int fd) override
    {
        // The stream requests take a pointer to the buffer type, hence the local variable.
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        return Control(fd, VIDIOC_STREAMON, &type);
    }
    int StreamOff(int fd) override
    {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        return Control(fd, VIDIOC_STREAMOFF, &type);
    }
};

// Holds the address of each preset constant, so its text is read at lookup and not while this
// table is initialised.
const struct
{
    const char* const* preset;
    int width;
    int height;
} kPresetSizes[] = {
    {&AVCaptureSessionPresetLow, 192, 144},        {&AVCaptureSessionPreset320x240, 320, 240},
    {&AVCaptureSessionPresetMedium, 480, 360},     {&AVCaptureSessionPreset640x480, 640, 480},
    {&AVCaptureSessionPreset960x540, 960, 540},    {&AVCaptureSessionPreset1280x720, 1280, 720},
};

/// A text field of a V4L2 record, which need not end in a zero.
std::string FieldText(const uint8_t* field, size_t size)
{
    size_t length = 0;
    // The length is tested before the byte: a 32-byte card name without a zero gives all 32
    // characters and nothing past them is read.
    while (length < size && field[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(field), length);
}

// The number asked for; the driver may grant another, and MapBuffers goes by its answer.
const unsigned kBufferCount = 4;
// The longest single wait for a frame, and so roughly how long a silent camera can hold up
// stopRunning.
const int kWaitMs = 100;
} // namespace

V4L2Calls& SystemV4L2Calls()
{
    // Built on first use and kept until the process ends, so a backend may hold the reference.
    static SystemCalls calls;
    return calls;
}

bool SessionPresetSize(const char* preset, int* width, int* height)
{
    // Compared as text, so a copy of the string matches too. A null or unknown preset returns
    // false and leaves width and height as they were.
    for (const auto& entry : kPresetSizes)
    {
        if (preset != nullptr && std::strcmp(preset, *entry.preset) == 0)
        {
            *width = entry.width;
            *height = entry.height;
            return true;
        }
    }
    return false;
}

/// One capture node: its configuration while locked or running, and the
/// queue thread that takes its frames.
class V4L2CaptureDevice : public AVCaptureDevice
{
public:
    // Opens nothing yet. calls is kept by reference and used up to the destructor, so it must
    // outlive the device.
    V4L2CaptureDevice(V4L2Calls& calls, std::string node, std::string card, std::string bus)
        : m_Calls(calls), m_Node(std::move(node)), m_Card(std::move(card)), m_Bus(std::move(bus))
    {
    }
    ~V4L2CaptureDevice() override
    {
        // Destroying a std::thread that is still joinable ends the process, so the run is stopped
        // first. CloseNode then covers a node that stopRunning left open for a configuration lock.
        stopRunning();
        CloseNode();
    }

    // All three must match: a different camera that takes over the same node differs in card or
    // bus and gets an object of its own.
    bool Is(const std::string& node, const std::string& card, const std::string& bus) const
    {
        return m_Node == node && m_Card == card && m_Bus == bus;
    }

    std::string localizedName() const override { return m_Card; }
    int position() const override { return AVCaptureDevicePositionUnspecified; }

    bool lockForConfiguration() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The node stays open until the unlock, so queries in between share one descriptor. If it
        // does not open, the device stays unlocked.
        m_Locked = OpenNode();
        return m_Locked;
    }
    void unlockForConfiguration() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Locked = false;
        // A run still needs the descriptor; in that case stopRunning closes it later.
        if (!m_Running)
            CloseNode();
    }
    bool respondsToSetActiveVideoMinFrameDuration() const override { return true; }
    bool respondsToSetActiveVideoMaxFrameDuration() const override { return true; }

    std::vector<AVFrameRateRange> videoSupportedFrameRateRanges() const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The query is const for callers, yet it may open the node and refills m_Intervals;
        // m_Mutex is held throughout.
        V4L2CaptureDevice* self = const_cast<V4L2CaptureDevice*>(this);
        self->ListIntervals();
        std::vector<AVFrameRateRange> ranges;
        for (const Interval& interval : m_Intervals)
            ranges.push_back(interval.range);
        return ranges;
    }
    void setActiveVideoMinFrameDuration(double seconds) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The interval of the range offered with that duration (the nearest one).
        double best = INFINITY;
        // Searches the list left by the last videoSupportedFrameRateRanges; an empty list leaves
        // the choice unchanged. With 1/30, 1/15 and 2/15 listed, 0.06 s is nearest to 1/15, and on
        // a tie the earlier entry stays. Configure sends the result at the next start.
        for (const Interval& interval : m_Intervals)
        {
            const double distance = std::fabs(interval.range.minFrameDuration - seconds);
            if (distance < best)
            {
                best = distance;
                m_FrameInterval = interval.shortest;
            }
        }
    }
    void setActiveVideoMaxFrameDuration(double) override {}

    bool canAddVideoDataOutput(uint32_t pixelFormat) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The format is compared first, so a request for anything but BGRA does not touch the
        // node.
        return pixelFormat == kCVPixelFormatType_32BGRA && const_cast<V4L2CaptureDevice*>(this)->PixelFormat() != 0;
    }
    bool canSetSessionPreset(const char* preset) const override
    {
        int width = 0, height = 0;
        if (!SessionPresetSize(preset, &width, &height))
            return false;
        std::lock_guard<std::mutex> lock(m_Mutex);
        return const_cast<V4L2CaptureDevice*>(this)->HasSize((uint32_t)width, (uint32_t)height);
    }
    void setSessionPreset(const char* preset) override
    {
        int width = 0, height = 0;
        if (!SessionPresetSize(preset, &width, &height))
            return;
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Only remembered here; Configure asks the driver for it at the next start.
        m_Width = (uint32_t)width;
        m_Height = (uint32_t)height;
    }

    void startRunning(AVCaptureFrameDelegate* delegate, const char* queueName) override
    {
        // Must come before the lock, since stopRunning takes the same non-recursive mutex. A
        // second start thus replaces the first run.
        stopRunning();
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The order matters: Configure needs an open node, and the buffers may be requested only
        // once the format that decides their size is set.
        if (!OpenNode() || !Configure() || !MapBuffers())
        {
            // Undoes whatever part succeeded. m_Running stays false and no thread starts, so the
            // caller sees a failure only as frames that do not arrive.
            ReleaseBuffers();
            if (!m_Locked)
                CloseNode();
            return;
        }
        // Everything the loop reads is set before its thread starts. The delegate is a plain
        // pointer and must stay alive until stopRunning returns.
        m_Delegate = delegate;
        m_Quit = false;
        m_Running = true;
        m_QueueName = queueName ? queueName : "";
        m_Queue = std::thread([this] { QueueLoop(); });
    }

    void stopRunning() override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // m_Running stays true when the loop ends by itself on a lost camera, so such a run is
            // still joined and released here.
            if (!m_Running)
                return;
            m_Quit = true;
        }
        // Joined with m_Mutex released: a delegate in the middle of its callback may call a method
        // that needs the mutex, and holding it here would deadlock.
        m_Queue.join();
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The thread is gone, so nothing reads the mapped buffers any more and they can be taken
        // down, with the node still open for the driver calls.
        m_Calls.StreamOff(m_Fd);
        ReleaseBuffers();
        m_Running = false;
        m_Delegate = nullptr;
        if (!m_Locked)
            CloseNode();
    }

private:
    // Pairs the range shown to callers with the driver's exact fraction, so 1/30 need not be
    // rebuilt from a rounded double.
    struct Interval
    {
        AVFrameRateRange range;
        v4l2_fract shortest;  // the interval a rate of range.maxFrameRate asks for
    };
    // One mapped driver buffer; its position in m_Buffers is the driver's index for it.
    struct Buffer
    {
        void* address = nullptr;
        size_t length = 0;
    };

    bool OpenNode()
    {
        if (m_Fd >= 0)
            return true;
        // On failure m_Fd holds a negative error, which counts as closed, so the next call tries
        // again.
        m_Fd = m_Calls.Open(m_Node);
        return m_Fd >= 0;
    }
    void CloseNode()
    {
        if (m_Fd >= 0)
            m_Calls.Close(m_Fd);
        m_Fd = -1;
    }

    /// YUYV when the node has it, else Motion-JPEG; 0 for neither (or a node that does not open).
    uint32_t PixelFormat()
    {
        // Only a format that was found is remembered; after 0 the node is asked again.
        if (m_PixelFormat != 0)
            return m_PixelFormat;
        // Notes whether this call has to open the node, so that it closes nothing a caller had
        // open. Configure comes here with the node open and finds it open afterwards.
        const bool opened = m_Fd < 0;
        if (!OpenNode())
            return 0;
        bool yuyv = false, mjpeg = false;
        // The first error is the normal end of the list; 256 bounds a driver that does not report
        // one.
        for (uint32_t index = 0; index < 256; ++index)
        {
            v4l2_fmtdesc format;
            std::memset(&format, 0, sizeof(format));
            format.index = index;
            format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            if (m_Calls.EnumFormat(m_Fd, &format) != 0)
                break;
            yuyv = yuyv || format.pixelformat == V4L2_PIX_FMT_YUYV;
            mjpeg = mjpeg || format.pixelformat == V4L2_PIX_FMT_MJPEG || format.pixelformat == V4L2_PIX_FMT_JPEG;
            // Drivers use either of two codes for JPEG frames, and Configure must ask for the one
            // this node listed.
            if (format.pixelformat == V4L2_PIX_FMT_MJPEG || format.pixelformat == V4L2_PIX_FMT_JPEG)
                m_JpegFormat = format.pixelformat;
        }
        m_PixelFormat = yuyv ? V4L2_PIX_FMT_YUYV : (mjpeg ? m_JpegFormat : 0);
        if (opened && !m_Locked && !m_Running)
            CloseNode();
        return m_PixelFormat;
    }

    bool HasSize(uint32_t width, uint32_t height)
    {
        const uint32_t pixelFormat = PixelFormat();
        // Read after PixelFormat, which may have opened and closed the node itself.
        const bool opened = m_Fd < 0;
        if (pixelFormat == 0 || !OpenNode())
            return false;
        bool found = false;
        for (uint32_t index = 0; index < 1024 && !found; ++index)
        {
            v4l2_frmsizeenum size;
            std::memset(&size, 0, sizeof(size));
            size.index = index;
            size.pixel_format = pixelFormat;
            if (m_Calls.EnumFrameSizes(m_Fd, &size) != 0)
                break;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE)
                found = size.discrete.width == width && size.discrete.height == height;
            else
            {
                const v4l2_frmsize_stepwise& s = size.stepwise;
                // A step of 0 counts as 1, because a remainder by 0 is undefined.
                const uint32_t stepX = s.step_width ? s.step_width : 1, stepY = s.step_height ? s.step_height : 1;
                // With a minimum of 32 and a step of 16, width 320 fits (288 % 16 = 0) and 330
                // does not (298 % 16 = 10). The lower bounds are tested first, so the unsigned
                // differences cannot wrap.
                found = width >= s.min_width && width <= s.max_width && height >= s.min_height && height <= s.max_height &&
                        (width - s.min_width) % stepX == 0 && (height - s.min_height) % stepY == 0;
                break;  // a stepwise or continuous answer is the only one
            }
        }
        if (opened && !m_Locked && !m_Running)
            CloseNode();
        return found;
    }

    /// The current size of the node (the one its intervals are asked for).
    bool CurrentSize(uint32_t* width, uint32_t* height)
    {
        v4l2_format format;
        std::memset(&format, 0, sizeof(format));
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Needs an open node. A size of zero counts as failure and leaves the caller's values
        // alone.
        if (m_Calls.GetFormat(m_Fd, &format) != 0 || format.fmt.pix.width == 0 || format.fmt.pix.height == 0)
            return false;
        *width = format.fmt.pix.width;
        *height = format.fmt.pix.height;
        return true;
    }

    void ListIntervals()
    {
        // Cleared first, so a node that cannot be asked gives an empty list and not the previous
        // one.
        m_Intervals.clear();
        const uint32_t pixelFormat = PixelFormat();
        const bool opened = m_Fd < 0;
        uint32_t width = 0, height = 0;
        if (pixelFormat == 0 || !OpenNode() || !CurrentSize(&width, &height))
        {
            if (opened && !m_Locked && !m_Running)
                CloseNode();
            return;
        }
        for (uint32_t index = 0; index < 256; ++index)
        {
            v4l2_frmivalenum entry;
            std::memset(&entry, 0, sizeof(entry));
            entry.index = index;
            entry.pixel_format = pixelFormat;
            entry.width = width;
            entry.height = height;
            if (m_Calls.EnumFrameIntervals(m_Fd, &entry) != 0)
                break;
            // An entry that is not discrete spans min to max, and the shortest interval gives the
            // highest rate: 1/60 s to 1/5 s becomes 5 to 60 frames per second.
            const v4l2_fract shortest = entry.type == V4L2_FRMIVAL_TYPE_DISCRETE ? entry.discrete : entry.stepwise.min;
            const v4l2_fract longest = entry.type == V4L2_FRMIVAL_TYPE_DISCRETE ? entry.discrete : entry.stepwise.max;
            // A zero in either fraction would lead to a division by zero in the durations or rates
            // below.
            if (shortest.numerator == 0 || shortest.denominator == 0 || longest.numerator == 0 || longest.denominator == 0)
                continue;
            Interval interval;
            interval.shortest = shortest;
            interval.range.minFrameDuration = (double)shortest.numerator / shortest.denominator;
            interval.range.maxFrameDuration = (double)longest.numerator / longest.denominator;
            interval.range.maxFrameRate = 1.0 / interval.range.minFrameDuration;
            interval.range.minFrameRate = 1.0 / interval.range.maxFrameDuration;
            m_Intervals.push_back(interval);
            if (entry.type != V4L2_FRMIVAL_TYPE_DISCRETE)
                break;
        }
        if (opened && !m_Locked && !m_Running)
            CloseNode();
    }

    /// The format (the preset's size, else the current one) and the frame interval chosen.
    bool Configure()
    {
        const uint32_t pixelFormat = PixelFormat();
        if (pixelFormat == 0)
            return false;
        uint32_t width = m_Width, height = m_Height;
        if ((width == 0 || height == 0) && !CurrentSize(&width, &height))
            return false;
        v4l2_format format;
        std::memset(&format, 0, sizeof(format));
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = width;
        format.fmt.pix.height = height;
        format.fmt.pix.pixelformat = pixelFormat;
        format.fmt.pix.field = V4L2_FIELD_NONE;
        // The driver may alter the request and writes back what it will deliver. Another size is
        // taken over for the frames; another pixel format is refused, because Convert relies on
        // the one asked for. The limit of 8192 keeps m_Frame within 8192 × 8192 × 4 bytes, or 256
        // MiB.
        if (m_Calls.SetFormat(m_Fd, &format) != 0 || format.fmt.pix.pixelformat != pixelFormat || format.fmt.pix.width == 0 ||
            format.fmt.pix.height == 0 || format.fmt.pix.width > 8192 || format.fmt.pix.height > 8192)
            return false;
        m_FrameWidth = format.fmt.pix.width;
        m_FrameHeight = format.fmt.pix.height;
        // Without a row length from the driver the rows count as packed YUYV: 640 pixels make 1280
        // bytes.
        m_BytesPerLine = format.fmt.pix.bytesperline ? format.fmt.pix.bytesperline : m_FrameWidth * 2;
        // While no interval has been chosen this stays 0/0 and the node keeps its own rate.
        if (m_FrameInterval.numerator != 0 && m_FrameInterval.denominator != 0)
        {
            v4l2_streamparm parameters;
            std::memset(&parameters, 0, sizeof(parameters));
            parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            parameters.parm.capture.timeperframe = m_FrameInterval;
            m_Calls.SetParameters(m_Fd, &parameters);  // a node that keeps its own rate still captures
        }
        // Sized once per start, before the thread exists: QueueLoop takes a pointer into it, which
        // a later resize could leave dangling.
        m_Frame.assign((size_t)m_FrameWidth * m_FrameHeight * 4, 0);
        return true;
    }

    bool MapBuffers()
    {
        v4l2_requestbuffers request;
        std::memset(&request, 0, sizeof(request));
        request.count = kBufferCount;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (m_Calls.RequestBuffers(m_Fd, &request) != 0 || request.count == 0)
            return false;
        // Set as soon as the driver has granted buffers, so that ReleaseBuffers gives them back
        // even if a later step fails.
        m_Requested = true;
        for (uint32_t index = 0; index < request.count && index < 32; ++index)
        {
            v4l2_buffer buffer;
            std::memset(&buffer, 0, sizeof(buffer));
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = index;
            if (m_Calls.QueryBuffer(m_Fd, &buffer) != 0 || buffer.length == 0)
                return false;
            Buffer mapped;
            mapped.address = m_Calls.Map(m_Fd, buffer.length, buffer.m.offset);
            mapped.length = buffer.length;
            if (mapped.address == nullptr)
                return false;
            // Recorded before Queue can fail, so that ReleaseBuffers also unmaps this one.
            m_Buffers.push_back(mapped);
            if (m_Calls.Queue(m_Fd, &buffer) != 0)
                return false;
        }
        // Streaming starts with the mapped buffers already queued, so the driver has somewhere to
        // put the first frame.
        return m_Calls.StreamOn(m_Fd) == 0;
    }

    void ReleaseBuffers()
    {
        // Unmapped first, because a driver may refuse to free buffers that are still mapped.
        for (const Buffer& buffer : m_Buffers)
            m_Calls.Unmap(buffer.address, buffer.length);
        m_Buffers.clear();
        if (m_Requested && m_Fd >= 0)
        {
            v4l2_requestbuffers request;
            // The count left at 0 asks the driver to free its buffers.
            std::memset(&request, 0, sizeof(request));
            request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            request.memory = V4L2_MEMORY_MMAP;
            m_Calls.RequestBuffers(m_Fd, &request);
        }
        m_Requested = false;
    }

    /// A filled buffer as a BGRA frame; false for a frame to drop.
    bool Convert(const v4l2_buffer& buffer)
    {
        // The index comes from the driver and is checked before it selects a mapping; fewer
        // buffers may be mapped than were granted.
        if ((buffer.flags & V4L2_BUF_FLAG_ERROR) || buffer.index >= m_Buffers.size())
            return false;
        const Buffer& mapped = m_Buffers[buffer.index];
        // Cut to the mapped length, so the converters are not told of bytes beyond the mapping.
        const size_t used = std::min((size_t)buffer.bytesused, mapped.length);
        const uint8_t* bytes = static_cast<const uint8_t*>(mapped.address);
        const size_t rowBytes = (size_t)m_FrameWidth * 4;
        if (m_PixelFormat == V4L2_PIX_FMT_YUYV)
            return ConvertYUYVToBGRA(bytes, used, m_BytesPerLine, m_FrameWidth, m_FrameHeight, m_Frame.data(), rowBytes);
        return DecodeMJPEGToBGRA(bytes, used, m_FrameWidth, m_FrameHeight, m_Frame.data(), rowBytes);
    }

    void QueueLoop()
    {
        // Linux limits a thread name to 15 characters and a zero and refuses longer ones, so
        // snprintf shortens the name to fit.
        char name[16] = {};
        std::snprintf(name, sizeof(name), "%s", m_QueueName.c_str());
        pthread_setname_np(pthread_self(), name);
        // Points into m_Frame, which each conversion overwrites: a delegate has to copy what it
        // wants to keep after its callback.
        const CVPixelBuffer frame = {m_Frame.data(), m_FrameWidth, m_FrameHeight, (size_t)m_FrameWidth * 4, kCVPixelFormatType_32BGRA};
        while (!m_Quit.load())
        {
            const int ready = m_Calls.Wait(m_Fd, kWaitMs);
            if (ready < 0)
                break;  // the camera is gone: no frames any more
            if (ready == 0)
                continue;
            v4l2_buffer buffer;
            std::memset(&buffer, 0, sizeof(buffer));
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            const int taken = m_Calls.Dequeue(m_Fd, &buffer);
            // The wait reported something, but no buffer was ready to take; that is no failure, so
            // wait again.
            if (taken == -EAGAIN)
                continue;
            if (taken != 0)
                break;
            if (Convert(buffer) && m_Delegate != nullptr)
                m_Delegate->captureOutputDidOutputSampleBuffer(frame);
            // Dropped frames give their buffer back too; otherwise the driver would soon have none
            // left to fill.
            if (m_Calls.Queue(m_Fd, &buffer) != 0)
                break;
        }
    }

    V4L2Calls& m_Calls;
    const std::string m_Node, m_Card, m_Bus;
    // Guards the state shared by calling threads. The queue thread reads m_Fd, m_Buffers and the
    // frame sizes without it, which works because they change only before that thread starts or
    // after it is joined.
    mutable std::mutex m_Mutex;
    int m_Fd = -1;
    bool m_Locked = false;
    bool m_Running = false;
    uint32_t m_PixelFormat = 0;
    uint32_t m_JpegFormat = V4L2_PIX_FMT_MJPEG;
    // Kept apart from m_FrameWidth and m_FrameHeight, which hold what the driver answered.
    uint32_t m_Width = 0, m_Height = 0;  // the preset's size; 0: the node's current one
    v4l2_fract m_FrameInterval = {0, 0};
    std::vector<Interval> m_Intervals;
    uint32_t m_FrameWidth = 0, m_FrameHeight = 0, m_BytesPerLine = 0;
    bool m_Requested = false;
    std::vector<Buffer> m_Buffers;
    std::vector<uint8_t> m_Frame;
    AVCaptureFrameDelegate* m_Delegate = nullptr;
    // Atomic because stopRunning sets it while the queue thread reads it without the mutex.
    std::atomic<bool> m_Quit{false};
    std::string m_QueueName;
    std::thread m_Queue;
};

V4L2CaptureBackend::V4L2CaptureBackend(V4L2Calls& calls) : m_Calls(calls)
{
}

// Defined here, where V4L2CaptureDevice is a complete type, as destroying the owned devices
// requires. Pointers returned by devicesWithMediaTypeVideo end with the backend.
V4L2CaptureBackend::~V4L2CaptureBackend() = default;

std::vector<AVCaptureDevice*> V4L2CaptureBackend::devicesWithMediaTypeVideo()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<AVCaptureDevice*> list;
    for (const std::string& node : m_Calls.Nodes())
    {
        // The probe uses a descriptor of its own and closes it at once, apart from the one a known
        // device may have open.
        const int fd = m_Calls.Open(node);
        if (fd < 0)
            continue;
        v4l2_capability capability;
        std::memset(&capability, 0, sizeof(capability));
        const bool queried = m_Calls.QueryCapability(fd, &capability) == 0;
        m_Calls.Close(fd);
        // A node's own capabilities, when it reports them apart from its device's.
        const uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
        // Streaming is required as well as capture, because frames are taken through mapped
        // buffers and not through read().
        if (!queried || !(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
            continue;
        const std::string card = FieldText(capability.card, sizeof(capability.card));
        const std::string bus = FieldText(capability.bus_info, sizeof(capability.bus_info));
        V4L2CaptureDevice* device = nullptr;
        // A known camera keeps its object, so its settings and the pointers callers hold survive a
        // new listing.
        for (auto& known : m_Devices)
            if (known->Is(node, card, bus))
                device = known.get();
        if (device == nullptr)
        {
            // Devices stay in m_Devices after their camera is gone, so earlier pointers remain
            // valid; such a camera is just not in the returned list.
            m_Devices.push_back(std::make_unique<V4L2CaptureDevice>(m_Calls, node, card, bus));
            device = m_Devices.back().get();
        }
        list.push_back(device);
    }
    return list;
}
} // namespace avf
