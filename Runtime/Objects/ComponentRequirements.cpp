/*
 * Answers which component classes need, exclude, repeat or replace one another, from four tables
 * behind one pointer. The tables are created at start-up or on first use, and the constant rows
 * are entered by the first query that calls InitComponentRequirements. Required and conflicting
 * rules are copied to derived classes on entry, so those lookups need only the class ID.
 * Replacement works the other way round: nothing is copied, and the lookup climbs the base
 * classes.
 */
#include "Runtime/Objects/ComponentRequirements.h"

#include <map>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/BaseObject.h"

namespace
{
typedef std::map<int, ComponentClassSet> ClassSetMap;

struct RequirementTables
{
    ClassSetMap required;
    ClassSetMap conflicting;
    ComponentClassSet multipleInclusion;
    ComponentClassSet replacement;
};

RequirementTables* gTables = nullptr;
// Separate from gTables, because the tables can exist before the constant rows have been entered.
bool gInitialized = false;

// Creates the tables on demand, so a rule can be added even before the registered start-up call
// has run.
RequirementTables& Tables()
{
    if (gTables == nullptr)
        ComponentRequirements::StaticInitialize();
    return *gTables;
}

RegisterRuntimeInitializeAndCleanup gRegistration(&ComponentRequirements::StaticInitialize,
                                                  &ComponentRequirements::StaticDestroy);

/// Enters other into the set of classID and of every class registered as derived from it.
void Spread(ClassSetMap& map, int classID, int other)
{
    // Derived classes are looked up at this moment, so a class registered later does not receive
    // the rule. Row {25, 4} puts 4 into the set of 25 and of each class found as derived from 25.
    dynamic_array<ClassIDType> derived(kMemTempAlloc);
    Object::FindAllDerivedClasses(classID, derived, false);
    for (ClassIDType each : derived)
        map[each].insert(other);
    // Enters the class itself; the set ignores a value it already holds, so a repeat does no harm.
    map[classID].insert(other);
}

const int kTransform = 4;

// One rule, read from left to right: classID needs, or conflicts with, other. The reverse is not
// implied, which is why 33 against 212 and 212 against 33 are two rows.
struct Row
{
    int classID;
    int other;
};

// Renderer 25, MeshFilter 33, ParticleAnimator 12, EllipsoidParticleEmitter 15,
// WorldParticleCollider 76, ParticleSystem 198, ParticleSystemRenderer 199,
// Camera 20, Light 108, SpriteRenderer 212, Rigidbody 54, Rigidbody2D 50,
// Collider2D 53, Joint2D 230, ConstantForce2D 247, GUIElement 133, AudioSource 82,
// AudioListener 81, AudioReverbZone 167, the audio filters 169 168 170 164 165 166
// (AudioBehaviour 180), TextMesh 102 (MeshRenderer 23), Collider 56, Joint 57,
// ConstantForce 75 (Rigidbody 54), FlareLayer 124 and GUILayer 92 (Camera 20),
// Halo 122, Canvas 223 (RectTransform 224), Cloth 183 (SkinnedMeshRenderer 137).
const Row kRequiredRows[] = {
    {25, kTransform}, {33, kTransform}, {12, kTransform}, {15, kTransform}, {76, kTransform},
    {198, kTransform}, {199, kTransform}, {20, kTransform}, {108, kTransform}, {212, kTransform},
    {54, kTransform}, {50, kTransform}, {53, kTransform}, {230, kTransform}, {230, 50},
    {247, 50}, {133, kTransform}, {82, kTransform}, {81, kTransform}, {167, kTransform},
    {169, 180}, {168, 180}, {170, 180}, {164, 180}, {165, 180}, {166, 180},
    {102, kTransform}, {102, 23}, {56, kTransform}, {57, 54}, {75, 54}, {124, 20}, {92, 20},
    {122, kTransform}, {223, 224}, {183, kTransform}, {183, 137},
};

// MeshFilter 33, TextMesh 102, MeshRenderer 23, SpriteRenderer 212; the 3D
// physics classes 54 56 57 75 against the 2D ones 50 53 230;
// PhysicsUpdateBehaviour2D 246 and Effector2D 248.
const Row kConflictRows[] = {
    {33, 102}, {33, 212}, {102, 33}, {23, 212}, {212, 33}, {212, 23},
    {54, 50}, {54, 53}, {54, 230}, {56, 50}, {56, 53}, {56, 230},
    {57, 50}, {57, 53}, {57, 230}, {75, 50}, {75, 53}, {75, 230},
    {50, 54}, {50, 56}, {50, 57}, {50, 75}, {53, 54}, {53, 56}, {53, 57}, {53, 75},
    {230, 54}, {230, 56}, {230, 57}, {230, 75},
    {246, 54}, {246, 56}, {246, 57},
    {248, 54}, {248, 56}, {248, 248},
};

// The 2D joints, ConstantForce2D, the 3D joints, AudioSource, OffMeshLink,
// Skybox, DizoDadurized, NetworkView, the 3D colliders but WheelCollider, and
// the 2D colliders.
const int kMultipleInclusion[] = {
    231, 232, 255, 256, 233, 254, 257, 234, 235, 247, 59, 138, 144, 153, 145,
    82, 191, 45, 114, 148, 65, 135, 136, 64, 58, 61, 68, 60,
};
}

