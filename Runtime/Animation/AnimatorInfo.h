#pragma once

// What an Animator tells about the state and the clips it plays, as the event
// code hands it to scripts.

/// A state's information, 36 bytes, as scripts see it.
struct AnimatorStateInfo
{
    int nameHash;
    int pathHash;
    int fullPathHash;
    float normalizedTime;
    /// Seconds.
    float length;
    float speed;
    float speedMultiplier;
    int tagHash;
    /// 0 or 1.
    int loop;
};
static_assert(sizeof(AnimatorStateInfo) == 36, "the script record is 36 bytes");

/// The transition a layer runs, as scripts see it.
struct AnimatorTransitionInfo
{
    int fullPathHash;
    int userNameHash;
    int nameHash;
    float normalizedTime;
    bool anyState;
    int transitionType;
};

/// Which state of a layer a state query asks about.
enum StateInfoIndex
{
    kCurrentState = 0,
    kNextState = 1,
    kExitState = 2
};

/// A clip the Animator plays: the clip as an instance ID, and its weight.
struct AnimatorClipInfo
{
    int clipInstanceID;
    float weight;
};

/// The script form of a clip info, 8 bytes.
struct MonoAnimatorClipInfo
{
    int clipInstanceID;
    float weight;
};

/// The weight, and the clip's instance ID when the clip is alive or can be
/// loaded, else 0.
void AnimatorClipInfoToMono(const AnimatorClipInfo& info, MonoAnimatorClipInfo& mono);
