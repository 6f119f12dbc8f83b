#pragma once

// The capture back end of this system: cameras through V4L2 (the kernel's
// video capture interface, linux/videodev2.h). Every capture node whose
// device capabilities include single-planar video capture with streaming is
// a device, named by its card; V4L2 says nothing of where a camera faces, so
// none faces the user (position 0). Its sizes are the ones it enumerates for
// its pixel format (YUYV when it has it, else Motion-JPEG), its frame-rate
// ranges the frame intervals of its current size; frames are memory-mapped
// buffers, converted to 32-bit BGRA and handed to the delegate on a thread
// named as the queue. A frame that is short or does not decode is dropped.
//
// The device calls go through V4L2Calls: the system's by default, a fake
// device in tests.

#include <linux/videodev2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/AVFoundation/AVCapture.h"

namespace avf
{
/// One call per device operation; each answers 0 (or what it says) or a
/// negative errno.
class V4L2Calls
{
public:
    virtual ~V4L2Calls() {}
    /// The capture nodes to look at, in order ("/dev/video0", "/dev/video1", ...).
    virtual std::vector<std::string> Nodes() = 0;
    /// A handle (>= 0) of the opened node.
    virtual int Open(const std::string& node) = 0;
    virtual void Close(int fd) = 0;
    virtual int QueryCapability(int fd, v4l2_capability* capability) = 0;
    virtual int EnumFormat(int fd, v4l2_fmtdesc* format) = 0;
    virtual int EnumFrameSizes(int fd, v4l2_frmsizeenum* size) = 0;
    virtual int EnumFrameIntervals(int fd, v4l2_frmivalenum* interval) = 0;
    virtual int GetFormat(int fd, v4l2_format* format) = 0;
    virtual int SetFormat(int fd, v4l2_format* format) = 0;
    virtual int SetParameters(int fd, v4l2_streamparm* parameters) = 0;
    virtual int RequestBuffers(int fd, v4l2_requestbuffers* request) = 0;
    virtual int QueryBuffer(int fd, v4l2_buffer* buffer) = 0;
    /// The buffer at offset mapped for reading; null when it cannot be.
    virtual void* Map(int fd, size_t length, uint32_t offset) = 0;
    virtual void Unmap(void* address, size_t length) = 0;
    virtual int Queue(int fd, v4l2_buffer* buffer) = 0;
    virtual int Dequeue(int fd, v4l2_buffer* buffer) = 0;
    /// Waits at most timeoutMs for a filled buffer: 1 when one is there, 0 when not yet.
    virtual int Wait(int fd, int timeoutMs) = 0;
    virtual int StreamOn(int fd) = 0;
    virtual int StreamOff(int fd) = 0;
};

/// The system's calls: open, ioctl, mmap and poll on the /dev/video nodes.
V4L2Calls& SystemV4L2Calls();

/// The width and height a session preset stands for; false for an unknown preset.
bool SessionPresetSize(const char* preset, int* width, int* height);

class V4L2CaptureDevice;

class V4L2CaptureBackend : public AVCaptureBackend
{
public:
    explicit V4L2CaptureBackend(V4L2Calls& calls);
    ~V4L2CaptureBackend() override;
    /// The capture nodes present now. A device stays the same object for as
    /// long as its node shows the same card, and lives as long as the back end.
    std::vector<AVCaptureDevice*> devicesWithMediaTypeVideo() override;

private:
    V4L2Calls& m_Calls;
    std::mutex m_Mutex;
    std::vector<std::unique_ptr<V4L2CaptureDevice>> m_Devices;
};
} // namespace avf
