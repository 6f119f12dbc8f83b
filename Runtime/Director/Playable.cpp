/*
 * Links playables into a graph and passes the engine's calls on to the managed objects behind
 * them. Construction takes a connection list from the Director's pool and then attaches the
 * managed object, whose class yields the script method index that later calls test. Connect fills
 * the target's input and then the source's output, while edits that empty inputs or change weights
 * are counted so that readers can tell when earlier results went stale. SetTime, SetPlayState and
 * SetData recurse through the inputs themselves; PrepareFrame and Process handle one node and
 * leave the walk to a traverser, which reaches them through the static visitors.
 */
#include "Runtime/Director/Playable.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"

#include <cstdio>
#include <cstring>

namespace
{
void LogPlayableError(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, 0);
}

// The user object is not part of the managed struct, so Process passes it as a separate argument.
ManagedFrameData ToManagedFrameData(const FrameData& frameData)
{
    ManagedFrameData managed;
    managed.frameCounter = frameData.m_FrameCounter;
    managed.currentTime = frameData.m_CurrentTime;
    managed.previousTime = frameData.m_PreviousTime;
    managed.timeScale = frameData.m_TimeScale;
    return managed;
}
}

uint32_t Playable::s_InputEditCount = 0;

namespace
{
// The increment is atomic, so playables made on different threads get different numbers. Relaxed
// order is enough because only the number matters and no other data is published with it. The
// first playable gets 1.
uint32_t NextCreationSerial()
{
    static uint32_t s_Made = 0;
    return __atomic_add_fetch(&s_Made, 1u, __ATOMIC_RELAXED);
}
}

Playable::Playable(MonoObject* scriptObject)
    : m_ScriptObject(nullptr)
    , m_Connections(nullptr)
    , m_PlayState(kPlayStatePlaying)
    , m_ScriptMethodIndex(-1)
    , m_GCHandle(0)
    , m_ScheduledForDestruction(0)
    , m_OwnInputEditCount(0)
    , m_CreationSerial(NextCreationSerial())
{
    InitializeConnections();
    if (scriptObject != nullptr)
        AttachScriptObject(scriptObject);
}

// With a null class, or when no object comes back, the index stays -1 and the playable behaves as
// an engine playable without a script.
Playable::Playable(MonoClass* scriptClass)
    : m_ScriptObject(nullptr)
    , m_Connections(nullptr)
    , m_PlayState(kPlayStatePlaying)
    , m_ScriptMethodIndex(-1)
    , m_GCHandle(0)
    , m_ScheduledForDestruction(0)
    , m_OwnInputEditCount(0)
    , m_CreationSerial(NextCreationSerial())
{
    InitializeConnections();
    MonoObject* scriptObject = scriptClass != nullptr ? scripting_object_new(scriptClass) : nullptr;
    if (scriptObject != nullptr)
        AttachScriptObject(scriptObject);
}

// Gives back only the connection list; the handle on the managed object is freed by
// DeallocateResources.
Playable::~Playable()
{
    DirectorManager::m_ConnectionPool.Free(m_Connections);
    m_Connections = nullptr;
}

void Playable::InitializeConnections()
{
    GetDirectorManager(); // the pool lives with the manager
    m_Connections = DirectorManager::m_ConnectionPool.Allocate(0);
    // Every playable starts with one empty output and no inputs, so output port 0 exists as soon
    // as the constructor has run and port -1 can map to it.
    m_Connections->m_Outputs.push_back(PlayableConnection{0.0f, nullptr});
}

// Needs the connection list in place already, since the playable is handed to the manager here.
// The handle is kept until DeallocateResources.
void Playable::AttachScriptObject(MonoObject* scriptObject)
{
    m_ScriptObject = scriptObject;
    m_GCHandle = scripting_gchandle_new(scriptObject);
    DirectorManager::ScheduleForInsertion(this);
    m_ScriptMethodIndex = GetDirectorManager().CacheScriptingMethodsForClass(scripting_object_get_class(scriptObject));
}

// Rejects both index -1 and index 0, so callers need no check of their own before asking for a
// slot. The null test on the method covers a class that overrides some callbacks but not this one.
const ScriptingMethodMono* Playable::FindScriptMethod(int slot) const
{
    if (m_ScriptMethodIndex < 1 || m_ScriptObject == nullptr)
        return nullptr;
    const ScriptingMethodMono& method = GetDirectorManager().GetScriptMethods(m_ScriptMethodIndex).methods[slot];
    return method.IsNull() ? nullptr : &method;
}

