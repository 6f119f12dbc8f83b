// The 2D physics material: defaults, clamping and its serialized form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Creates materials through the object system, then checks their values through the getters, a
// write and read of their bytes, and a generated type tree. Make resets each new material, so
// every test starts from the same defaults and changes only what it needs.
class PhysicsMaterial2DTest : public ObjectModelTest
{
protected:
    PhysicsMaterial2D* Make()
    {
        PhysicsMaterial2D* material =
            static_cast<PhysicsMaterial2D*>(Produce(PhysicsMaterial2D::GetClassIDStatic()));
        material->Reset();
        return material;
    }
};
}

TEST_F(PhysicsMaterial2DTest, IsClass62AndStartsWithDefaultValues)
{
    EXPECT_EQ(62, PhysicsMaterial2D::GetClassIDStatic());
    PhysicsMaterial2D* material = Make();
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(0.4f, material->GetFriction());
    EXPECT_EQ(0.0f, material->GetBounciness());
}

TEST_F(PhysicsMaterial2DTest, SettersAndConsistencyClamp)
{
    PhysicsMaterial2D* material = Make();
    struct Row
    {
        float in;
        float out;
    };
    // Both setters keep values within 0 to 100000. The row just above the limit, 100001, comes
    // back as 100000, while 3.5 passes unchanged.
    for (const Row& row : {Row{-1.0f, 0.0f}, Row{250000.0f, 100000.0f}, Row{100001.0f, 100000.0f},
                           Row{3.5f, 3.5f}})
    {
        material->SetFriction(row.in);
        EXPECT_EQ(row.out, material->GetFriction()) << row.in;
        material->SetBounciness(row.in);
        EXPECT_EQ(row.out, material->GetBounciness()) << row.in;
    }
    // Writing the fields directly goes round the setters' clamping, so only CheckConsistency can
    // bring them back into range.
    material->friction = -3.0f;
    material->bounciness = 1.0e9f;
    material->CheckConsistency();
    EXPECT_EQ(0.0f, material->GetFriction());
    EXPECT_EQ(100000.0f, material->GetBounciness());
}

TEST_F(PhysicsMaterial2DTest, SerializesFrictionThenBouncinessWithTheirFlags)
{
    PhysicsMaterial2D* material = Make();
    material->SetFriction(0.75f);
    material->SetBounciness(0.25f);
    dynamic_array<uint8_t> bytes = WriteStreamed(*material);
    PhysicsMaterial2D* copy = Make();
    // The read must use up exactly the bytes written. The copy starts at 0.4 and 0, so a field
    // left unread would show in the checks below.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *copy));
    EXPECT_EQ(0.75f, copy->GetFriction());
    EXPECT_EQ(0.25f, copy->GetBounciness());

    TypeTree tree;
    GenerateTypeTree(*material, &tree);
    std::vector<std::string> names;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
    {
        names.push_back(field.Name());
        // The inherited name is left out of the flag check. The mask tests a single bit, so other
        // flags may be set too.
        if (names.back() != "m_Name")
        {
            EXPECT_EQ(0x800u, field.GetNode().m_MetaFlag & 0x800u) << field.Name();
        }
    }
    // Compares the whole list, so an added, renamed or reordered field fails here.
    EXPECT_EQ((std::vector<std::string>{"m_Name", "friction", "bounciness"}), names);
}
