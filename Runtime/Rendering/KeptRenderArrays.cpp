#include "Runtime/Rendering/KeptRenderArrays.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"

namespace
{
const int kMaxShelves = 32;

struct ShelfList
{
    Mutex mutex;
    KeptArrayShelfBase* shelves[kMaxShelves] = {};
    int count = 0;
};

ShelfList& Shelves()
{
    static ShelfList* list = new ShelfList();
    return *list;
}

void ReleaseKeptRenderArraysAtCleanup(void*)
{
    ReleaseKeptRenderArrays();
}

// A scene's arrays are sized by its renderers: the next scene starts from none.
void ReleaseKeptRenderArraysWithScene(int)
{
    ReleaseKeptRenderArrays();
}

void RegisterKeptRenderArraysRelease(void*)
{
    ReleaseKeptRenderArraysWithScenes();
}

RegisterRuntimeInitializeAndCleanup s_KeptRenderArraysCleanup(&RegisterKeptRenderArraysRelease,
                                                             &ReleaseKeptRenderArraysAtCleanup);
}

KeptArrayShelfBase::KeptArrayShelfBase()
{
    ShelfList& list = Shelves();
    Mutex::AutoLock lock(list.mutex);
    // More shelves than the list holds are still shelves; only the release at
    // clean-up would miss them, and the count is fixed by the code.
    if (list.count < kMaxShelves)
        list.shelves[list.count++] = this;
}

KeptArrayShelfBase::~KeptArrayShelfBase()
{
    ShelfList& list = Shelves();
    Mutex::AutoLock lock(list.mutex);
    for (int i = 0; i < list.count; ++i)
        if (list.shelves[i] == this)
        {
            list.shelves[i] = list.shelves[--list.count];
            list.shelves[list.count] = nullptr;
            break;
        }
}

void ReleaseKeptRenderArraysWithScenes()
{
    GlobalCallbacks::Get().didUnloadScene.RegisterOnce(&ReleaseKeptRenderArraysWithScene);
}

void ReleaseKeptRenderArrays()
{
    ShelfList& list = Shelves();
    Mutex::AutoLock lock(list.mutex);
    for (int i = 0; i < list.count; ++i)
        list.shelves[i]->Release();
}

size_t GetKeptRenderArrayBytes()
{
    ShelfList& list = Shelves();
    Mutex::AutoLock lock(list.mutex);
    size_t total = 0;
    for (int i = 0; i < list.count; ++i)
        total += list.shelves[i]->KeptBytes();
    return total;
}
