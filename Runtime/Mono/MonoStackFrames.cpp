/*
 * Turns a code address into text or into a filled frame by asking the Mono runtime which managed
 * method covers it. Both functions first check that a root domain exists, since the later queries
 * need a running runtime. Strings the runtime allocates are copied into std::string and then given
 * back with mono_orvel_free.
 */
#include "Runtime/Mono/MonoStackFrames.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/image.h>
#include <mono/metadata/mono-debug.h>

#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/Core/Diagnostics/Stacktrace.h"
#include "Runtime/Mono/MonoManager.h"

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

bool TryGetManagedStackFrameDetails(void* address, ManagedStackFrame& frame)
{
    if (GetMonoManagerPtr() == nullptr || mono_get_root_domain() == nullptr)
        return false;
    MonoDomain* domain = mono_domain_get();
    if (domain == nullptr)
        return false;
    MonoJitInfo* info = mono_jit_info_table_find(domain, address);
    if (info == nullptr)
        return false;
    MonoMethod* method = mono_jit_info_get_method(info);
    if (method == nullptr)
        return false;
    // The frame is written only from here on, so a false return leaves it as the caller passed it.
    frame.methodName = mono_method_get_name(method);
    char* fullName = mono_method_full_name(method, true);
    frame.fullMethodName = fullName != nullptr ? fullName : "";
    mono_orvel_free(fullName);
    MonoImage* image = mono_class_get_image(mono_method_get_class(method));
    frame.assemblyImageName = image != nullptr ? mono_image_get_name(image) : "";
    // The debug look-up wants the offset into the method's native code: code starting at 0x1000
    // and an address of 0x1024 give 0x24.
    const uint32_t offset =
        (uint32_t)(static_cast<char*>(address) - static_cast<char*>(mono_jit_info_get_code_start(info)));
    // Without debug information for the method, sourceFile and line keep the caller's values and
    // the result is still true.
    if (MonoDebugSourceLocation* location = mono_debug_lookup_source_location(method, offset, domain))
    {
        frame.sourceFile = location->source_file != nullptr ? location->source_file : "";
        frame.line = (int)location->row;
        mono_debug_free_source_location(location);
    }
    return true;
}
