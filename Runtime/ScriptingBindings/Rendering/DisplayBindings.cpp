/*
 * Carries the managed Display class's calls to the display manager, with a display's index itself
 * serving as its native handle. OrvelDisplayManager_InitScripting makes the handles, one per
 * display, and hands them to managed code; later calls bring them back and DisplayIndex turns them
 * into numbers again. A handle points to no memory, so it must not be dereferenced, and the null
 * handle is simply display 0.
 */
#include <cstdint>

#include <mono/metadata/appdomain.h>

#include "Runtime/GfxDevice/DisplayManager.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/ManagerContext.h"

namespace
{
int DisplayIndex(void* nativeDisplay)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(nativeDisplay));
}

void Display_CUSTOM_GetSystemExtImpl(void* nativeDisplay, int* w, int* h)
{
    OrvelDisplayManager_DisplaySystemResolution(DisplayIndex(nativeDisplay), w, h);
}

// The system size too: displays other than 0 render at their screen's size.
void Display_CUSTOM_GetRenderingExtImpl(void* nativeDisplay, int* w, int* h)
{
    OrvelDisplayManager_DisplaySystemResolution(DisplayIndex(nativeDisplay), w, h);
}

void Display_CUSTOM_GetRenderingBuffersImpl(void*, void**, void**) {}
void Display_CUSTOM_SetRenderingResolutionImpl(void*, int, int) {}

// The three ints are ignored: only the request to activate reaches the display manager.
bool Display_CUSTOM_ActivateDisplayImpl(void* nativeDisplay, int, int, int)
{
    return OrvelDisplayManager_ActivateDisplay(DisplayIndex(nativeDisplay));
}

void Display_CUSTOM_SetParamsImpl(void*, int, int, int, int) {}

int Display_CUSTOM_RelativeMouseAtImpl(int x, int y, int* rx, int* ry)
{
    return OrvelDisplayManager_RelativeMouseAt(static_cast<float>(x), static_cast<float>(y), rx, ry);
}
}

void ExportOrvelEngineDisplayBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Rendering/DisplayBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

void OrvelDisplayManager_InitScripting()
{
    // Without the scripting domain or the managed Display class nobody listens.
    if (!IsManagerContextAvailable(ManagerContext::kMonoManager))
        return;
    CoreScriptingClasses* classes = GetCoreScriptingClassesPtr();
    if (classes == nullptr || classes->display_RecreateDisplayList.IsNull())
        return;
    const int count = OrvelDisplayManager_DisplayCount();
    // The elements are pointer-sized numbers, not object references, so they can be written
    // straight into the array's storage without a GC write barrier. With two displays the array
    // holds 0 and 1.
    MonoArray* handles = scripting_array_new(mono_get_intptr_class(), sizeof(void*), static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i)
        *static_cast<void**>(scripting_array_element_ptr(handles, i, sizeof(void*))) = reinterpret_cast<void*>(static_cast<intptr_t>(i));
    ScriptingInvocation invocation(classes->display_RecreateDisplayList);
    invocation.arguments.AddArray(handles);
    invocation.Invoke();
}
