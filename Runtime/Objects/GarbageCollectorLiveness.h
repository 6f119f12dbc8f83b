#pragma once

// The collector's calls into the scripting runtime's liveness calculation:
// which engine objects managed code still reaches.

class GarbageCollectorThreadState;
class Object;
struct MonoLivenessState;

/// Begins the calculation over wrappers of engine objects; reports go to the thread state.
MonoLivenessState* BeginScriptLiveness(GarbageCollectorThreadState& thread, int maxCount);
/// Reports the engine objects reachable from managed static fields.
void ScriptLivenessFromStatics(GarbageCollectorThreadState& thread);
/// Reports what a script component's managed object and its running coroutines reach.
void MarkBehaviourManagedLiveness(Object& behaviour, GarbageCollectorThreadState& thread);
void EndScriptLiveness(GarbageCollectorThreadState& thread);
/// The instance ID a managed wrapper holds; 0 for null.
int GetInstanceIDOfManagedWrapper(void* wrapper);
