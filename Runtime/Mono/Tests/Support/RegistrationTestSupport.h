#pragma once

// What an Export<Group>Bindings function registers, as the tests of the
// binding groups check it against the test engine assembly.

#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>

#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

namespace registrationtests
{
inline std::vector<std::string>& Recorded()
{
    static std::vector<std::string> names;
    return names;
}

inline void Record(const char* name, const void*)
{
    Recorded().push_back(name);
}

/// The managed names the function registers, in order.
inline std::vector<std::string> RecordRegistration(void (*registration)())
{
    Recorded().clear();
    SetInternalCallObserver(&Record);
    registration();
    SetInternalCallObserver(nullptr);
    return Recorded();
}

/// Whether "<namespace>.<Class>::<method>" names an internal call of the
/// test engine assembly (the name binds every overload; one of them is it).
inline bool IsDeclaredInternalCall(const std::string& name)
{
    const size_t colons = name.find("::");
    const size_t dot = colons == std::string::npos ? std::string::npos : name.rfind('.', colons);
    if (dot == std::string::npos)
        return false;
    MonoClass* klass = TestClass(name.substr(0, dot).c_str(), name.substr(dot + 1, colons - dot - 1).c_str());
    if (klass == nullptr)
        return false;
    const std::string method = name.substr(colons + 2);
    void* iterator = nullptr;
    while (MonoMethod* candidate = mono_class_get_methods(klass, &iterator))
    {
        uint32_t implementation = 0;
        mono_method_get_flags(candidate, &implementation);
        if (method == mono_method_get_name(candidate) && (implementation & 0x1000u) != 0)
            return true;
    }
    return false;
}
}
