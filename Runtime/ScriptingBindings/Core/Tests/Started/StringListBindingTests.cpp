// Managed string arrays as lists of engine strings.

#include <gtest/gtest.h>

#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/ScriptingBindings/Core/StringScriptingToVector.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/MonoTypes/MonoString.h"

namespace
{
class StringListBindingTest : public ScriptComponentTest
{
};
} // namespace

// The list is replaced as a whole, whatever it held: 5 entries shrink to 3, 1 grows to 3, and a
// null array leaves none.
TEST_F(StringListBindingTest, StringArraysBecomeListsOfTheirLengthWithNullsEmpty)
{
    MonoArray* names = mono_array_new(mono_domain_get(), mono_get_string_class(), 3);
    // Slot 1 is never set, so it stays null and must become an empty string.
    mono_array_setref(names, 0, MonoStringNew("Hips/Spine"));
    // The literal is split because a hex escape takes every hex digit that follows, and "e" is
    // one.
    mono_array_setref(names, 2, MonoStringNew("Gr\xc3\xb6\xc3\x9f" "e"));
    // Old text in each entry would show up if a slot were skipped.
    std::vector<OrvelStr> list(5, OrvelStr("old"));
    StringScriptingToVector(names, list);
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(OrvelStr("Hips/Spine"), list[0]);
    EXPECT_EQ(OrvelStr(), list[1]);
    EXPECT_EQ(OrvelStr("Gr\xc3\xb6\xc3\x9f" "e"), list[2]);
    std::vector<OrvelStr> shorter(1, OrvelStr("old"));
    StringScriptingToVector(names, shorter);
    EXPECT_EQ(3u, shorter.size());
    StringScriptingToVector(nullptr, list);
    EXPECT_TRUE(list.empty());
}
