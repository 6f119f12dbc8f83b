/*
 * Checks the Skybox component's material reference from three sides: through its setter and
 * getter, in the generated type tree, and in the reference visit that remaps instance IDs. The
 * fixture supplies a game object carrying the component, and a recording functor notes each
 * reference that the transfer visits.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Lighting/Skybox.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"
#include "Runtime/Shaders/Material.h"

using namespace lightingtests;

namespace
{
class SkyboxTest : public LightingTest
{
protected:
    Skybox& NewSkybox()
    {
        Orvel::GameObject& go = NewGameObjectWith({ClassTraits_Skybox::kClassID});
        Skybox* skybox = go.QueryComponent<Skybox>();
        // Not a fatal assertion, because those can only be used in functions returning void.
        EXPECT_NE(nullptr, skybox);
        return *skybox;
    }
};

// Returns each ID unchanged, so the visit records the references without redirecting them.
class RecordingRemap : public GenerateIDFunctor
{
public:
    std::vector<std::pair<int, uint32_t> > visited;
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) override
    {
        visited.emplace_back(oldInstanceID, (uint32_t)metaFlags);
        return oldInstanceID;
    }
};
} // namespace

TEST_F(SkyboxTest, MaterialIsStoredByReference)
{
    Skybox& skybox = NewSkybox();
    EXPECT_TRUE(skybox.GetEnabled());
    EXPECT_EQ(nullptr, skybox.GetMaterial());
    Orvel::Material* material = NewObject<Orvel::Material>(ClassTraits_Material::kClassID);
    skybox.SetMaterial(material);
    EXPECT_EQ(material, skybox.GetMaterial());
    skybox.SetMaterial(nullptr);
    EXPECT_EQ(nullptr, skybox.GetMaterial());
}

TEST_F(SkyboxTest, TypeTreeAndReferenceVisit)
{
    Skybox& skybox = NewSkybox();
    TypeTree tree;
    GenerateTypeTree(skybox, &tree);
    EXPECT_STREQ("Skybox", tree.Root().Type());
    TypeTreeIterator field = FindField(tree, "m_CustomSkybox");
    // Fatal, because the following checks read through the iterator.
    ASSERT_FALSE(field.IsNull());
    EXPECT_STREQ("PPtr<Material>", field.Type());
    EXPECT_EQ(0x800u, field.GetNode().m_MetaFlag);
    EXPECT_TRUE(field.Next().IsNull()) << "the last field";

    Orvel::Material* material = NewObject<Orvel::Material>(ClassTraits_Material::kClassID);
    skybox.SetMaterial(material);
    RecordingRemap remap;
    RemapPPtrTransfer transfer(kNoTransferInstructionFlags, true);
    transfer.SetGenerateIDFunctor(&remap);
    skybox.Transfer(transfer);
    ASSERT_FALSE(remap.visited.empty());
    // The material is the last field, as checked above, so its reference is the last one visited,
    // after any that come before it.
    EXPECT_EQ(material->GetInstanceID(), remap.visited.back().first);
    EXPECT_EQ(0x800u, remap.visited.back().second);
}

// The counter is static, so this holds only while nothing run earlier in the process has left it
// raised.
TEST_F(SkyboxTest, SunSuppressionCounterStartsAtZero)
{
    EXPECT_EQ(0, Skybox::m_DisableSun);
}
