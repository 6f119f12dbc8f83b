/*
 * Checks that registering a placeholder class hands its ID to whichever registrar is installed and
 * does nothing when there is none; a file-level vector collects the IDs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/ClassRegistration.h"

namespace
{
std::vector<ClassIDType> gRegistered;
void RecordPlaceholder(ClassIDType classID) { gRegistered.push_back(classID); }

/// Puts back whatever registrar the test program installed.
struct RegistrarScope
{
    // Setting a registrar returns the one it replaces, so this single call both installs the new
    // one and saves the old for the destructor.
    explicit RegistrarScope(PlaceholderClassRegistrar* registrar) : previous(SetPlaceholderClassRegistrar(registrar)) {}
    ~RegistrarScope() { SetPlaceholderClassRegistrar(previous); }
    PlaceholderClassRegistrar* previous;
};
}

TEST(PlaceholderClassRegistrar, WithoutARegistrarAPlaceholderIsLeftUnregistered)
{
    RegistrarScope scope(nullptr);
    gRegistered.clear();
    RegisterPlaceholderClass(92);
    EXPECT_TRUE(gRegistered.empty());
    // The returned value shows that null was still installed.
    EXPECT_EQ(nullptr, SetPlaceholderClassRegistrar(nullptr));
}

TEST(PlaceholderClassRegistrar, TheInstalledRegistrarGetsEachIDInCallOrder)
{
    RegistrarScope scope(&RecordPlaceholder);
    gRegistered.clear();
    RegisterPlaceholderClass(92);
    RegisterPlaceholderClass(121);
    EXPECT_EQ((std::vector<ClassIDType>{92, 121}), gRegistered);
    EXPECT_EQ(&RecordPlaceholder, SetPlaceholderClassRegistrar(&RecordPlaceholder));
}
