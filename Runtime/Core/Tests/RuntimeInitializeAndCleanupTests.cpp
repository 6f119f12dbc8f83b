#include <gtest/gtest.h>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Tests/TestHelpers.h"

// The registry is used once per process, so each case runs in a child process.

namespace
{
std::vector<std::string>* gOrder = nullptr;

void Note(void* argument)
{
    gOrder->push_back(static_cast<const char*>(argument));
}

void CleanNote(void* argument)
{
    gOrder->push_back(std::string("~") + static_cast<const char*>(argument));
}

void RegistersLate(void* argument)
{
    Note(argument);
    RegisterRuntimeInitializeAndCleanup::Register(Note, nullptr, -5, (void*)"late");
}

// Only the entries of this test, out of whatever the process registered already.
std::vector<std::string> Mine()
{
    std::vector<std::string> mine;
    for (const std::string& entry : *gOrder)
        mine.push_back(entry);
    return mine;
}
}

TEST(RuntimeInitializeAndCleanup, RunsByOrderAndCleansUpInReverse)
{
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        std::vector<std::string> order;
        gOrder = &order;
        RegisterRuntimeInitializeAndCleanup one(Note, CleanNote, 1, (void*)"1");
        RegisterRuntimeInitializeAndCleanup minusOne(Note, CleanNote, -1, (void*)"-1");
        RegisterRuntimeInitializeAndCleanup zero(Note, CleanNote, 0, (void*)"0");
        RegisterRuntimeInitializeAndCleanup::Register(nullptr, CleanNote, 0, (void*)"cleanup only");
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        checks.Expect(Mine() == std::vector<std::string>({ "-1", "0", "1" }), "initialised as -1, 0, 1");
        order.clear();
        RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
        std::vector<std::string> cleaned;
        for (const std::string& entry : order)
            if (entry != "~cleanup only")
                cleaned.push_back(entry);
        checks.Expect(cleaned == std::vector<std::string>({ "~1", "~0", "~-1" }), "cleaned up as 1, 0, -1");
        checks.Expect(std::count(order.begin(), order.end(), "~cleanup only") == 1, "entry without initialiser cleaned up");
        checks.Exit();
    });
}

// Start-up is the same on every run and with every standard library: entries
// of equal order keep their registration order (and clean up in reverse).
TEST(RuntimeInitializeAndCleanup, EqualOrdersRunInRegistrationOrder)
{
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        std::vector<std::string> order;
        gOrder = &order;
        static std::vector<std::string> names;
        for (int i = 0; i < 120; ++i)
            names.push_back(std::to_string(i));
        // Orders 2, 1, 0, 2, 1, 0, ...: enough entries for the sort to shuffle equal ones.
        for (int i = 0; i < 120; ++i)
            RegisterRuntimeInitializeAndCleanup::Register(Note, CleanNote, 2 - i % 3, (void*)names[i].c_str());
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        std::vector<std::string> expected;
        for (int group = 2; group >= 0; --group)
            for (int i = group; i < 120; i += 3)
                expected.push_back(names[i]);
        checks.Expect(Mine() == expected, "equal orders initialised in registration order");
        order.clear();
        RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
        std::vector<std::string> cleaned;
        for (const std::string& entry : order)
            if (entry[0] == '~')
                cleaned.push_back(entry.substr(1));
        checks.Expect(std::vector<std::string>(expected.rbegin(), expected.rend()) == cleaned, "cleaned up in reverse");
        checks.Exit();
    });
}

TEST(RuntimeInitializeAndCleanup, LateRegistrationsRunInTheSameWalkAndOnlyOnce)
{
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        std::vector<std::string> order;
        gOrder = &order;
        RegisterRuntimeInitializeAndCleanup::Register(RegistersLate, nullptr, 0, (void*)"first");
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        checks.Expect(order == std::vector<std::string>({ "first", "late" }), "late entry runs in the same walk");
        order.clear();
        RegisterRuntimeInitializeAndCleanup::Register(Note, nullptr, 3, (void*)"second");
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        checks.Expect(order == std::vector<std::string>({ "second" }), "second run only runs new entries");
        checks.Exit();
    });
}

TEST(RuntimeInitializeAndCleanup, The351stRegistrationEndsTheProcess)
{
    EXPECT_EXIT(
        {
            for (int i = 0; i < 351; ++i)
                RegisterRuntimeInitializeAndCleanup::Register(nullptr, nullptr, 0, nullptr);
        },
        ::testing::ExitedWithCode(255), "Too many runtime initialize and cleanup registrations");
}
