/*
 * Copies a managed string array into native strings one element at a time, through a temporary
 * UTF-8 string.
 */
#include "Runtime/ScriptingBindings/Core/StringScriptingToVector.h"

#include <string>

#include <mono/metadata/object.h>

#include "Runtime/MonoTypes/MonoString.h"

void StringScriptingToVector(MonoArray* array, std::vector<OrvelStr>& list)
{
    const size_t count = array != nullptr ? (size_t)mono_array_length(array) : 0;
    // Sized first because the loop assigns by index, replacing old entries.
    list.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        MonoString* element = mono_array_get(array, MonoString*, i);
        const std::string text = element != nullptr ? MonoStringToCpp(element) : std::string();
        list[i] = OrvelStr(text.c_str(), text.size());
    }
}
