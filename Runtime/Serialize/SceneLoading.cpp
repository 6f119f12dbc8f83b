/*
 * Paces a waiting loop with one short fixed sleep per call.
 */
#include "Runtime/Serialize/SceneLoading.h"

#include "Runtime/Core/Threads/Thread.h"

void SceneLoadingLoop()
{
    Thread::Sleep(0.01);
}
