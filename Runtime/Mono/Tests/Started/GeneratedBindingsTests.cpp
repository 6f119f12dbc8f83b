#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>

#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

namespace
{
// The method implementation flag of an internal call.
constexpr uint32_t kInternalCallImplFlag = 0x1000;
// The token kind of a type definition row.
constexpr uint32_t kTypeDefToken = 0x02000000;

// "Namespace.Class::method" of every internal call the engine assembly
// declares that no native function is registered for.
std::vector<std::string> UnregisteredInternalCalls(MonoImage* image, const char* onlyClass)
{
    std::vector<std::string> missing;
    const int typeCount = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    for (int row = 1; row <= typeCount; ++row)
    {
        MonoClass* klass = mono_class_get(image, kTypeDefToken | row);
        if (klass == nullptr || (onlyClass != nullptr && std::string(mono_class_get_name(klass)) != onlyClass))
            continue;
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            uint32_t implFlags = 0;
            mono_method_get_flags(method, &implFlags);
            if ((implFlags & kInternalCallImplFlag) == 0)
                continue;
            if (mono_lookup_internal_call(method) == nullptr)
                missing.push_back(std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass) +
                                  "::" + mono_method_get_name(method));
        }
    }
    return missing;
}
}

// The generated declarations and the native registration come from one table:
// every extern of a generated class has its native function, and the generated
// class declares every call of the table.
TEST(GeneratedBindings, EveryGeneratedExternIsRegistered)
{
    MonoClass* time = TestClass("OrvelEngine", "Time");
    ASSERT_NE(nullptr, time);
    EXPECT_EQ(std::vector<std::string>(), UnregisteredInternalCalls(mono_class_get_image(time), "Time"));

    int internalCalls = 0;
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(time, &iterator))
    {
        uint32_t implFlags = 0;
        mono_method_get_flags(method, &implFlags);
        internalCalls += (implFlags & kInternalCallImplFlag) != 0;
    }
    int tableCalls = 0;
#define ORVEL_TIME_GET(type, name, getter) ++tableCalls;
#define ORVEL_TIME_GET_SET(type, name, getter, setter) tableCalls += 2;
#include "Runtime/Mono/ScriptingBindings/TimeBindings.inc"
#undef ORVEL_TIME_GET_SET
#undef ORVEL_TIME_GET
    EXPECT_EQ(18, tableCalls);
    EXPECT_EQ(tableCalls, internalCalls);
}

TEST(GeneratedBindings, EveryEngineExternIsRegistered)
{
    MonoClass* object = TestClass("OrvelEngine", "Object");
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(std::vector<std::string>(), UnregisteredInternalCalls(mono_class_get_image(object), nullptr));
}
