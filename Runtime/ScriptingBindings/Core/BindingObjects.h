#pragma once

// The two object conversions every group of internal calls makes: the engine
// object behind a call's script receiver (a null or destroyed one raises the
// null-reference exception), and the script wrapper of an engine object.

#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"

template<class T>
T& Self(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<T>(self).GetReference();
}

inline MonoObject* Wrap(Object* object)
{
    return Scripting::ScriptingWrapperFor(object);
}
