// The internal calls of Event: a managed event owns (or, through InitPtr,
// borrows) one native InputEvent in its pointer field. Every instance call but
// Init, InitPtr and Cleanup raises the null-reference exception "GetRef" on a
// null event or one without a native event.

#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/MonoString.h"

namespace
{
// The pointer field is the link between a managed event and its native one; the calls below reach
// the native event through this wrapper, using GetRef to read it, SetPtr to attach one and TakePtr
// to detach it.
typedef ScriptingObjectWithIntPtrField<InputEvent> EventObject;

InputEvent& EventOf(MonoObject* self) { return EventObject(self).GetRef(); }

// Allocates and constructs in two steps, because the memory comes from the kMemEditorGui heap with
// 16-byte alignment and not from plain new. Whatever is made here has to be destroyed the way
// Cleanup does it: an explicit destructor call, then ORVEL_FREE with the same label. A null source
// gives a default event, any other a copy.
InputEvent* NewNativeEvent(const InputEvent* source)
{
    void* memory = ORVEL_MALLOC_ALIGNED(kMemEditorGui, sizeof(InputEvent), 16);
    return source != nullptr ? new (memory) InputEvent(*source) : new (memory) InputEvent();
}

void Event_CUSTOM_Init(MonoObject* self, int displayIndex)
{
    InputEvent* event = NewNativeEvent(nullptr);
    // The display index is set before the event is attached, so the managed object never points at
    // a half-prepared one.
    event->Init(displayIndex);
    EventObject(self).SetPtr(event);
}

void Event_CUSTOM_Cleanup(MonoObject* self)
{
    // TakePtr empties the field first, so a second Cleanup finds null and returns, and later
    // property calls raise "GetRef" instead of reading freed memory.
    InputEvent* event = EventObject(self).TakePtr();
    if (event == nullptr)
        return;
    event->~InputEvent();
    ORVEL_FREE(kMemEditorGui, event);
}

void Event_CUSTOM_InitCopy(MonoObject* self, MonoObject* other)
{
    // Resolved before anything is allocated: a null or empty source raises here and leaves self as
    // it was.
    const InputEvent& source = EventOf(other);
    EventObject(self).SetPtr(NewNativeEvent(&source));
}

void Event_CUSTOM_InitPtr(MonoObject* self, InputEvent* event) { EventObject(self).SetPtr(event); }

int Event_Get_Custom_PropRawType(MonoObject* self) { return (int)EventOf(self).type; }
// Unlike the raw type, which is the stored field alone, this answer is worked out from the event
// together with the GUI state of the event's own display.
int Event_Get_Custom_PropType(MonoObject* self)
{
    const InputEvent& event = EventOf(self);
    return IMGUI::GetEventType(GetSpecificGUIState(event.displayIndex), event);
}
// The cast through uint32_t stops sign extension when the value is widened: -1 is stored as
// 0xFFFFFFFF, not as 64 set bits.
void Event_Set_Custom_PropType(MonoObject* self, int value) { EventOf(self).type = (uint64_t)(uint32_t)value; }
int Event_CUSTOM_GetTypeForControl(MonoObject* self, int controlID)
{
    const InputEvent& event = EventOf(self);
    return IMGUI::GetEventTypeForControl(GetSpecificGUIState(event.displayIndex), event, controlID);
}

void Event_CUSTOM_INTERNAL_CALL_Internal_SetMousePosition(MonoObject* self, const Vector2f* value)
{
    EventOf(self).mousePosition = *value;
}
void Event_CUSTOM_Internal_GetMousePosition(MonoObject* self, Vector2f* value) { *value = EventOf(self).mousePosition; }
void Event_CUSTOM_INTERNAL_CALL_Internal_SetMouseDelta(MonoObject* self, const Vector2f* value)
{
    EventOf(self).delta = *value;
}
void Event_CUSTOM_Internal_GetMouseDelta(MonoObject* self, Vector2f* value) { *value = EventOf(self).delta; }

int Event_Get_Custom_PropButton(MonoObject* self) { return EventOf(self).button; }
void Event_Set_Custom_PropButton(MonoObject* self, int value) { EventOf(self).button = value; }
int Event_Get_Custom_PropModifiers(MonoObject* self) { return EventOf(self).modifiers; }
void Event_Set_Custom_PropModifiers(MonoObject* self, int value) { EventOf(self).modifiers = value; }
float Event_Get_Custom_PropPressure(MonoObject* self) { return EventOf(self).pressure; }
void Event_Set_Custom_PropPressure(MonoObject* self, float value) { EventOf(self).pressure = value; }
int Event_Get_Custom_PropClickCount(MonoObject* self) { return EventOf(self).clickCount; }
void Event_Set_Custom_PropClickCount(MonoObject* self, int value) { EventOf(self).clickCount = value; }
uint16_t Event_Get_Custom_PropCharacter(MonoObject* self) { return EventOf(self).character; }
void Event_Set_Custom_PropCharacter(MonoObject* self, uint16_t value) { EventOf(self).character = value; }

MonoString* Event_Get_Custom_PropCommandName(MonoObject* self)
{
    const char* name = EventOf(self).GetCommandString();
    return MonoStringNew(name != nullptr ? name : "");
}
void Event_Set_Custom_PropCommandName(MonoObject* self, MonoString* value)
{
    // Fetched before the string is converted, so an event without a native object raises first.
    // The converted text is a temporary that lives until the end of the next statement.
    InputEvent& event = EventOf(self);
    event.SetCommandString(MonoStringToCpp(value).c_str());
}

int Event_Get_Custom_PropKeyCode(MonoObject* self) { return EventOf(self).keycode; }
// Keeps the low 16 bits: 0x10041 is stored as 0x0041, and -1 reads back as 65535.
void Event_Set_Custom_PropKeyCode(MonoObject* self, int value) { EventOf(self).keycode = (uint16_t)(value & 0xFFFF); }

void Event_CUSTOM_Internal_SetNativeEvent(InputEvent* event)
{
    // This call takes the native pointer itself, so there is no "GetRef" check; null is simply
    // ignored. The event's displayIndex picks the GUI state that receives it, so it must be set
    // beforehand.
    if (event != nullptr)
        GetSpecificGUIState(event->displayIndex).Internal_SetManagedEvent(event);
}

int Event_Get_Custom_PropDisplayIndex(MonoObject* self) { return EventOf(self).displayIndex; }
void Event_Set_Custom_PropDisplayIndex(MonoObject* self, int value) { EventOf(self).displayIndex = value; }

// Overwrites the stored type and leaves the other fields alone; the raw type reads kUsed
// afterwards.
void Event_CUSTOM_Use(MonoObject* self) { EventOf(self).type = InputEvent::kUsed; }

// The popped event is written into a native event that outEvent must already have, so Init has to
// come first; otherwise "GetRef" is raised before the queue is asked.
bool Event_CUSTOM_PopEvent(MonoObject* outEvent) { return GetGUIEventManager().PopEvent(EventOf(outEvent)); }
int Event_CUSTOM_GetEventCount() { return GetGUIEventManager().GetEventCount(); }
}

#define ORVEL_ICALL_GROUP Event
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/IMGUI/EventBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// Ties the table to the functions above: adding or removing a call stops the build until this
// number is changed too.
static_assert(kEvent_IcallCount == 32, "32 internal calls");

void ExportEventBindings() { RegisterInternalCallTable(s_Event_IcallNames, s_Event_IcallFuncs, kEvent_IcallCount); }
