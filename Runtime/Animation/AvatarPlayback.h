#pragma once

// The Animator's recorder: each recorded frame keeps a copy of the avatar
// memory and the controller memory (the whole run-time state of both) in one
// contiguous block each, with the frame's time; playback hands back the
// blocks of the frame at a time. The frames are a ring of a fixed size or an
// unbounded list.

#include <vector>

#include "Runtime/Animation/kinetra/Memory.h"

namespace kinetra
{
namespace animation
{
struct AvatarMemory;
struct ControllerMemory;
}
}

struct AvatarFrame
{
    kinetra::animation::AvatarMemory* m_AvatarMemory;
    /// Null when the frame was recorded without a controller.
    kinetra::animation::ControllerMemory* m_ControllerMemory;
    float m_CTime;

    AvatarFrame() : m_AvatarMemory(nullptr), m_ControllerMemory(nullptr), m_CTime(0.0f) {}
};

class AvatarPlayback
{
public:
    /// The largest ring Init makes.
    static const int kMaxFrameCount = 10000;

    explicit AvatarPlayback(MemLabelIdentifier label);
    virtual ~AvatarPlayback();
    AvatarPlayback(const AvatarPlayback&) = delete;
    AvatarPlayback& operator=(const AvatarPlayback&) = delete;

    /// Frees every frame; a ring of frameCount frames (at most 10000, with a
    /// warning above that) when frameCount is 1 or more, else an unbounded list.
    void Init(int frameCount);
    /// Copies the memories as a new frame at the cursor's time + deltaTime (0
    /// for the first); refused with a warning before Init.
    void RecordFrame(float deltaTime, const kinetra::animation::AvatarMemory* avatarMemory,
                     kinetra::animation::ControllerMemory* controllerMemory);
    /// The last frame whose time is at most time (the oldest when all are
    /// later): moves the cursor there and hands out its blocks, which stay
    /// the recorder's. 0 and the outputs untouched when nothing is recorded.
    float PlayFrame(float time, kinetra::animation::AvatarMemory*& avatarMemory,
                    kinetra::animation::ControllerMemory*& controllerMemory);

    /// The times of the cursor, oldest and newest frames; -1 before anything
    /// was recorded or played.
    float CursorTime() const;
    float StartTime() const;
    float StopTime() const;

    /// index + 1, wrapped in a ring.
    int NextIndex(int index) const;
    /// Frees the blocks of every frame and empties the list.
    void Clear();

    int GetFrameCount() const { return m_FrameCount; }
    int GetStartFrame() const { return m_StartFrame; }
    int GetStopFrame() const { return m_StopFrame; }
    int GetCursorFrame() const { return m_CursorFrame; }
    const std::vector<AvatarFrame>& GetFrames() const { return m_Frames; }

private:
    float FrameTime(int index) const;
    void FreeFrame(AvatarFrame& frame);

    std::vector<AvatarFrame> m_Frames;
    int m_FrameCount;
    int m_StartFrame;
    int m_StopFrame;
    int m_CursorFrame;
    kinetra::memory::KinetraAllocator m_Allocator;
};