void ComponentRequirements::StaticInitialize(void*)
{
    // Existing tables are kept, since Tables() may have created them earlier and they may already
    // hold rules.
    if (gTables == nullptr)
        gTables = ORVEL_NEW(RequirementTables, kMemResource)();
}

void ComponentRequirements::StaticDestroy(void*)
{
    ORVEL_DELETE(gTables, kMemResource);
    gTables = nullptr;
    // If the flag stayed set, a query after clean-up would get new, empty tables and never fill
    // them.
    gInitialized = false;
}

void InitComponentRequirements()
{
    if (gInitialized)
        return;
    // Set before the fill, so that a nested call would return at once instead of clearing the
    // tables halfway through.
    gInitialized = true;

    RequirementTables& tables = Tables();
    // Required, conflicting and multiple-inclusion rules added before this first fill are dropped
    // here, so extra ones have to be added after it. The replacement table is not cleared and
    // keeps its entries.
    tables.required.clear();
    tables.conflicting.clear();
    tables.multipleInclusion.clear();

    for (const Row& row : kRequiredRows)
        AddRequiredClassIMPL(row.classID, row.other);
    for (const Row& row : kConflictRows)
        AddConflictingClassIMPL(row.classID, row.other);
    for (int classID : kMultipleInclusion)
        AddAllowsMultipleInclusionIMPL(classID);
}

const ComponentClassSet& FindRequiredComponentsForComponent(int classID)
{
    InitComponentRequirements();
    // The lookup creates an empty set for an unknown class, so there is a reference to return in
    // every case. Adding other classes to the map does not move it; clearing or destroying the
    // tables ends its life.
    return Tables().required[classID];
}

const ComponentClassSet& FindConflictingComponents(int classID)
{
    InitComponentRequirements();
    return Tables().conflicting[classID];
}

void FindAllRequiredComponentsRecursive(int classID, ComponentClassSet& result)
{
    // A class already in result ends the branch, so circular requirements terminate. It also means
    // that a class the caller put there beforehand is not expanded. Starting at 57 with an empty
    // result, rows {57, 54} and {54, 4} insert 57, then 54, then 4.
    if (!result.insert(classID).second)
        return;
    // A copy: the recursion may create entries and so move nothing, but keep it plain.
    const ComponentClassSet required = FindRequiredComponentsForComponent(classID);
    for (int each : required)
        FindAllRequiredComponentsRecursive(each, result);
}

bool DoesComponentAllowMultipleInclusion(int classID)
{
    InitComponentRequirements();
    return Tables().multipleInclusion.count(classID) != 0;
}

int GetAllowComponentReplacementClass(int classID)
{
    const ComponentClassSet& replacement = Tables().replacement;
    // A superclass ID of 0 ends the climb, so 0 itself is not looked up.
    for (int each = classID; each != 0; each = Object::GetSuperClassID(each))
    {
        if (replacement.count(each) != 0)
            return each;
    }
    return -1;
}

void AddRequiredClassIMPL(int classID, int requiredClassID)
{
    Spread(Tables().required, classID, requiredClassID);
}

void AddConflictingClassIMPL(int classID, int conflictingClassID)
{
    if (classID == -1 || conflictingClassID == -1)
        return;
    // Only classID is spread to its derived classes. Those derived from conflictingClassID are not
    // entered, and neither is the reverse rule.
    Spread(Tables().conflicting, classID, conflictingClassID);
}

void AddAllowsMultipleInclusionIMPL(int classID)
{
    // Not spread to derived classes: each class that may repeat needs an entry of its own.
    Tables().multipleInclusion.insert(classID);
}

void AddAllowComponentReplacementIMPL(int classID)
{
    Tables().replacement.insert(classID);
}
