#pragma once

// Posing a game object's hierarchy at one time of one clip, outside any
// playing animation.

class AnimationClip;
namespace Orvel
{
class GameObject;
}

/// Wraps the time with the wrap mode and writes the clip's legacy curves
/// (rotation, Euler, position, scale, then float curves) into what they bind
/// to below go. The Animator's own sampling of compiled clips comes with the
/// Animator class.
void SampleAnimation(Orvel::GameObject& go, AnimationClip& clip, float time, int wrapMode);
