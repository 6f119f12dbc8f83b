/*
 * Looks up functions in shared libraries by name, once with success and then with a missing
 * library and a missing function. Resolve does the loading, so each test checks its result before
 * the loaded state and the error text.
 */
#include <gtest/gtest.h>

#include "Platform/Linux/SystemLibrary.h"

#include <string>

TEST(SystemLibrary, ResolvesTheFunctionsOfALibraryOfTheSystem)
{
    SystemLibrary library("libm.so.6");
    double (*cosine)(double) = nullptr;
    ASSERT_TRUE(library.Resolve("cos", cosine));
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_EQ("", library.GetError());
    EXPECT_DOUBLE_EQ(1.0, cosine(0.0));
}

TEST(SystemLibrary, AMissingLibraryOrFunctionIsAnErrorNamingIt)
{
    struct Case
    {
        const char* soname;
        const char* function;
        const char* error; // the start of the message
    };
    const Case cases[] = {
        {"libnot-on-this-system.so.9", "anything", "libnot-on-this-system.so.9 could not be loaded ("},
        {"libm.so.6", "no_such_function_here", "libm.so.6 has no function no_such_function_here"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.soname);
        SystemLibrary library(c.soname);
        // Not null at the start, so the check below proves that a failed Resolve clears the
        // pointer.
        void (*function)() = reinterpret_cast<void (*)()>(1);
        EXPECT_FALSE(library.Resolve(c.function, function));
        EXPECT_EQ(nullptr, function);
        // This holds for libm.so.6 too: a library whose function is missing does not count as
        // loaded.
        EXPECT_FALSE(library.IsLoaded());
        // Position 0 means that the message begins with the expected text.
        EXPECT_EQ(0u, library.GetError().find(c.error)) << library.GetError();
        // The first error stays: a later look-up does not replace it.
        EXPECT_FALSE(library.Resolve("another_missing_one", function));
        EXPECT_EQ(0u, library.GetError().find(c.error)) << library.GetError();
    }
}
