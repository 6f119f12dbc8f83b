#pragma once

// The arrays one camera render fills and drops (the shadow pass's node queue
// and caster lists, the forward loop's per-draw lights and pass records, the
// cull's visible nodes and per-object lights), kept from one render to the
// next. A capture draws every camera once per tile, and each frame draws it
// again: handing the next render the memory the last one filled, already at
// its size, spares the growth by doubling and keeps the resident set where it
// was, instead of freeing large blocks on one thread and allocating the next
// render's elsewhere on another.
//
// The arrays that go onto a shelf are made under the renderer's label (the
// general heap, which any thread may free into), never under a temporary one:
// a thread's stack of temporaries or the job allocator's blocks cannot hold
// memory from one frame to the next.
//
// A shelf holds a few emptied arrays. Take swaps the one kept that fits best
// into an empty array; Give empties an array (its elements are gone, its room stays)
// and keeps it, freeing the smallest kept one when the shelf is full. Both may
// run on any thread.

#include <cstddef>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Renderers/RenderNodeQueue.h"

/// The three operations a shelf needs of an array kind: its room in bytes,
/// emptying it while keeping the room, and swapping two of them.
template<class T, size_t align>
size_t KeptArrayRoom(const dynamic_array<T, align>& array)
{
    return array.capacity() * sizeof(T);
}
template<class T, size_t align>
void KeptArrayEmpty(dynamic_array<T, align>& array)
{
    array.clear();
}
template<class T, size_t align>
void KeptArraySwap(dynamic_array<T, align>& a, dynamic_array<T, align>& b)
{
    dynamic_array<T, align> t(std::move(a));
    a = std::move(b);
    b = std::move(t);
}

template<class T, class A>
size_t KeptArrayRoom(const std::vector<T, A>& array)
{
    return array.capacity() * sizeof(T);
}
template<class T, class A>
void KeptArrayEmpty(std::vector<T, A>& array)
{
    array.clear();
}
template<class T, class A>
void KeptArraySwap(std::vector<T, A>& a, std::vector<T, A>& b)
{
    a.swap(b);
}

inline size_t KeptArrayRoom(const RenderNodeQueue& queue)
{
    return queue.GetNodeCapacity() * sizeof(RenderNodeQueue::Node) + queue.GetByteCapacity();
}
/// Runs the nodes' clean-up and drops their references, as the queue's destructor would.
inline void KeptArrayEmpty(RenderNodeQueue& queue)
{
    queue.Cleanup();
}
inline void KeptArraySwap(RenderNodeQueue& a, RenderNodeQueue& b)
{
    a.Swap(b);
}

/// What ReleaseKeptRenderArrays and GetKeptRenderArrayBytes see of every shelf.
class KeptArrayShelfBase
{
public:
    /// Adds the shelf to the list the two functions walk.
    KeptArrayShelfBase();
    KeptArrayShelfBase(const KeptArrayShelfBase&) = delete;
    KeptArrayShelfBase& operator=(const KeptArrayShelfBase&) = delete;
    virtual void Release() = 0;
    virtual size_t KeptBytes() = 0;

protected:
    /// Takes the shelf off the list.
    ~KeptArrayShelfBase();
};

/// The render loops' shelves live for the whole process: each is made with new
/// in a function-local static and never deleted (ReleaseKeptRenderArrays frees
/// what it keeps), so none is destroyed after the memory manager.
template<class Array, int kSlots = 8>
class KeptArrayShelf final : public KeptArrayShelfBase
{
public:
    KeptArrayShelf() = default;
    ~KeptArrayShelf() { Release(); }

    /// Empties into and swaps a kept array into it (into's own room, if any,
    /// goes onto the shelf in its place): the smallest one with at least
    /// wantedBytes of room, else the roomiest. Nothing roomier than into kept:
    /// into stays as it is.
    void Take(Array& into, size_t wantedBytes = 0)
    {
        KeptArrayEmpty(into);
        Mutex::AutoLock lock(m_Mutex);
        int best = -1;
        size_t bestRoom = KeptArrayRoom(into);
        bool bestFits = bestRoom != 0 && bestRoom >= wantedBytes;
        for (int i = 0; i < kSlots; ++i)
        {
            const size_t room = KeptArrayRoom(m_Slots[i]);
            if (room == 0)
                continue;
            const bool fits = room >= wantedBytes;
            const bool better = fits ? !bestFits || room < bestRoom : !bestFits && room > bestRoom;
            if (better)
            {
                best = i;
                bestRoom = room;
                bestFits = fits;
            }
        }
        if (best >= 0)
            KeptArraySwap(into, m_Slots[best]);
    }

    /// Empties from and keeps its room; from ends empty, with no room or the
    /// room of the smallest array the shelf let go.
    void Give(Array& from)
    {
        KeptArrayEmpty(from);
        const size_t room = KeptArrayRoom(from);
        if (room == 0)
            return;
        Mutex::AutoLock lock(m_Mutex);
        int smallest = 0;
        size_t smallestRoom = KeptArrayRoom(m_Slots[0]);
        for (int i = 1; i < kSlots && smallestRoom != 0; ++i)
        {
            const size_t r = KeptArrayRoom(m_Slots[i]);
            if (r < smallestRoom)
            {
                smallest = i;
                smallestRoom = r;
            }
        }
        if (smallestRoom < room)
            KeptArraySwap(from, m_Slots[smallest]);
    }

    /// Frees every kept array.
    void Release() override
    {
        Mutex::AutoLock lock(m_Mutex);
        for (Array& slot : m_Slots)
        {
            Array empty;
            KeptArraySwap(slot, empty);
        }
    }

    /// The bytes kept, for the tests and the memory report.
    size_t KeptBytes() override
    {
        Mutex::AutoLock lock(m_Mutex);
        size_t total = 0;
        for (const Array& slot : m_Slots)
            total += KeptArrayRoom(slot);
        return total;
    }

private:
    Mutex m_Mutex;
    Array m_Slots[kSlots];
};

/// Frees every array the render loops keep (after a scene is unloaded, and at
/// the run-time's clean-up).
void ReleaseKeptRenderArrays();
/// Has every scene unload release the kept arrays (done at the run-time's
/// start-up; calling it again changes nothing).
void ReleaseKeptRenderArraysWithScenes();
/// The bytes the render loops keep between renders.
size_t GetKeptRenderArrayBytes();
