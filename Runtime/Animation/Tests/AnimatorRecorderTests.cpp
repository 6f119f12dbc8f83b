/*
 * Drives an Animator through its three recorder modes, offline, record and playback, and checks
 * what each transition keeps, refuses or resets. StartRecording enters record mode, each
 * UpdateWithDelta then adds a frame, and StopRecording returns to offline with the frames kept.
 * After StartPlayback, SetPlaybackTime picks the moment and the next update writes the recorded
 * pose and root. Recording and playback can't be entered from each other, so a test has to go back
 * to offline between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Tests/AnimatorTestFixture.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/Controller.h"

namespace
{
// Compared with the whole logged text, so it must match the message letter for letter.
const char* const kRecorderCountText =
    "Could not allocate requested frameCount for Animator Recording. 10000 frames where allocated.";

using AnimatorRecorder = animatortest::AnimatorTest;

// Holds for a turn about z alone, where z and w are the sine and cosine of half the angle: z
// 0.0785 and w 0.9969 give 9 degrees.
float RecorderZDegrees(const Quaternionf& q)
{
    return 2.0f * std::atan2(q.z, q.w) * 180.0f / 3.14159265f;
}
}

TEST_F(AnimatorRecorder, FrameCountsAreLimitedAndTheModesRefuseEachOther)
{
    Animator& idle = AddAnimator(Rig("Idle", false), &RestController());
    idle.StartRecording(10);
    EXPECT_EQ(kRecorderOffline, idle.GetRecorderMode());

    Animator& animator = AddAnimator(Rig(), &RestController());
    EXPECT_EQ(-1.0f, animator.GetRecorderStartTime());
    EXPECT_EQ(-1.0f, animator.GetRecorderStopTime());
    struct Case
    {
        int requested;
        int kept;
        bool warns;
    };
    // The limit is inclusive: 10000 passes silently, 10001 is cut to 10000 with the warning. A
    // negative count becomes 0 without one, and 0 still enters record mode.
    for (const Case& c : {Case{10001, 10000, true}, Case{20000, 10000, true}, Case{10000, 10000, false},
                          Case{-3, 0, false}, Case{0, 0, false}})
    {
        LogRecorder log;
        animator.StartRecording(c.requested);
        EXPECT_EQ(kRecorderRecord, animator.GetRecorderMode()) << c.requested;
        EXPECT_EQ(c.kept, animator.GetAvatarPlayback().GetFrameCount()) << c.requested;
        const std::vector<std::string> warned = {kRecorderCountText};
        EXPECT_EQ(c.warns ? warned : std::vector<std::string>(), log.texts()) << c.requested;
        // Recording prepared both memories as single blocks.
        EXPECT_NE(0u, animator.GetAvatarDataSet().m_AvatarMemorySize);
        EXPECT_NE(0u, animator.GetControllerPlayable()->GetMemory().m_ControllerMemorySize);
        animator.StopRecording();
        EXPECT_EQ(kRecorderOffline, animator.GetRecorderMode());
    }

    animator.StartRecording(5);
    EXPECT_EQ(-1.0f, animator.GetPlaybackTime());
    animator.StartPlayback();
    EXPECT_EQ(kRecorderRecord, animator.GetRecorderMode());
    animator.SetSpeed(-2.0f);
    EXPECT_EQ(-2.0f, animator.GetSpeed());
    // Ends a recording too, and the speed of -2 accepted while recording comes out as 0.
    animator.StopPlayback();
    EXPECT_EQ(kRecorderOffline, animator.GetRecorderMode());
    EXPECT_EQ(0.0f, animator.GetSpeed());
    EXPECT_FALSE(animator.GetControllerMemory()->m_InPlayback);

    animator.StartPlayback();
    EXPECT_EQ(kRecorderPlayback, animator.GetRecorderMode());
    EXPECT_TRUE(animator.GetControllerMemory()->m_InPlayback);
    animator.StartRecording(5);
    EXPECT_EQ(kRecorderPlayback, animator.GetRecorderMode());
    animator.StopRecording();
    EXPECT_EQ(kRecorderOffline, animator.GetRecorderMode());
}

TEST_F(AnimatorRecorder, RecordedFramesPlayBackThePoseAndTheRootWithoutMoveCallbacks)
{
    Orvel::GameObject& rig = Rig();
    Animator& animator = AddAnimator(rig, &RestController());
    animator.SetApplyRootMotion(true);
    Transform& root = rig.GetComponentTransform();
    // A count of 0 does not limit the recording: all five frames below are kept.
    animator.StartRecording(0);
    std::vector<float> angles;
    for (int frame = 0; frame < 5; ++frame)
    {
        // The x position equals the frame's index, so the root's place in playback tells which
        // frame was read.
        root.SetPosition(Vector3f((float)frame, 0.0f, 0.0f));
        animator.UpdateWithDelta(0.1f);
        angles.push_back(RecorderZDegrees(ArmOf(rig).GetLocalRotation()));
    }
    // The first frame is at time 0, the others follow by the speed times the delta.
    EXPECT_NEAR(0.0f, animator.GetRecorderStartTime(), 1e-6f);
    // Five updates of 0.1 span 0.4, not 0.5, as the first one is stamped 0.
    EXPECT_NEAR(0.4f, animator.GetRecorderStopTime(), 1e-5f);
    animator.StopRecording();
    // Playback time is set in playback mode only.
    animator.SetPlaybackTime(0.2f);
    EXPECT_EQ(-1.0f, animator.GetPlaybackTime());

    animator.StartPlayback();
    root.SetPosition(Vector3f(100.0f, 0.0f, 0.0f));
    animator.SetPlaybackTime(0.2f);
    EXPECT_NEAR(0.2f, animator.GetPlaybackTime(), 1e-6f);
    // With a zero delta the pose depends on the playback time alone: 0.2 is the frame of index 2.
    animator.UpdateWithDelta(0.0f);
    EXPECT_NEAR(angles[2], RecorderZDegrees(ArmOf(rig).GetLocalRotation()), 0.2f);
    // The root is put where the recorded frame had it; the built-in motion is not applied.
    EXPECT_NEAR(2.0f, root.GetPosition().x, 1e-4f);
    animator.StopPlayback();
    EXPECT_EQ(-1.0f, animator.GetPlaybackTime());
}

TEST_F(AnimatorRecorder, PlaybackWithoutRecordedFramesResetsThePlaybackTime)
{
    Animator& animator = AddAnimator(Rig(), &RestController());
    animator.StartPlayback();
    animator.SetPlaybackTime(0.7f);
    EXPECT_EQ(0.0f, animator.GetPlaybackTime());
    // Unlike StartRecording, entering playback does not prepare the avatar memory as a single
    // block, so its size stays 0.
    EXPECT_EQ(0u, animator.GetAvatarDataSet().m_AvatarMemorySize);
}
