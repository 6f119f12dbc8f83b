#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <vector>

#include "Runtime/Objects/ComponentRequirements.h"

namespace
{
std::vector<int> Members(const ComponentClassSet& set)
{
    return std::vector<int>(set.begin(), set.end());
}

bool Holds(const ComponentClassSet& set, int classID)
{
    return set.count(classID) != 0;
}

class ComponentRequirementsTest : public GameObjectTest
{
};

TEST_F(ComponentRequirementsTest, RequirementsAndConflictsSpreadToDerivedClasses)
{
    struct Case
    {
        const char* what;
        bool conflict;
        int classID;
        int other;
        bool held;
    };
    const Case cases[] = {
        {"MeshRenderer needs Transform through Renderer", false, 23, 4, true},
        {"HingeJoint needs Rigidbody through Joint", false, 59, 54, true},
        {"the abstract Joint keeps its own row", false, 57, 54, true},
        {"Joint2D needs Transform and Rigidbody2D", false, 230, 50, true},
        {"a filter needs the abstract AudioBehaviour", false, 166, 180, true},
        {"a filter needs no AudioListener", false, 168, 81, false},
        {"ConstantForce2D conflicts with Rigidbody", true, 247, 54, true},
        {"ConstantForce2D conflicts with Collider", true, 247, 56, true},
        {"ConstantForce2D conflicts with Joint", true, 247, 57, true},
        {"ConstantForce2D does not conflict with ConstantForce", true, 247, 75, false},
        {"PointEffector2D conflicts with every effector", true, 250, 248, true},
        {"BoxCollider conflicts with Rigidbody2D through Collider", true, 65, 50, true},
    };
    for (const Case& c : cases)
    {
        const ComponentClassSet& set =
            c.conflict ? FindConflictingComponents(c.classID) : FindRequiredComponentsForComponent(c.classID);
        EXPECT_EQ(c.held, Holds(set, c.other)) << c.what;
    }
    EXPECT_EQ((std::vector<int>{4, 50}), Members(FindRequiredComponentsForComponent(230)));
}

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
    const std::vector<int> before = Members(FindConflictingComponents(33));
    AddConflictingClassIMPL(33, -1);
    AddConflictingClassIMPL(-1, 33);
    EXPECT_EQ(before, Members(FindConflictingComponents(33)));
}
}
