#pragma once

// Managed classes whose instances wrap a native value that a module above the
// scripting runtime owns (the GUI's RectOffset and GUIStyle): that module
// knows the value's stored form, so it answers which command transfers a
// field of such a class. Without it installed, such fields get no command.

#include "Runtime/Mono/Serialization/SerializationCommands.h"

struct NativeValueClassHooks
{
    /// The command of a field of klass (of a collection of them when isArray)
    /// for the transfer kind; null when klass is none of the module's. Sets
    /// *canReferenceObjects when the values hold object references.
    SerializationCommandFunction (*commandFor)(MonoClass* klass, const CoreScriptingClasses& core,
                                               TransferRequestKind kind, bool isArray, bool* canReferenceObjects);
};

/// Filled by the module that owns the values while it is initialised; null otherwise.
extern NativeValueClassHooks gNativeValueClassHooks;
