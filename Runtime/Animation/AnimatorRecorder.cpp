// The Animator's recorder: while recording, each evaluation stores a copy of
// the avatar memory and the controller memory; playback puts the copies of
// the frame at a chosen time back in place. Both memories are first moved
// into single blocks so that a frame is copied as a whole.

#include "Runtime/Animation/Animator.h"

#include <cstring>

#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Serialize/TransferFunctions/BlobWrite.h"

namespace
{
void RecorderWriteAvatarMemoryImage(const kinetra::animation::AvatarMemory& memory, dynamic_array<uint8_t, 16>& image)
{
    BlobWrite writer(image, kNoTransferInstructionFlags, -2);
    writer.Transfer(const_cast<kinetra::animation::AvatarMemory&>(memory), "Base");
}
}

// Puts a single-block copy of source in place of the avatar memory. The image is complete before
// the old memory is overwritten or freed. A nonzero m_AvatarMemorySize means the current memory is
// such a block; zero means it is structured and has to be destroyed part by part.
void Animator::ReplaceAvatarMemory(const kinetra::animation::AvatarMemory& source)
{
    dynamic_array<uint8_t, 16> image(kMemDynamicArray);
    RecorderWriteAvatarMemoryImage(source, image);
    if (image.empty())
        return;
    AvatarDataSet& dataSet = m_AvatarDataSet;
    // An image that fits is copied over the block, so the memory keeps its address. The size then
    // follows the image: a 4096-byte block that receives 3072 bytes counts as 3072 from then on.
    if (dataSet.m_AvatarMemory != nullptr && dataSet.m_AvatarMemorySize != 0 && image.size() <= dataSet.m_AvatarMemorySize)
    {
        std::memcpy(static_cast<void*>(dataSet.m_AvatarMemory), image.data(), image.size());
        dataSet.m_AvatarMemorySize = image.size();
        return;
    }
    // The block lives in the data set's allocator, which frees single-block memories when the set is reset.
    void* block = dataSet.m_Allocator.Allocate(image.size(), 16);
    // Nothing has been freed yet, so a failed allocation leaves the old memory in use.
    if (block == nullptr)
        return;
    std::memcpy(block, image.data(), image.size());
    if (dataSet.m_AvatarMemory != nullptr)
    {
        if (dataSet.m_AvatarMemorySize != 0)
            dataSet.m_Allocator.Deallocate(dataSet.m_AvatarMemory);
        else
            kinetra::animation::DestroyAvatarMemory(dataSet.m_AvatarMemory, dataSet.m_Allocator);
    }
    dataSet.m_AvatarMemory = static_cast<kinetra::animation::AvatarMemory*>(block);
    // Only a moved block restarts the first evaluation and reports a changed set-up; the in-place
    // copy above does neither.
    dataSet.m_FirstEvalDone = false;
    NoteSetUpChanged();
    dataSet.m_AvatarMemorySize = image.size();
}

void Animator::PrepareForPlayback()
{
    if (m_Controller.GetInstanceID() == 0 || m_ControllerPlayable == nullptr)
        return;
    // The size test makes repeated calls cheap: a memory that is already a single block is not
    // converted again.
    if (m_AvatarDataSet.m_AvatarMemory != nullptr && m_AvatarDataSet.m_AvatarMemorySize == 0)
    {
        // Copied first: the structured memory is destroyed once the block holds it.
        const kinetra::animation::AvatarMemory current = *m_AvatarDataSet.m_AvatarMemory;
        ReplaceAvatarMemory(current);
    }
    m_ControllerPlayable->PrepareForPlayback(m_Allocator);
}

void Animator::StartRecording(int frameCount)
{
    if (!m_AvatarDataSet.m_IsInitialized)
        return;
    PrepareForPlayback();
    // Checked before Init, so a call during playback leaves the recorded frames alone.
    if (m_RecorderMode == kRecorderPlayback)
        return;
    m_AvatarPlayback.Init(frameCount);
    m_RecorderMode = kRecorderRecord;
}

void Animator::StopRecording()
{
    m_RecorderMode = kRecorderOffline;
}

float Animator::GetRecorderStartTime() const
{
    return m_AvatarPlayback.StartTime();
}

float Animator::GetRecorderStopTime() const
{
    return m_AvatarPlayback.StopTime();
}

void Animator::SetControllerInPlayback(bool inPlayback)
{
    if (m_Controller.GetInstanceID() == 0 || m_ControllerPlayable == nullptr)
        return;
    if (kinetra::animation::ControllerMemory* memory = m_ControllerPlayable->GetMemory().m_ControllerMemory)
        memory->m_InPlayback = inPlayback;
}

void Animator::StartPlayback()
{
    // Recording has to be ended with StopRecording first; until then this call does nothing.
    if (m_RecorderMode == kRecorderRecord)
        return;
    m_RecorderMode = kRecorderPlayback;
    SetControllerInPlayback(true);
}

void Animator::StopPlayback()
{
    m_RecorderMode = kRecorderOffline;
    // Record stores nothing at a negative speed, and playback leaves none behind: -1 becomes 0,
    // while 0.5 stays.
    if (m_Speed < 0.0f)
        m_Speed = 0.0f;
    NoteCullingChanged();
    SetControllerInPlayback(false);
}

float Animator::GetPlaybackTime() const
{
    // -1 means that no playback is running.
    return m_RecorderMode == kRecorderPlayback ? m_PlaybackTime : -1.0f;
}

void Animator::SetPlaybackTime(float time)
{
    if (m_RecorderMode == kRecorderPlayback)
        SetPlaybackTimeInternal(time);
}

// The pipeline's hooks.

void Animator::Record(float deltaTime)
{
    if (m_Controller.GetInstanceID() == 0 || m_ControllerPlayable == nullptr || m_RecorderMode != kRecorderRecord ||
        m_Speed < 0.0f)
        return;
    // The frame's length is scaled by the speed: at speed 2, a step of 0.02 is recorded as 0.04.
    m_AvatarPlayback.RecordFrame(m_Speed * deltaTime, m_AvatarDataSet.m_AvatarMemory,
                                 m_ControllerPlayable->GetMemory().m_ControllerMemory);
}

void Animator::SetPlaybackTimeInternal(float time)
{
    kinetra::animation::AvatarMemory* avatarMemory = nullptr;
    kinetra::animation::ControllerMemory* controllerMemory = nullptr;
    const float frameTime = m_AvatarPlayback.PlayFrame(time, avatarMemory, controllerMemory);
    // No avatar memory means no frame was found, so the playback times go back to zero and the
    // current memories stay.
    if (avatarMemory == nullptr)
    {
        m_PlaybackDeltaTime = 0.0f;
        m_PlaybackTime = 0.0f;
        return;
    }
    PrepareForPlayback();
    m_PlaybackTime = time;
    if (m_AvatarDataSet.m_AvatarMemory != nullptr)
        ReplaceAvatarMemory(*avatarMemory);
    // The part of the requested time beyond the stored frame: asking for 1.25 with a frame at 1.20
    // leaves 0.05.
    m_PlaybackDeltaTime = time - frameTime;
    if (m_ControllerPlayable != nullptr)
        m_ControllerPlayable->SetRecorderData(controllerMemory, m_Allocator);
}
