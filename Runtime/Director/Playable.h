#pragma once

// A node of a playable graph: ordered, weighted inputs and outputs held in a
// pooled connection list, a play state, and optionally a managed object whose
// overrides of "PrepareFrame", "ProcessFrame", "OnSetTime" and
// "OnSetPlayState" the engine calls.

#include <cstdint>

#include "Runtime/Director/DirectorTypes.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/MonoTypes/ScriptingMethod.h"

class Playable
{
public:
    /// A playable of a managed object (null for an engine playable without one).
    explicit Playable(MonoObject* scriptObject);
    /// A playable of a new managed object of the class.
    explicit Playable(MonoClass* scriptClass);
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;
    /// Gives the connection list back to the pool.
    virtual ~Playable();

    /// True exactly when the class overrides none of the script methods (index -1).
    virtual bool IsMultithreadable() const;
    virtual void PrepareFrame(const FrameData& frameData, Playable* parent);
    /// Calls "OnSetTime" when overridden; then (or without a script class) every input's SetTime.
    virtual void SetTime(double time);
    virtual double GetTime() const { return 0.0; }
    virtual void SetPlayState(PlayState state);
    virtual PlayState GetPlayState() const { return m_PlayState; }
    /// Hands the data to every input; a playable of its own does nothing with it.
    virtual void SetData(unsigned long long data, void* userData);
    virtual void Process(int outputIndex, const FrameData& frameData, DirectorPlayer* player, void* userData);
    /// Frees the handle on the managed object.
    virtual void DeallocateResources();
    /// Port -1 appends with weight 1; a port below the input count replaces its
    /// playable and keeps its weight; any other port is refused (false).
    virtual bool SetInputConnection(Playable* playable, int port);
    /// Port -1 is port 0; a missing or taken port logs its error and gives false.
    virtual bool SetOutputConnection(Playable* playable, int port);

    /// Connects source's output to target's input: the target's input first, so
    /// that a refused output leaves the input set. True on success.
    static bool Connect(Playable* source, Playable* target, int sourceOutputPort, int targetInputPort);
    /// The playable's managed object; null for null and for the player sentinel.
    static MonoObject* GetScriptInstance(Playable* playable);
    /// The visitors of the prepare and the process traversals.
    static void PrepareFrameVisitor(const FrameData& frameData, Playable* playable, Playable* parent,
                                    DirectorPlayer* player, int outputIndex, void* userData);
    static void ProcessVisitor(const FrameData& frameData, Playable* playable, Playable* parent,
                               DirectorPlayer* player, int outputIndex, void* userData);

    /// Empties an input port and the output 0 of what it held; the port and its weight stay.
    void Disconnect(int port);
    /// Disconnects every input, then keeps only the outputs in a fresh list of bucket 0.
    void ClearInputs();
    /// Ignores a negative weight and a port outside the inputs; a weight of other bits counts an input edit.
    void SetInputWeight(int port, float weight);
    /// -1.0 for a port outside the inputs.
    float GetInputWeight(int port) const;
    /// Counts, over all playables, the input weights changed and the inputs emptied or cleared: while it
    /// stays (and no input is connected, which the subclasses that keep results track), every weight and
    /// every filled port read earlier still holds.
    static uint32_t GetInputEditCount() { return __atomic_load_n(&s_InputEditCount, __ATOMIC_RELAXED); }
    /// The same count for this playable's own inputs alone: a reader of one graph compares the counts of the
    /// playables it read, so that edits in other graphs leave what it found standing.
    uint32_t GetOwnInputEditCount() const { return __atomic_load_n(&m_OwnInputEditCount, __ATOMIC_RELAXED); }
    /// A number no other playable made before this one in the process holds (it wraps after 2^32): a
    /// playable made where a destroyed one was tells apart from it.
    uint32_t GetCreationSerial() const { return m_CreationSerial; }
    /// Hands the playable to the manager, which destroys it at the next stage;
    /// the managed object no longer reaches it from now on. A second call does nothing.
    void ScheduleForDestruction();
    /// Marks the playable as handed over for destruction; false when it already was.
    bool MarkScheduledForDestruction();
    /// Whether ScheduleForDestruction was called.
    bool IsScheduledForDestruction() const { return __atomic_load_n(&m_ScheduledForDestruction, __ATOMIC_ACQUIRE) != 0; }

    int GetInputCount() const { return (int)m_Connections->m_Inputs.size(); }
    int GetOutputCount() const { return (int)m_Connections->m_Outputs.size(); }
    /// The playable at an input port (null for an empty port or one outside the inputs).
    Playable* GetInputPlayable(int port) const
    {
        return port >= 0 && port < GetInputCount() ? m_Connections->m_Inputs[(size_t)port].m_Playable : nullptr;
    }
    /// The playable at an output port (null, or the sentinel for a player).
    Playable* GetOutputPlayable(int port) const
    {
        return port >= 0 && port < GetOutputCount() ? m_Connections->m_Outputs[(size_t)port].m_Playable : nullptr;
    }
    const ConnectionList& GetConnections() const { return *m_Connections; }
    MonoObject* GetScriptObject() const { return m_ScriptObject; }
    int16_t GetScriptMethodIndex() const { return m_ScriptMethodIndex; }
    ScriptingGCHandle GetGCHandle() const { return m_GCHandle; }

    /// Clears the native pointer field of the playable's managed object, if any.
    void ClearScriptObjectNativePointer();

protected:
    /// Appends an input port, moving to the next bucket first when the list is
    /// about to be full; the caller gives the weight.
    void AppendInput(Playable* playable, float weight);
    /// The writable input list, for subclasses that rewire without the checks.
    dynamic_array<PlayableConnection>& MutableInputs() { return m_Connections->m_Inputs; }

    MonoObject* m_ScriptObject;
    ConnectionList* m_Connections;
    PlayState m_PlayState;
    int16_t m_ScriptMethodIndex;
    ScriptingGCHandle m_GCHandle;

private:
    static uint32_t s_InputEditCount;
    /// (The own count has one writer, the thread editing the playable's inputs: no read-modify-write.)
    void NoteInputEdit()
    {
        __atomic_add_fetch(&s_InputEditCount, 1u, __ATOMIC_RELAXED);
        __atomic_store_n(&m_OwnInputEditCount, m_OwnInputEditCount + 1u, __ATOMIC_RELAXED);
    }
    void InitializeConnections();
    void AttachScriptObject(MonoObject* scriptObject);
    /// The override of a script-method slot; null unless the index is at
    /// least 1 and the class overrides that method.
    const ScriptingMethodMono* FindScriptMethod(int slot) const;

    uint8_t m_ScheduledForDestruction;
    uint32_t m_OwnInputEditCount;
    uint32_t m_CreationSerial;
};
