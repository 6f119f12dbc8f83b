#pragma once

// Posing a game object's hierarchy at one time of one clip, outside any
// playing animation.

class AnimationClip;
namespace Orvel
{
class GameObject;
}

/// Samples the clip through go's Animator when that can (a compiled clip and a
/// controller); otherwise wraps the time with the wrap mode and writes the
/// clip's legacy curves (rotation, Euler, position, scale, then float curves)
/// into what they bind to below go.
void SampleAnimation(Orvel::GameObject& go, AnimationClip& clip, float time, int wrapMode);
