#include "Runtime/Shaders/ScriptingStringToProperty.h"

#include "Runtime/Mono/Types/ICallString.h"

int ScriptingStringToProperty(ICallString& name)
{
    return ScriptingStringToPropertyOf(name);
}
