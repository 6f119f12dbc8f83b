#include "Runtime/Mono/MonoStackFrames.h"

#include <mono/metadata/appdomain.h>

#include "Platform/Mono/MonoExtensions.h"

bool DescribeManagedAddress(void* address, std::string& description)
{
    if (mono_get_root_domain() == nullptr)
        return false;
    char* text = mono_pmip(address);
    if (text == nullptr)
        return false;
    description = text;
    mono_orvel_free(text);
    return true;
}

bool TryGetManagedStackFrameDetails(void* /*address*/, ManagedStackFrame& /*frame*/)
{
    return false;
}
