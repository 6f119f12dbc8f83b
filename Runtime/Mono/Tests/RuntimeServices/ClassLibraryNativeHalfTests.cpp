#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/ClassLibraryNativeHalf.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

namespace
{
bool SameFile(const char* a, const char* b)
{
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// How many loaded objects are the file at path.
int LoadedCopies(const std::string& path)
{
    struct Search
    {
        const char* path;
        int count;
    } search = {path.c_str(), 0};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            Search* s = static_cast<Search*>(data);
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0' && SameFile(info->dlpi_name, s->path))
                ++s->count;
            return 0;
        },
        &search);
    return search.count;
}

bool Loaded(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}
}

// The started runtime opened the class library's native half on a thread of
// its own; the runtime's own opening of it, for a managed number format, finds
// that one and loads no second copy.
TEST(ClassLibraryNativeHalf, OpenedAheadAndTheRuntimeUsesTheSameObject)
{
    const std::string path = ClassLibraryNativeHalfPath(ManagedFixtureManagedFolder());
    ASSERT_EQ(ManagedFixtureManagedFolder() + "/../lib/libmono-native.so", path);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Loaded(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(Loaded(path));

    MonoClass* doubleClass = mono_get_double_class();
    MonoMethod* toString = mono_class_get_method_from_name(doubleClass, "ToString", 1);
    ASSERT_NE(nullptr, toString);
    double value = 2.5;
    MonoObject* boxed = mono_value_box(mono_domain_get(), doubleClass, &value);
    void* arguments[] = {MonoStringNew("F6")};
    MonoObject* exception = nullptr;
    MonoObject* text = mono_runtime_invoke(toString, mono_object_unbox(boxed), arguments, &exception);
    ASSERT_EQ(nullptr, exception);
    EXPECT_EQ("2.500000", MonoStringToCpp(reinterpret_cast<MonoString*>(text)));
    EXPECT_EQ(1, LoadedCopies(path));
}

// A folder without the file: nothing is opened, nothing is said.
TEST(ClassLibraryNativeHalf, AFolderWithoutItOpensNothing)
{
    testing::internal::CaptureStdout();
    OpenClassLibraryNativeHalfAhead("/nonexistent/Data/Managed");
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(Loaded("/nonexistent/Data/lib/libmono-native.so"));
}
