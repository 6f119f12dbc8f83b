#include <gtest/gtest.h>

#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/ScreenSelectorHook.h"

namespace
{
int gDialogCalls = 0;

bool DialogPlayed()
{
    ++gDialogCalls;
    return true;
}

bool DialogRefused()
{
    ++gDialogCalls;
    return false;
}

TEST(ScreenSelectorHookTest, TheServiceShowsTheShellsDialogOrStartsWithout)
{
    struct Case
    {
        const char* name;
        ScreenSelectorFunction dialog;
        bool expected;
        int calls;
    };
    const Case cases[] = {
        { "no dialog installed: start as in batch mode", nullptr, true, 0 },
        { "the dialog was played", &DialogPlayed, true, 1 },
        { "the dialog's answer is passed on", &DialogRefused, false, 1 },
    };
    const ScreenSelectorFunction saved = SetScreenSelectorFunction(nullptr);
    for (const Case& c : cases)
    {
        // Without this reset the third case would count 2 calls instead of 1.
        gDialogCalls = 0;
        SetScreenSelectorFunction(c.dialog);
        EXPECT_EQ(c.dialog, GetScreenSelectorFunction()) << c.name;
        EXPECT_EQ(c.expected, PlayerServices::Defaults().DisplayScreenSelectorIfNecessary()) << c.name;
        EXPECT_EQ(c.calls, gDialogCalls) << c.name;
    }
    // Relies on the table's last row having left DialogRefused installed.
    EXPECT_EQ(&DialogRefused, SetScreenSelectorFunction(saved)) << "setting hands back the previous dialog";
}
}
