/*
 * Records copies of avatar and controller state over time and finds them again by time. Init picks
 * the storage and resets the indices, RecordFrame copies the memories and advances the cursor, and
 * PlayFrame walks from the start frame to the stop frame and lends out the blocks it finds.
 * Recording and playing share one cursor, so the next recorded time builds on the frame last
 * played.
 */
#include "Runtime/Animation/AvatarPlayback.h"

#include <cstring>

#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/BlobWrite.h"

namespace
{
/// One contiguous copy of a memory record (its blob image, root "Base") in a
/// block of the allocator; null when the block could not be had.
template<class T>
T* CopyRecorderMemory(const T& memory, kinetra::memory::Allocator& allocator)
{
    // The record is first flattened into a temporary image, so that one block holds the copy and
    // one Deallocate in FreeFrame releases it.
    dynamic_array<uint8_t, 16> image(kMemTempAlloc);
    BlobWrite writer(image, kNoTransferInstructionFlags, -2);
    writer.Transfer(const_cast<T&>(memory), "Base");
    if (image.empty())
        return nullptr;
    void* block = allocator.Allocate(image.size(), 16);
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, image.data(), image.size());
    return static_cast<T*>(block);
}

void LogRecorderFrameFailure()
{
    DebugStringToFile("Could not record Animator. Frame allocation has failed.", 0, __FILE__, __LINE__,
                      kLogModeWarning, 0);
}
}

// A frame count of -1 means Init has not run, and RecordFrame refuses on it; 0 stands for the
// unbounded list.
AvatarPlayback::AvatarPlayback(MemLabelIdentifier label)
    : m_FrameCount(-1), m_StartFrame(-1), m_StopFrame(-1), m_CursorFrame(-1), m_Allocator(label)
{
}

AvatarPlayback::~AvatarPlayback()
{
    // Frames hold plain pointers and have no destructor, so the blocks must be returned here,
    // while m_Allocator still exists.
    Clear();
}

void AvatarPlayback::FreeFrame(AvatarFrame& frame)
{
    if (frame.m_AvatarMemory != nullptr)
        m_Allocator.Deallocate(frame.m_AvatarMemory);
    if (frame.m_ControllerMemory != nullptr)
        m_Allocator.Deallocate(frame.m_ControllerMemory);
    frame.m_AvatarMemory = nullptr;
    frame.m_ControllerMemory = nullptr;
}

void AvatarPlayback::Clear()
{
    for (AvatarFrame& frame : m_Frames)
        FreeFrame(frame);
    m_Frames.clear();
}

void AvatarPlayback::Init(int frameCount)
{
    Clear();
    if (frameCount >= 1)
    {
        if (frameCount > kMaxFrameCount)
        {
            DebugStringToFile("Could not allocate requested frameCount for Animator Recording. 10000 frames where "
                              "allocated.",
                              0, __FILE__, __LINE__, kLogModeWarning, 0);
            frameCount = kMaxFrameCount;
        }
        // New slots start with null blocks, so FreeFrame can run on a slot that was never
        // recorded.
        m_Frames.resize((size_t)frameCount);
        m_FrameCount = (int)m_Frames.size();
    }
    else
    {
        m_FrameCount = 0;
    }
    m_StartFrame = m_StopFrame = m_CursorFrame = -1;
}

int AvatarPlayback::NextIndex(int index) const
{
    return m_FrameCount > 0 ? (index + 1) % m_FrameCount : index + 1;
}

void AvatarPlayback::RecordFrame(float deltaTime, const kinetra::animation::AvatarMemory* avatarMemory,
                                 kinetra::animation::ControllerMemory* controllerMemory)
{
    if (m_FrameCount == -1)
    {
        LogRecorderFrameFailure();
        return;
    }

    AvatarFrame frame;
    // Must be computed before the cursor moves, since the new time is the cursor frame's time plus
    // deltaTime.
    frame.m_CTime = m_StartFrame == -1 ? 0.0f : FrameTime(m_CursorFrame) + deltaTime;
    if (avatarMemory != nullptr)
        frame.m_AvatarMemory = CopyRecorderMemory(*avatarMemory, m_Allocator);
    if (controllerMemory != nullptr)
        frame.m_ControllerMemory = CopyRecorderMemory(*controllerMemory, m_Allocator);
    // A frame missing a block it was given is no frame: the recorder state stays as it was.
    if ((avatarMemory != nullptr && frame.m_AvatarMemory == nullptr) ||
        (controllerMemory != nullptr && frame.m_ControllerMemory == nullptr))
    {
        FreeFrame(frame);
        LogRecorderFrameFailure();
        return;
    }

    // A full ring of 3 has start 0 and cursor 2. The next frame moves the cursor to 0, which
    // equals start, so start becomes 1 and stop 0; playback then runs 1, 2, 0.
    m_CursorFrame = NextIndex(m_CursorFrame);
    // The first frame, or a full ring overwriting its oldest one.
    if (m_StartFrame == -1 || m_StartFrame == m_CursorFrame)
        m_StartFrame = NextIndex(m_StartFrame);
    m_StopFrame = m_CursorFrame;

    if (m_FrameCount > 0)
    {
        AvatarFrame& slot = m_Frames[(size_t)m_CursorFrame];
        // The overwritten frame's blocks would leak if not released first. The slot then takes
        // over the new blocks from the local frame.
        FreeFrame(slot);
        slot = frame;
    }
    else
    {
        m_Frames.push_back(frame);
    }
}

float AvatarPlayback::PlayFrame(float time, kinetra::animation::AvatarMemory*& avatarMemory,
                                kinetra::animation::ControllerMemory*& controllerMemory)
{
    if (m_StartFrame == -1)
        return 0.0f;

    int chosen = m_StopFrame;
    int previous = m_StartFrame;
    // The end test follows the visit because stop can have a lower index than start in a ring.
    // With times 0, 0.1 and 0.2, time 0.15 meets 0.2 first and chooses the frame before it; time 5
    // finds none later and keeps the stop frame.
    for (int index = m_StartFrame;; index = NextIndex(index))
    {
        if (m_Frames[(size_t)index].m_CTime > time)
        {
            chosen = previous;
            break;
        }
        previous = index;
        if (index == m_StopFrame)
            break;
    }

    m_CursorFrame = chosen;
    const AvatarFrame& frame = m_Frames[(size_t)chosen];
    // The lent blocks stay valid only until their slot is overwritten or Clear runs.
    avatarMemory = frame.m_AvatarMemory;
    controllerMemory = frame.m_ControllerMemory;
    return frame.m_CTime;
}

float AvatarPlayback::FrameTime(int index) const
{
    return m_CursorFrame == -1 || index < 0 || (size_t)index >= m_Frames.size() ? -1.0f
                                                                                 : m_Frames[(size_t)index].m_CTime;
}

float AvatarPlayback::CursorTime() const
{
    return FrameTime(m_CursorFrame);
}

float AvatarPlayback::StartTime() const
{
    return FrameTime(m_StartFrame);
}

float AvatarPlayback::StopTime() const
{
    return FrameTime(m_StopFrame);
}
