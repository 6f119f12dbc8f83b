/*
 * Registers the text bindings while an observer records each name, then checks the count, the
 * order of the four groups and that no name repeats.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

namespace
{
// Global because the observer is a plain function pointer with no context argument.
std::vector<std::string> gTextCalls;
void RecordTextCall(const char* name, const void*)
{
    gTextCalls.emplace_back(name);
}
}

// The text module registers its calls in one table: GUI text, text mesh, font, text generator.
TEST(TextBindingRegistration, TheModulesCallsInTableOrderEachOnce)
{
    gTextCalls.clear();
    SetInternalCallObserver(&RecordTextCall);
    ExportTextRenderingBindings();
    // Removed before the first ASSERT, which would leave the test early with the observer still
    // installed.
    SetInternalCallObserver(nullptr);
    ASSERT_EQ(78u, gTextCalls.size());
    EXPECT_EQ("OrvelEngine.GUIText::get_text", gTextCalls[0]);
    EXPECT_EQ("OrvelEngine.TextMesh::get_text", gTextCalls[24]);
    EXPECT_EQ("OrvelEngine.Font::GetOSInstalledFontNames", gTextCalls[48]);
    EXPECT_EQ("OrvelEngine.TextGenerator::Init", gTextCalls[64]);
    EXPECT_EQ("OrvelEngine.TextGenerator::get_fontSizeUsedForBestFit", gTextCalls[77]);
    const char* const groups[] = {"OrvelEngine.GUIText::", "OrvelEngine.TextMesh::", "OrvelEngine.Font::",
                                  "OrvelEngine.TextGenerator::"};
    // Half-open bounds: group 1 covers 24 to 47, and 78 closes the last group.
    const size_t firsts[] = {0, 24, 48, 64, 78};
    // rfind with position 0 returns 0 only when the name starts with the prefix.
    for (int group = 0; group < 4; ++group)
        for (size_t i = firsts[group]; i < firsts[group + 1]; ++i)
            EXPECT_EQ(0u, gTextCalls[i].rfind(groups[group], 0)) << gTextCalls[i];
    EXPECT_EQ(gTextCalls.size(), std::set<std::string>(gTextCalls.begin(), gTextCalls.end()).size());
}
