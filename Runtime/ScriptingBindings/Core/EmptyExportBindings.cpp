/*
 * Defines do-nothing export functions for the groups marked Empty, and the loop that registers a
 * table of calls.
 */
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"

#include "Runtime/MonoTypes/ScriptingBackend.h"

// The groups that register nothing yet (State Empty in ExportBindingsList.inc).
#define ORVEL_EXPORT_BINDINGS_Own(Group)
#define ORVEL_EXPORT_BINDINGS_Empty(Group) \
    void Export##Group##Bindings() {}
// Pastes State into a macro name: Own expands to nothing, Empty to a function body.
#define ORVEL_EXPORT_BINDINGS(Group, State) ORVEL_EXPORT_BINDINGS_##State(Group)
#include "Runtime/ScriptingBindings/Core/ExportBindingsList.inc"
#undef ORVEL_EXPORT_BINDINGS

void RegisterInternalCallTable(const char* const* names, const void* const* functions, int count)
{
    for (int i = 0; i < count; ++i)
        scripting_add_internal_call(names[i], functions[i]);
}
