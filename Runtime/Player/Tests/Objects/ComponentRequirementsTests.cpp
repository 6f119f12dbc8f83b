// The object model's component requirements cases that create classes of higher areas
// (components of the meshes, rendering and other areas standing for plain ones,
// the managers of the settings), with every class registered.

#include "Runtime/Objects/Tests/ComponentRequirementsTestSupport.h"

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
