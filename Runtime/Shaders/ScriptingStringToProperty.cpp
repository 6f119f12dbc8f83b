/*
 * Binds the header's string-to-property template to the ICallString type.
 */
#include "Runtime/Shaders/ScriptingStringToProperty.h"

#include "Runtime/MonoTypes/ICallString.h"

int ScriptingStringToProperty(ICallString& name)
{
    return ScriptingStringToPropertyOf(name);
}
