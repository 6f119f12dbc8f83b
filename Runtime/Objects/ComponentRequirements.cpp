#include "Runtime/Objects/ComponentRequirements.h"

#include <vector>

#include "Runtime/Objects/BaseObject.h"

namespace
{
/// One declaration: classID may not be beside conflicting.
struct ConflictRow
{
    int classID;
    int conflicting;
};

// MeshFilter 33, TextMesh 102, MeshRenderer 23, SpriteRenderer 212, Rigidbody 54,
// Collider 56, Joint 57, ConstantForce 75, Rigidbody2D 50, Collider2D 53,
// Joint2D 230, PhysicsUpdateBehaviour2D 246, Effector2D 248.
const ConflictRow kConflictRows[] = {
    {33, 102}, {33, 212}, {102, 33}, {23, 212}, {212, 33}, {212, 23},
    {54, 50}, {54, 53}, {54, 230}, {56, 50}, {56, 53}, {56, 230},
    {57, 50}, {57, 53}, {57, 230}, {75, 50}, {75, 53}, {75, 230},
    {50, 54}, {50, 56}, {50, 57}, {50, 75}, {53, 54}, {53, 56}, {53, 57}, {53, 75},
    {230, 54}, {230, 56}, {230, 57}, {230, 75},
    {246, 54}, {246, 56}, {246, 57},
    {248, 54}, {248, 56}, {248, 248},
};

struct ConflictTable
{
    std::vector<dynamic_array<int> > conflicts;
    dynamic_array<int> empty;

    ConflictTable() : conflicts(Object::kMaxClassIDCount, dynamic_array<int>(kMemDynamicArray))
    {
        // A declaration holds for the class and every class derived from it.
        dynamic_array<ClassIDType> derived(kMemTempAlloc);
        for (const ConflictRow& row : kConflictRows)
        {
            derived.clear();
            Object::FindAllDerivedClasses(row.classID, derived, false);
            for (ClassIDType classID : derived)
            {
                dynamic_array<int>& list = conflicts[classID];
                bool present = false;
                for (int existing : list)
                    present = present || existing == row.conflicting;
                if (!present)
                    list.push_back(row.conflicting);
            }
        }
    }
};
}

const dynamic_array<int>& FindConflictingComponents(int classID)
{
    static ConflictTable table;
    if (classID < 0 || classID >= Object::kMaxClassIDCount)
        return table.empty;
    return table.conflicts[classID];
}
