// Fuzz entry of the stored 3D joints (classes 59, 138, 144, 145, 153). The
// first byte picks the class (its value mod 5) and the form (its value / 5
// mod 4): streamed native, streamed byte-swapped, through the type tree the
// class generates, or through a version-1 tree of the old limit records (the
// character and configurable joints; the others read the current tree). What
// was read is made consistent, written, read into a second joint and written
// once more: the two written forms must match. Properties: no crash, no read
// outside the bytes, a stable result, the clamps hold, and waking a joint
// without a game object makes no layer joint.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/ConfigurableJoint.h"
#include "Runtime/Physics/FixedJoint.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/SpringJoint.h"
#include "Runtime/Serialize/Tests/Fuzz/StoredFormFuzzSupport.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"

namespace
{
using namespace FuzzEntrySupport;

// The position in this array is the class number stored in a seed's first byte. The makers below,
// the seed names and the literal indices 2 and 4 in the seed writer follow the same order, so
// reordering one alone breaks the others.
const int kJointFuzzClasses[] = {ClassTraits_HingeJoint::kClassID, ClassTraits_FixedJoint::kClassID,
                                 ClassTraits_CharacterJoint::kClassID, ClassTraits_SpringJoint::kClassID,
                                 ClassTraits_ConfigurableJoint::kClassID};
const int kJointFuzzFormCount = 4;
// Comes right after the stored forms 0 to 2, so a form that is not this one can be cast to
// StoredForm.
const int kJointFuzzOldForm = 3;

// A template gives each class a plain function without arguments, the shape in which
// CheckStableWrittenForm takes its maker.
template<int kIndex>
Orvel::Joint* NewFuzzJoint()
{
    return static_cast<Orvel::Joint*>(Object::Produce(kJointFuzzClasses[kIndex], 0, kMemBaseObject, kCreateObjectDefault));
}

Orvel::Joint* (*const kJointFuzzMakers[])() = {&NewFuzzJoint<0>, &NewFuzzJoint<1>, &NewFuzzJoint<2>, &NewFuzzJoint<3>, &NewFuzzJoint<4>};

// Built from a throwaway joint on first use and kept for the whole process, so later inputs of
// that class skip the generation. The index must be 0 to 4.
const TypeTree& JointGeneratedTree(int index)
{
    static TypeTree* trees[5] = {};
    if (trees[index] == nullptr)
    {
        trees[index] = new TypeTree();
        Orvel::Joint* joint = kJointFuzzMakers[index]();
        GenerateTypeTree(*joint, trees[index]);
        DestroySingleObject(joint);
    }
    return *trees[index];
}

// Appends one old limit under the root: a compound node of four floats, so 16 bytes of stored
// data.
void AddOldLimitRecord(TypeTree& tree, const char* name)
{
    TypeTreeIterator node = AddTypeTreeNode(tree, tree.Root(), "SoftJointLimit_Orvel4", name, -1, 0);
    for (const char* field : {"limit", "bounciness", "spring", "damper"})
        AddTypeTreeNode(tree, node, "float", field, 4, 0);
}

/// Version-1 trees: the old limit records between the fields they sat among.
const TypeTree& JointOldTree(int classID)
{
    static TypeTree* character = nullptr;
    static TypeTree* configurable = nullptr;
    // A reference to the chosen cache, so the assignment below fills the right one. Any class
    // other than the character joint gets the configurable tree; callers must ask for these two
    // only.
    TypeTree*& tree = classID == ClassTraits_CharacterJoint::kClassID ? character : configurable;
    if (tree == nullptr)
    {
        tree = new TypeTree();
        if (classID == ClassTraits_CharacterJoint::kClassID)
        {
            SetTypeTreeRoot(*tree, "CharacterJoint", "Base", 1);
            for (const char* name : {"m_LowTwistLimit", "m_HighTwistLimit", "m_Swing1Limit", "m_Swing2Limit"})
                AddOldLimitRecord(*tree, name);
            // Follows four records of 16 bytes, so it is read from byte 64; a record read at the
            // wrong length would shift it.
            AddTypeTreeNode(*tree, tree->Root(), "float", "m_BreakForce", 4, 0);
        }
        else
        {
            SetTypeTreeRoot(*tree, "ConfigurableJoint", "Base", 1);
            AddTypeTreeNode(*tree, tree->Root(), "int", "m_XMotion", 4, 0);
            for (const char* name : {"m_LinearLimit", "m_LowAngularXLimit", "m_HighAngularXLimit", "m_AngularYLimit", "m_AngularZLimit"})
                AddOldLimitRecord(*tree, name);
            // One int and five records put this at byte 4 + 5 * 16 = 84.
            AddTypeTreeNode(*tree, tree->Root(), "float", "m_BreakForce", 4, 0);
        }
        FinishTypeTree(*tree);
    }
    return *tree;
}

bool Initialize()
{
    static bool done = false;
    if (!done)
    {
        FuzzEntrySupport::InitializeFuzzEntry();
        EnsureObjectModel();
        done = true;
    }
    return true;
}

void JointFuzzFail(const char* what)
{
    fprintf(stderr, "stored joint: %s\n", what);
    abort();
}

// Within [low, high], or NaN (the clamps keep it).
bool InOrNaN(float v, float low, float high)
{
    // NaN fails both comparisons, so it has to be let through by its own test.
    return std::isnan(v) || (v >= low && v <= high);
}

// Checks a sample of the clamped fields, by the joint's real class. A fixed joint matches no
// branch and passes.
void CheckJointClamps(Orvel::Joint& joint)
{
    if (Orvel::CharacterJoint* c = dynamic_cast<Orvel::CharacterJoint*>(&joint))
    {
        // Zero is allowed beside the range: 0, 3 and 177 pass, 2 aborts.
        for (const SoftJointLimit* s : {&c->m_Swing1Limit, &c->m_Swing2Limit})
            if (s->limit != 0.0f && !InOrNaN(s->limit, 3.0f, 177.0f))
                JointFuzzFail("a character swing limit outside 0 and [3, 177]");
        if (!InOrNaN(c->m_HighTwistLimit.limit, -177.0f, 177.0f) || !InOrNaN(c->m_ProjectionAngle, 0.0f, 180.0f))
            JointFuzzFail("a character limit outside its range");
    }
    else if (Orvel::ConfigurableJoint* c = dynamic_cast<Orvel::ConfigurableJoint*>(&joint))
    {
        // Stricter than the ranges above: here NaN is a failure too.
        const Quaternionf& q = c->m_TargetRotation;
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
            JointFuzzFail("a configurable target rotation that is not finite");
        // One component of each vector stands for the rest.
        for (float v : {c->m_TargetPosition.x, c->m_TargetVelocity.y, c->m_TargetAngularVelocity.z})
            if (!std::isfinite(v))
                JointFuzzFail("a configurable target that is not finite");
    }
    else if (Orvel::SpringJoint* s = dynamic_cast<Orvel::SpringJoint*>(&joint))
    {
        // The upper bound lies just below the largest float, so the largest float and infinity
        // both fail, as does a tolerance of 0.
        if (!InOrNaN(s->m_Tolerance, 1e-20f, 3.4028233e38f))
            JointFuzzFail("a spring tolerance outside its range");
    }
    else if (Orvel::HingeJoint* h = dynamic_cast<Orvel::HingeJoint*>(&joint))
    {
        // The order means something only when both ends are numbers.
        if (!std::isnan(h->m_Limits.min) && !std::isnan(h->m_Limits.max) && h->m_Limits.min > h->m_Limits.max)
            JointFuzzFail("hinge limits out of order");
        if (!InOrNaN(h->m_Spring.targetPosition, -180.0f, 180.0f))
            JointFuzzFail("a hinge spring target outside [-180, 180]");
    }
}

void WriteOldSeed(const char* folder, int index, const char* name, TypeTreeValueWriter& writer)
{
    dynamic_array<uint8_t> seed(kMemTempAlloc);
    // The byte that the fuzz entry takes apart again: the character joint gives 2 + 5 * 3 = 17,
    // and 17 % 5 = 2, 17 / 5 = 3.
    seed.push_back((uint8_t)(index + 5 * kJointFuzzOldForm));
    const dynamic_array<uint8_t> bytes = writer.Write();
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    WriteSeed(folder, name, seed);
}
} // namespace

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    Initialize();
    const char* names[] = {"hinge", "fixed", "character", "spring", "configurable"};
    for (int index = 0; index < 5; ++index)
    {
        Orvel::Joint* joint = kJointFuzzMakers[index]();
        joint->Reset();
        const dynamic_array<uint8_t> native = WriteStreamed<false>(*joint);
        const dynamic_array<uint8_t> swapped = WriteStreamed<true>(*joint);
        const std::string base = names[index];
        for (int form = 0; form < 3; ++form)
        {
            dynamic_array<uint8_t> seed(kMemTempAlloc);
            seed.push_back((uint8_t)(index + 5 * form));
            // The type-tree form shares the native bytes, because the generated tree describes
            // that same layout; only the swapped form has bytes of its own.
            const dynamic_array<uint8_t>& bytes = form == kStoredStreamedSwapped ? swapped : native;
            seed.insert(seed.end(), bytes.begin(), bytes.end());
            WriteSeed(folder, (base + "-defaults-" + std::to_string(form)).c_str(), seed);
        }
        DestroySingleObject(joint);
    }
    TypeTreeValueWriter character(JointOldTree(ClassTraits_CharacterJoint::kClassID));
    character.Set("m_LowTwistLimit.limit", -20.0f).Set("m_LowTwistLimit.spring", 20.0f).Set("m_LowTwistLimit.damper", 3.0f);
    character.Set("m_HighTwistLimit.limit", 70.0f).Set("m_HighTwistLimit.spring", 45.0f).Set("m_HighTwistLimit.damper", 1.0f);
    // A swing limit of 1 lies below the 3 that CheckJointClamps demands, so this seed passes only
    // if the clamp acts.
    character.Set("m_Swing1Limit.limit", 1.0f).Set("m_BreakForce", 100.0f);
    WriteOldSeed(folder, 2, "character-version1", character);
    TypeTreeValueWriter configurable(JointOldTree(ClassTraits_ConfigurableJoint::kClassID));
    configurable.Set("m_XMotion", 1).Set("m_LinearLimit.limit", 2.0f).Set("m_LinearLimit.bounciness", 0.5f);
    configurable.Set("m_LinearLimit.spring", 7.0f).Set("m_LinearLimit.damper", 1.0f).Set("m_AngularYLimit.limit", 200.0f);
    WriteOldSeed(folder, 4, "configurable-version1", configurable);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = Initialize();
    (void)initialized;
    if (size < 1)
        return 0;
    const int index = data[0] % 5;
    // Byte 255 gives class 0 and form 51 % 4 = 3: a hinge in the old form, which falls back to the
    // generated tree below.
    const int form = (data[0] / 5) % kJointFuzzFormCount;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // May be empty: a one-byte input reads a joint from no data at all.
    bytes.assign(data + 1, data + size);
    Orvel::Joint* joint = kJointFuzzMakers[index]();
    if (form == kJointFuzzOldForm)
    {
        const int classID = kJointFuzzClasses[index];
        const bool hasOld = classID == ClassTraits_CharacterJoint::kClassID || classID == ClassTraits_ConfigurableJoint::kClassID;
        ReadThroughTree(bytes, *joint, hasOld ? JointOldTree(classID) : JointGeneratedTree(index));
    }
    else
        ReadStoredForm((StoredForm)form, bytes, *joint, JointGeneratedTree(index));
    // Must run before the two checks: the ranges are asserted on the consistent values, and the
    // same values are what gets written and compared.
    joint->CheckConsistency();
    CheckJointClamps(*joint);
    CheckStableWrittenForm(*joint, kJointFuzzMakers[index]);
    // Comes last, after the written forms were compared, so that waking cannot influence them.
    joint->AwakeFromLoad(kDefaultAwakeFromLoad);
    if (joint->GetPxJoint() != nullptr)
        JointFuzzFail("a joint without a game object made a layer joint");
    DestroySingleObject(joint);
    return 0;
}
