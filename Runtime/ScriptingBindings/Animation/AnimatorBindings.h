#pragma once

// The pieces of the Animator's internal calls that other groups reuse: the
// managed behaviour array of a list of instance IDs, and the engine events of
// a managed AnimationEvent array.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

/// Managed parameters and events carry their field blocks from this byte on,
/// right after the object header.
constexpr int kAnimatorManagedFieldOffset = 16;
/// Wrapper buffers up to this size (count * 8 + 15 bytes) stay on the stack.
constexpr size_t kAnimatorBehaviourStackBytes = 1999;

/// A managed array of klass holding the wrappers of the objects of the IDs, in
/// order (loaded when not in memory); an object without a wrapper raises
/// System.NullReferenceException "(null)".
MonoArray* AnimatorBehaviourArray(const int* instanceIDs, int count, MonoClass* klass);

/// Fills events from a managed AnimationEvent array (empty for null); a null
/// element raises System.NullReferenceException "Element %d is null".
void ScriptingClassArrayToVector(MonoArray* array, AnimationClip::Events& events);
