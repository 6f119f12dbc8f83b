/*
 * Pauses the calling thread for at least 10 ms per call.
 */
#include "Runtime/Player/SceneLoadingLoop.h"

#include <chrono>
#include <thread>

void SceneLoadingLoop()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
