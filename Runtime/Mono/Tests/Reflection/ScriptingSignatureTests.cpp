/*
 * Opens a fixture assembly holding a class with unreadable signatures, lists that class's methods,
 * and runs its default constructor on a new object. Both tests get the class from BrokenClass(),
 * which gives null when the assembly does not open, so they assert on it before going on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"

// Methods whose signatures the runtime cannot load (a parameter's class lives
// in an assembly that is not there) are reported and skipped.

namespace
{
MonoClass* BrokenClass()
{
    const std::string path = ManagedFixtureManagedFolder() + "/BrokenScripts.dll";
    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), path.c_str());
    return assembly != nullptr ? mono_class_from_name(mono_assembly_get_image(assembly), "BrokenFixtures", "Broken")
                               : nullptr;
}
}

TEST(ScriptingSignatures, MethodsWithUnloadableSignaturesAreLoggedAndSkipped)
{
    MonoClass* broken = BrokenClass();
    ASSERT_NE(nullptr, broken);
    LogCapture log;
    std::vector<ScriptingMethodMono> methods;
    scripting_class_get_methods(broken, methods);
    std::vector<std::string> names;
    for (const ScriptingMethodMono& method : methods)
        names.push_back(scripting_method_get_name(method));
    // The class has more than one constructor: one is reported below as unreadable, while another
    // stays in the list next to Fine.
    EXPECT_EQ((std::vector<std::string>{".ctor", "Fine"}), names);
    EXPECT_EQ(1, log.Count("TypeLoadException: Could not load the signature of method Broken.Use"));
    EXPECT_EQ(1, log.Count("TypeLoadException: Could not load the signature of method Broken..ctor"));
}

TEST(ScriptingSignatures, DefaultConstructorSearchSkipsUnreadableOnes)
{
    MonoClass* broken = BrokenClass();
    ASSERT_NE(nullptr, broken);
    MonoObject* object = scripting_object_new(broken);
    LogCapture log;
    MonoObject* exception = nullptr;
    scripting_object_invoke_default_constructor(object, &exception);
    EXPECT_EQ(nullptr, exception);
    // In a 64-bit process the first field follows an object header of two pointers, hence 16
    // bytes. New objects are zeroed, so the 2 shows that the readable constructor ran.
    EXPECT_EQ(2, *reinterpret_cast<int*>(reinterpret_cast<char*>(object) + 16));
    EXPECT_EQ(1, log.Count("Error looking up signature for method Broken..ctor"));
}
