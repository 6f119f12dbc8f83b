#pragma once

// Objects are destroyed in two steps. Step 1 runs on the main thread with the
// creation mutex held: events get code 2, the object leaves the instance-ID
// map, the destroyed callback and MainThreadCleanup run, the instance ID
// becomes 0 and the managed wrapper is detached. Step 2 runs the destructor
// and frees the memory; it touches nothing but the object, so it may run on
// another thread.

class Object;

/// Whether the player's quit left the scenes' game objects and components to
/// the process's end (out of the instance-ID map, never destroyed; set only at
/// a quit that ends the process, and only when that held for every one of
/// them): the lists of scene objects are then let go without unlinking each
/// node, and what they point at is never read again.
bool AreSceneObjectsLeftToProcessExit();
void SetSceneObjectsLeftToProcessExit(bool left);

/// Step 1; the caller holds the creation mutex.
void delete_object_internal_step1(Object* object);
/// Step 2: destructor, then release under the label read from the flags word first.
void delete_object_internal_step2(Object* object);
/// Both steps; null is ignored; the caller holds the creation mutex.
void delete_object_internal(Object* object);
/// Both steps under the creation mutex; the file's record stays, so the object
/// can be loaded again. Null is ignored.
void UnloadObject(Object* object);
/// Destroys an object for good: a persistent one is first forgotten by the
/// persistent manager and destroyed in its file. Null is ignored.
void DestroySingleObject(Object* object);
/// Forgets the ID's file mapping (the file keeps its record) and destroys the
/// object when it is loaded; an object that is not loaded is not loaded.
void DestroyWithoutLoadingButDontDestroyFromFile(int instanceID);
