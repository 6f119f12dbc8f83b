// The director's script calls: a player component's play, stop and clock,
// and the managed face of playable graph nodes (the engine playable in the
// managed object's m_Ptr, "GetRef" when it is gone).

#include <mono/metadata/object.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"

namespace
{
// Most calls go through GetRef, which raises when the engine playable is gone. Play, connect,
// disconnect and release use GetPtr instead, because a missing playable is an ordinary case for
// them and arrives as null.
typedef ScriptingObjectWithIntPtrField<Playable> ManagedPlayable;

Playable& PlayableOf(MonoObject* self)
{
    return ManagedPlayable(self).GetRef();
}

MonoClass* ManagedPlayableClass()
{
    return scripting_class_from_fullname("OrvelEngine.dll", "OrvelEngine.Experimental.Director", "Playable");
}

/// The managed objects of a playable's inputs or outputs, in order.
dynamic_array<MonoObject*> ConnectedScriptInstances(const Playable& playable, bool inputs)
{
    // The direction is chosen once for the count and again for each port, so both choices must
    // test the same flag. Mixing them would ask for output ports up to the input count, or the
    // reverse.
    const int count = inputs ? playable.GetInputCount() : playable.GetOutputCount();
    dynamic_array<MonoObject*> objects(kMemTempAlloc);
    objects.reserve((size_t)count);
    for (int i = 0; i < count; ++i)
        objects.push_back(Playable::GetScriptInstance(inputs ? playable.GetInputPlayable(i) : playable.GetOutputPlayable(i)));
    return objects;
}

MonoArray* ConnectedArray(MonoObject* self, bool inputs)
{
    // The native list is gathered first because a managed array has a fixed length: it has to be
    // known before the array is made. Without connections the result is an empty array, not null.
    const dynamic_array<MonoObject*> objects = ConnectedScriptInstances(PlayableOf(self), inputs);
    MonoArray* array = scripting_array_new(ManagedPlayableClass(), sizeof(MonoObject*), (uint32_t)objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        mono_array_setref(array, i, objects[i]);
    return array;
}

/// Fills a managed List<Playable>: a new item array when the old one is too
/// short, the objects from index 0, the size set and the version raised.
void FillConnectedList(MonoObject* playable, MonoObject* list, bool inputs)
{
    // Tested before the playable is looked at, so a null list raises the argument error even when
    // the playable is gone too.
    if (list == nullptr)
        Scripting::RaiseArgumentException("The results list cannot be null");
    const dynamic_array<MonoObject*> objects = ConnectedScriptInstances(PlayableOf(playable), inputs);
    MonoArray* items = GetScriptingListItems(list);
    // The item array is reused while it is long enough. With room for 4, 3 objects go into the old
    // array; 5 objects get a new array of exactly 5.
    if (items == nullptr || mono_array_length_safe(items) < (uint32_t)objects.size())
    {
        items = scripting_array_new(ManagedPlayableClass(), sizeof(MonoObject*), (uint32_t)objects.size());
        // The new array becomes reachable through a field of a managed object, so the store goes
        // through the write barrier. A plain pointer write could hide the reference from the
        // garbage collector.
        mono_gc_wbarrier_generic_store(reinterpret_cast<char*>(list) + MonoGetListLayout().items,
                                       reinterpret_cast<MonoObject*>(items));
    }
    for (size_t i = 0; i < objects.size(); ++i)
        mono_array_setref(items, i, objects[i]);
    // Comes last, so the list's size covers the new objects only once they are in place.
    ResizeScriptingList(list, (int32_t)objects.size());
}

// DirectorPlayer.

void DirectorPlayer_CUSTOM_PlayInternal(MonoObject* self, MonoObject* playable, MonoObject* customData)
{
    // GetPtr passes a playable whose engine side is gone as null, so the decision about it is left
    // to Play rather than raised here.
    Self<DirectorPlayer>(self).Play(ManagedPlayable(playable).GetPtr(), customData);
}

void DirectorPlayer_CUSTOM_Stop(MonoObject* self) { Self<DirectorPlayer>(self).Stop(); }
void DirectorPlayer_CUSTOM_SetTime(MonoObject* self, double time) { Self<DirectorPlayer>(self).SetTime(time); }
double DirectorPlayer_CUSTOM_GetTime(MonoObject* self) { return Self<DirectorPlayer>(self).GetTime(); }

void DirectorPlayer_CUSTOM_SetTimeUpdateMode(MonoObject* self, int mode)
{
    // The mode crosses from script as a plain int and is not translated, so the script's values
    // must stay equal to those of DirectorUpdateMode.
    Self<DirectorPlayer>(self).SetTimeUpdateMode((DirectorUpdateMode)mode);
}

int DirectorPlayer_CUSTOM_GetTimeUpdateMode(MonoObject* self) { return Self<DirectorPlayer>(self).GetTimeUpdateMode(); }

// Playable.

void Playable_CUSTOM_InstantiateEnginePlayable(MonoObject* self)
{
    // This links the pair in both directions: the engine playable is constructed with its managed
    // object, and its address is stored in that object. The link lasts until ReleaseEnginePlayable
    // clears the pointer.
    ManagedPlayable(self).SetPtr(ORVEL_NEW(Playable, kMemDirector)(self));
}

/// Takes the engine playable from the managed object and hands it to the Director; twice is harmless.
void Playable_CUSTOM_ReleaseEnginePlayable(MonoObject* self)
{
    if (self == nullptr)
        return;
    const ManagedPlayable managed(self);
    Playable* playable = managed.GetPtr();
    // Cleared before the playable is handed over, so from here on the managed object no longer
    // leads to it. A second release reads null and stops at the test below, and calls that use
    // PlayableOf raise.
    managed.SetPtr(nullptr);
    if (playable != nullptr)
        playable->ScheduleForDestruction();
}

// The ID is the engine playable's address: distinct among living playables, but an address can be
// used again after one is destroyed. GenerateUniqueId below is unrelated and asks the director
// manager.
void* Playable_CUSTOM_GetUniqueIDInternal(MonoObject* self) { return &PlayableOf(self); }
int Playable_CUSTOM_GenerateUniqueId() { return GetDirectorManager().GenerateUniqueId(); }

bool Playable_CUSTOM_SetInputWeightInternal(MonoObject* self, int inputIndex, float weight)
{
    PlayableOf(self).SetInputWeight(inputIndex, weight);
    // A constant answer, so it tells the script nothing about the port or the weight.
    return true;
}

float Playable_CUSTOM_GetInputWeightInternal(MonoObject* self, int inputIndex) { return PlayableOf(self).GetInputWeight(inputIndex); }
double Playable_Get_Custom_PropTime(MonoObject* self) { return PlayableOf(self).GetTime(); }
void Playable_Set_Custom_PropTime(MonoObject* self, double value) { PlayableOf(self).SetTime(value); }
int Playable_Get_Custom_PropState(MonoObject* self) { return PlayableOf(self).GetPlayState(); }
void Playable_Set_Custom_PropState(MonoObject* self, int value) { PlayableOf(self).SetPlayState((PlayState)value); }

bool Playable_CUSTOM_ConnectInternal(MonoObject* source, MonoObject* target, int sourceOutputPort, int targetInputPort)
{
    // Both ends are passed as raw pointers, so an end without its engine playable reaches Connect
    // as null, and Connect's answer goes back to the script.
    return Playable::Connect(ManagedPlayable(source).GetPtr(), ManagedPlayable(target).GetPtr(), sourceOutputPort,
                             targetInputPort);
}

/// A target without its engine playable has nothing to disconnect.
void Playable_CUSTOM_DisconnectInternal(MonoObject* target, int inputPort)
{
    if (Playable* playable = ManagedPlayable(target).GetPtr())
        playable->Disconnect(inputPort);
}

void Playable_CUSTOM_ClearInputs(MonoObject* self) { PlayableOf(self).ClearInputs(); }
int Playable_Get_Custom_PropInputCount(MonoObject* self) { return PlayableOf(self).GetInputCount(); }
int Playable_Get_Custom_PropOutputCount(MonoObject* self) { return PlayableOf(self).GetOutputCount(); }

MonoObject* Playable_CUSTOM_GetInput(MonoObject* self, int inputPort)
{
    // These are the same two steps as in ConnectedScriptInstances, so for a port below the input
    // count the answer is the object that GetInputs has at that index.
    return Playable::GetScriptInstance(PlayableOf(self).GetInputPlayable(inputPort));
}

MonoObject* Playable_CUSTOM_GetOutput(MonoObject* self, int outputPort)
{
    return Playable::GetScriptInstance(PlayableOf(self).GetOutputPlayable(outputPort));
}

MonoArray* Playable_CUSTOM_GetInputs(MonoObject* self) { return ConnectedArray(self, true); }
MonoArray* Playable_CUSTOM_GetOutputs(MonoObject* self) { return ConnectedArray(self, false); }
void Playable_CUSTOM_GetInputsInternal(MonoObject* playable, MonoObject* list) { FillConnectedList(playable, list, true); }
void Playable_CUSTOM_GetOutputsInternal(MonoObject* playable, MonoObject* list) { FillConnectedList(playable, list, false); }
}

// Both macros have to be set before the include, which uses them to make the s_Playable_ arrays
// and the count registered at the end.
#define ORVEL_ICALL_GROUP Playable
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Director/PlayableBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// Matches the 21 Playable_ functions above. Adding or removing a call means changing the table and
// this number together, otherwise the build stops.
static_assert(kPlayable_IcallCount == 21, "the playable registers 21 calls");

void ExportDirectorPlayerBindings()
{
// The macro held the playable table's path above, so the header included in between has to
// undefine it before it can be set again. This include expands inside the function body, where it
// registers the calls directly.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Director/DirectorPlayerBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

void ExportPlayableBindings()
{
    RegisterInternalCallTable(s_Playable_IcallNames, s_Playable_IcallFuncs, kPlayable_IcallCount);
}
