/*
 * Checks the component rules that are looked up by numeric class ID: whether a class may be added
 * more than once, which classes it brings along, and which ones it conflicts with. The
 * declarations stay in tables that later lookups read, so the conflict case compares the entries
 * before and after its calls.
 */
#include "Runtime/Objects/Tests/ComponentRequirementsTestSupport.h"

TEST_F(ComponentRequirementsTest, MultipleInclusionIsExact)
{
    const int allowed[] = {82, 65, 135, 136, 64, 114, 59, 247};
    for (int classID : allowed)
        EXPECT_TRUE(DoesComponentAllowMultipleInclusion(classID)) << classID;
    // WheelCollider derives from Collider but is not listed; neither are Camera and Transform.
    const int refused[] = {146, 56, 20, 4, 57};
    for (int classID : refused)
        EXPECT_FALSE(DoesComponentAllowMultipleInclusion(classID)) << classID;
}

TEST_F(ComponentRequirementsTest, ClosureUnknownClassesAndReplacement)
{
    ComponentClassSet closure;
    FindAllRequiredComponentsRecursive(102, closure);
    // The closure holds the class asked about, 102, as well as the classes it needs, 4 and 23.
    EXPECT_EQ((std::vector<int>{4, 23, 102}), Members(closure));

    // A class without declarations (and one never registered) gets an empty entry.
    EXPECT_TRUE(FindRequiredComponentsForComponent(2).empty());
    EXPECT_TRUE(FindConflictingComponents(2).empty());
    EXPECT_TRUE(FindRequiredComponentsForComponent(326).empty());

    const int classes[] = {4, 20, 23, 114, 224, 326};
    for (int classID : classes)
        EXPECT_EQ(-1, GetAllowComponentReplacementClass(classID)) << classID;
}

TEST_F(ComponentRequirementsTest, ConflictDeclarationsWithMinusOneAreIgnored)
{
    // Members copies the IDs out, so the declarations below cannot change the list compared
    // against.
    const std::vector<int> before = Members(FindConflictingComponents(33));
    AddConflictingClassIMPL(33, -1);
    AddConflictingClassIMPL(-1, 33);
    EXPECT_EQ(before, Members(FindConflictingComponents(33)));
}
