#include "Runtime/Shaders/ScriptingStringToProperty.h"

#include "Runtime/Mono/ICallString.h"

int ScriptingStringToProperty(ICallString& name)
{
    return ScriptingStringToPropertyOf(name);
}
