/*
 * Keeps handles to managed objects in one native table behind one mutex. A handle is its slot
 * index plus one, which leaves 0 free to mean no handle. Creating a handle reuses a freed slot
 * when there is one, so an old handle value can later name another object.
 */
#include "Runtime/Mono/ScriptingGCHandle.h"

#include <vector>

#include "Runtime/Core/Threads/Mutex.h"

namespace
{
struct HandleSlot
{
    // Null does not mean that the slot is free: a weak handle whose object was collected keeps its
    // slot until it is freed.
    MonoObject* target;
    bool weak;
    bool used;
};

Mutex& HandleMutex()
{
    static Mutex mutex;
    return mutex;
}

std::vector<HandleSlot>& HandleTable()
{
    static std::vector<HandleSlot> table;
    return table;
}

ScriptingGCHandle NewHandle(MonoObject* object, bool weak)
{
    Mutex::AutoLock lock(HandleMutex());
    std::vector<HandleSlot>& table = HandleTable();
    // The first free slot wins: with slots 1 and 3 of three in use, the next handle is 2.
    for (size_t i = 0; i < table.size(); ++i)
    {
        if (!table[i].used)
        {
            table[i] = HandleSlot{object, weak, true};
            return (ScriptingGCHandle)(i + 1);
        }
    }
    table.push_back(HandleSlot{object, weak, true});
    return (ScriptingGCHandle)table.size();
}

// The caller must hold the mutex for as long as it uses the result, since a push_back in NewHandle
// may move the slots.
HandleSlot* FindSlot(ScriptingGCHandle handle)
{
    std::vector<HandleSlot>& table = HandleTable();
    if (handle == 0 || handle > table.size() || !table[handle - 1].used)
        return nullptr;
    return &table[handle - 1];
}
}

ScriptingGCHandle scripting_gchandle_new(MonoObject* object)
{
    return NewHandle(object, false);
}

ScriptingGCHandle scripting_gchandle_weak_new(MonoObject* object)
{
    return NewHandle(object, true);
}

void scripting_gchandle_free(ScriptingGCHandle handle)
{
    Mutex::AutoLock lock(HandleMutex());
    if (HandleSlot* slot = FindSlot(handle))
        *slot = HandleSlot{nullptr, false, false};
}

MonoObject* scripting_gchandle_get_target(ScriptingGCHandle handle)
{
    Mutex::AutoLock lock(HandleMutex());
    HandleSlot* slot = FindSlot(handle);
    return slot != nullptr ? slot->target : nullptr;
}

void scripting_gchandle_stub_collect(MonoObject* object)
{
    Mutex::AutoLock lock(HandleMutex());
    for (HandleSlot& slot : HandleTable())
    {
        // Strong handles keep their target even when they name the same object.
        if (slot.used && slot.weak && slot.target == object)
            slot.target = nullptr;
    }
}

int scripting_gchandle_stub_count()
{
    Mutex::AutoLock lock(HandleMutex());
    int count = 0;
    for (const HandleSlot& slot : HandleTable())
        count += slot.used ? 1 : 0;
    return count;
}