// Index 0 also gives false here, so a class whose methods are not resolved yet keeps its graph
// from counting as multithreadable.
bool Playable::IsMultithreadable() const
{
    return m_ScriptMethodIndex == -1;
}

void Playable::PrepareFrame(const FrameData& frameData, Playable*)
{
    const ScriptingMethodMono* method = FindScriptMethod(PlayableScriptMethods::kPrepareFrame);
    if (method == nullptr)
        return;
    ManagedFrameData managed = ToManagedFrameData(frameData);
    ScriptingInvocation invocation(m_ScriptObject, *method);
    invocation.arguments.AddStruct(&managed);
    invocation.Invoke();
}

void Playable::Process(int, const FrameData& frameData, DirectorPlayer*, void*)
{
    // Index 0 with a managed object means the class lookup has to be repeated; once it yields 1 or
    // more, the same call already reaches the script. PrepareFrame does not retry, so its callback
    // waits until a Process call has resolved the index.
    if (m_ScriptMethodIndex == 0 && m_ScriptObject != nullptr)
        m_ScriptMethodIndex = GetDirectorManager().CacheScriptingMethodsForClass(scripting_object_get_class(m_ScriptObject));
    const ScriptingMethodMono* method = FindScriptMethod(PlayableScriptMethods::kProcessFrame);
    if (method == nullptr)
        return;
    ManagedFrameData managed = ToManagedFrameData(frameData);
    ScriptingInvocation invocation(m_ScriptObject, *method);
    invocation.arguments.AddStruct(&managed);
    invocation.arguments.AddObject(frameData.m_UserObject);
    invocation.Invoke();
}

void Playable::SetTime(double time)
{
    if (m_ScriptMethodIndex >= 1)
    {
        // A script class that does not override the callback keeps its inputs' time.
        const ScriptingMethodMono* method = FindScriptMethod(PlayableScriptMethods::kOnSetTime);
        if (method == nullptr)
            return;
        ScriptingInvocation invocation(m_ScriptObject, *method);
        // The script receives the time narrowed to float, while the inputs below get the full
        // double.
        invocation.arguments.AddFloat((float)time);
        invocation.Invoke();
    }
    for (const PlayableConnection& input : m_Connections->m_Inputs)
    {
        if (IsRealPlayable(input.m_Playable))
            input.m_Playable->SetTime(time);
    }
}

// The state is stored before the script runs, so a callback that reads it sees the new value. As
// in SetTime, a script class without the callback ends the call here and its inputs keep their
// state.
void Playable::SetPlayState(PlayState state)
{
    m_PlayState = state;
    if (m_ScriptMethodIndex >= 1)
    {
        const ScriptingMethodMono* method = FindScriptMethod(PlayableScriptMethods::kOnSetPlayState);
        if (method == nullptr)
            return;
        ScriptingInvocation invocation(m_ScriptObject, *method);
        invocation.arguments.AddEnum((int)state);
        invocation.Invoke();
    }
    for (const PlayableConnection& input : m_Connections->m_Inputs)
    {
        if (IsRealPlayable(input.m_Playable))
            input.m_Playable->SetPlayState(state);
    }
}

void Playable::SetData(unsigned long long data, void* userData)
{
    for (const PlayableConnection& input : m_Connections->m_Inputs)
    {
        if (IsRealPlayable(input.m_Playable))
            input.m_Playable->SetData(data, userData);
    }
}

void Playable::DeallocateResources()
{
    if (m_GCHandle != 0)
    {
        scripting_gchandle_free(m_GCHandle);
        // Zeroing the handle makes a second call do nothing.
        m_GCHandle = 0;
    }
}

void Playable::AppendInput(Playable* playable, float weight)
{
    // Moves on while one slot is still free: with a capacity of 4, the fourth append (size 3, 3 +
    // 1 >= 4) switches first. The switch may return another list, so references into the old one
    // must not be kept across an append.
    if (m_Connections->m_Inputs.size() + 1 >= m_Connections->m_Inputs.capacity())
        m_Connections = DirectorManager::m_ConnectionPool.SwitchBucket(m_Connections);
    m_Connections->m_Inputs.push_back(PlayableConnection{weight, playable});
}

// Writes only this side of the link; Connect sets the matching output.
bool Playable::SetInputConnection(Playable* playable, int port)
{
    if (port == -1)
    {
        AppendInput(playable, 1.0f);
        return true;
    }
    if (port < 0 || port >= GetInputCount())
        return false;
    m_Connections->m_Inputs[(size_t)port].m_Playable = playable;
    return true;
}

