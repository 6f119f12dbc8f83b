/*
 * Checks from managed code that a raw upload handler refuses an empty payload, but accepts a
 * missing one.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

// Raw upload handlers as scripts make and read them.

namespace
{
TEST(UploadHandlerBindings, RawHandlersCopyTheirPayloadAndRaiseOnceDestroyed)
{
    struct Case
    {
        int length;
        const char* seen;
    };
    // The case of -1 raises nothing on creation, which is how InternalCreateRaw treats a null
    // array as opposed to an empty one.
    const Case cases[] = {
        { 0, "Cannot create a data handler without payload data" },
        { 3, "application/x-test 3:3 0 / UploadHandler has already been destroyed" },
        { -1, "application/x-test 0 1 / UploadHandler has already been destroyed" },
    };
    for (const Case& c : cases)
    {
        int length = c.length;
        EXPECT_EQ(c.seen, InvokeStaticString("Uploads", "Calls", "Raw", {&length})) << c.length;
    }
}
}