bool Playable::SetOutputConnection(Playable* playable, int port)
{
    if (port == -1)
        port = 0;
    if (port < 0 || port >= GetOutputCount())
    {
        LogPlayableError("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    PlayableConnection& output = m_Connections->m_Outputs[(size_t)port];
    // Only a real playable blocks the port. An output that is empty or feeds a player can be
    // overwritten, whereas a taken one is refused even when the new value is null.
    if (IsRealPlayable(output.m_Playable))
    {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "Cannot connect output %d, it is already connected, the tree topology will be invalid. "
                      "Disconnect it first",
                      port);
        LogPlayableError(message);
        return false;
    }
    output.m_Playable = playable;
    return true;
}

// Either end may be missing. A null source just empties the target's port (or appends an empty one
// for port -1), and a null or sentinel target touches only the source's output, which is how a
// controller marks a root as feeding a player.
bool Playable::Connect(Playable* source, Playable* target, int sourceOutputPort, int targetInputPort)
{
    if (IsRealPlayable(target) && !target->SetInputConnection(source, targetInputPort))
        return false;
    if (source == nullptr)
        return true;
    return source->SetOutputConnection(target, sourceOutputPort);
}

void Playable::Disconnect(int port)
{
    if (port < 0 || port >= GetInputCount())
    {
        char message[96];
        std::snprintf(message, sizeof(message), "Attempt to disconnect invalid input (%d)", port);
        LogPlayableError(message);
        return;
    }
    PlayableConnection& input = m_Connections->m_Inputs[(size_t)port];
    // The back link is cleared only for a real playable, because the sentinel must not be
    // dereferenced. Output 0 is the one emptied, whichever output was connected.
    if (IsRealPlayable(input.m_Playable) && input.m_Playable->GetOutputCount() > 0)
        input.m_Playable->m_Connections->m_Outputs[0].m_Playable = nullptr;
    input.m_Playable = nullptr;
    // Counted even when the port was empty already.
    NoteInputEdit();
}

void Playable::ClearInputs()
{
    // Disconnecting first clears the back links held by the inputs, which would otherwise still
    // point here once the list is replaced.
    for (int port = 0; port < GetInputCount(); ++port)
        Disconnect(port);
    ConnectionList* fresh = DirectorManager::m_ConnectionPool.Allocate(0);
    // This refers into the old list, so the copy must finish before that list is freed below.
    const dynamic_array<PlayableConnection>& outputs = m_Connections->m_Outputs;
    for (const PlayableConnection& output : outputs)
        fresh->m_Outputs.push_back(output);
    DirectorManager::m_ConnectionPool.Free(m_Connections);
    m_Connections = fresh;
    NoteInputEdit();
}

void Playable::SetInputWeight(int port, float weight)
{
    if (weight < 0.0f || port < 0 || port >= GetInputCount())
        return;
    float& stored = m_Connections->m_Inputs[(size_t)port].m_Weight;
    // The same weight written again (every frame, by most writers) is no edit.
    if (std::memcmp(&stored, &weight, sizeof(weight)) == 0)
        return;
    stored = weight;
    NoteInputEdit();
}

float Playable::GetInputWeight(int port) const
{
    if (port < 0 || port >= GetInputCount())
        return -1.0f;
    return m_Connections->m_Inputs[(size_t)port].m_Weight;
}

MonoObject* Playable::GetScriptInstance(Playable* playable)
{
    return IsRealPlayable(playable) ? playable->m_ScriptObject : nullptr;
}

void Playable::ClearScriptObjectNativePointer()
{
    if (m_ScriptObject != nullptr)
        ScriptingObjectWithIntPtrField<Playable>(m_ScriptObject).SetPtr(nullptr);
}

void Playable::ScheduleForDestruction()
{
    DirectorManager::ScheduleForDestruction(this);
}

// The exchange returns the previous mark, so when several threads call at once exactly one gets
// true and goes on with the handover.
bool Playable::MarkScheduledForDestruction()
{
    return __atomic_exchange_n(&m_ScheduledForDestruction, (uint8_t)1, __ATOMIC_ACQ_REL) == 0;
}

// Both visitors match the traverser's callback type and make a virtual call, so subclass overrides
// run during the walk.
void Playable::PrepareFrameVisitor(const FrameData& frameData, Playable* playable, Playable* parent, DirectorPlayer*,
                                   int, void*)
{
    playable->PrepareFrame(frameData, parent);
}

void Playable::ProcessVisitor(const FrameData& frameData, Playable* playable, Playable*, DirectorPlayer* player,
                              int outputIndex, void* userData)
{
    playable->Process(outputIndex, frameData, player, userData);
}
