/*
 * Exercises shader variant collections through the shared fixture, which supplies the recording
 * device, the shaders and an empty collection for each test. The tests edit the list and watch the
 * warmed-up flag, which a real change clears and a warm-up sets. Warm-ups are measured by counting
 * the blend states the device recorded, and that count is emptied on each reading, so the order of
 * the AppliedPasses calls matters. The stored form is checked by writing to bytes, altering them
 * by hand and reading them back. The last test warms whole shaders without a collection.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/ShaderProperties.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderVariantCollectionTestSupport.h"

// Shader variant collections: the variant list, its stored form and warming up.

using namespace ShaderTests;

// Follows one collection from empty to empty: each change is checked by its return value and by
// the counts, and the warmed-up flag tells whether a call really altered the list.
TEST_F(ShaderVariantCollectionTest, AddRemoveContainAndCount)
{
    Shader* shader = MakeShader();
    const ShaderKeywordSet fog = Keywords("FOG_LINEAR");
    EXPECT_EQ(200, m_Collection->GetClassID());
    EXPECT_EQ(61, m_Collection->GetHideFlags());

    EXPECT_TRUE(m_Collection->AddVariant(shader, Lumora::kPassForwardBase, fog));
    // Warming here sets the flag, so the checks below can tell a call that changed the list from
    // one that left it alone.
    m_Collection->WarmupShaders();
    ASSERT_TRUE(m_Collection->IsWarmedUp());
    EXPECT_FALSE(m_Collection->AddVariant(shader, Lumora::kPassForwardBase, fog)) << "already listed";
    EXPECT_TRUE(m_Collection->IsWarmedUp()) << "a repeated variant changes nothing";

    // Table of refused arguments.
    EXPECT_FALSE(m_Collection->AddVariant(shader, 12, fog));
    // A null shader is refused whatever the pass type; like the out-of-range types 12 and -1 it
    // gives false and adds no entry, which the count of 2 below confirms.
    EXPECT_FALSE(m_Collection->AddVariant(nullptr, 0, fog));
    EXPECT_FALSE(m_Collection->ContainsVariant(shader, -1, fog));
    EXPECT_FALSE(m_Collection->ContainsVariant(nullptr, Lumora::kPassForwardBase, fog));
    EXPECT_FALSE(m_Collection->RemoveVariant(shader, 12, fog));

    EXPECT_TRUE(m_Collection->ContainsVariant(shader, Lumora::kPassForwardBase, fog));
    EXPECT_FALSE(m_Collection->ContainsVariant(shader, Lumora::kPassForwardAdd, fog));
    EXPECT_TRUE(m_Collection->AddVariant(shader, Lumora::kPassForwardAdd, ShaderKeywordSet()));
    // A variant that was not listed before clears the flag, so the next warm-up has work to do
    // again.
    EXPECT_FALSE(m_Collection->IsWarmedUp());
    EXPECT_EQ(2, m_Collection->GetVariantCount());

    EXPECT_TRUE(m_Collection->RemoveVariant(shader, Lumora::kPassForwardBase, fog));
    EXPECT_FALSE(m_Collection->RemoveVariant(shader, Lumora::kPassForwardBase, fog));
    EXPECT_TRUE(m_Collection->RemoveVariant(shader, Lumora::kPassForwardAdd, ShaderKeywordSet()));
    EXPECT_EQ(0, m_Collection->GetVariantCount());
    EXPECT_EQ(1, m_Collection->GetShaderCount()) << "the shader's entry stays";
    m_Collection->ClearVariants();
    EXPECT_EQ(0, m_Collection->GetShaderCount());
}

TEST_F(ShaderVariantCollectionTest, ScriptKeywordNamesAreTrimmedAndEmptyOnesSkipped)
{
    // Of the three names one survives: the blanks around the first are cut, the second is empty,
    // and the third is empty once its tabs and space are trimmed.
    const ShaderKeywordSet set = ShaderVariantCollection::KeywordSetFromNames({ " FOG_LINEAR ", "", "\t \t" });
    EXPECT_EQ(Keywords("FOG_LINEAR"), set);
    Shader* shader = MakeShader();
    // This overload takes keyword names instead of a set and trims them the same way, so the
    // variant is found under the plain keyword.
    EXPECT_TRUE(m_Collection->AddVariant(shader, Lumora::kPassForwardBase, std::vector<std::string>{ "\tFOG_LINEAR" }));
    EXPECT_TRUE(m_Collection->ContainsVariant(shader, Lumora::kPassForwardBase, Keywords("FOG_LINEAR")));
}

TEST_F(ShaderVariantCollectionTest, WarmsUpOnceUntilChangedAndSkipsPassesAboveTheMaximumLOD)
{
    Shader* shader = MakeShader();
    ASSERT_NE(nullptr, shader->GetParsedShader());
    m_Collection->AddVariant(shader, Lumora::kPassForwardBase, Keywords("FOG_LINEAR"));
    m_Collection->AddVariant(shader, Lumora::kPassForwardBase, ShaderKeywordSet());
    m_Collection->AddVariant(shader, Lumora::kPassForwardAdd, ShaderKeywordSet());
    m_Collection->AddVariant(shader, Lumora::kPassShadowCaster, ShaderKeywordSet()); // no such pass
    // Warming has to switch the shared keywords for each variant; a recognisable value set
    // beforehand shows whether they are put back.
    g_SharedPassContext->keywords = Keywords("SAVED_KEYWORD");
    // A device in an invalid state: only the flag is set.
    device.valid = false;
    m_Collection->WarmupShaders();
    EXPECT_TRUE(m_Collection->IsWarmedUp());
    EXPECT_EQ(0, AppliedPasses());
    EXPECT_FALSE(device.IsInsideFrame());
    // Adding a variant and removing it again leaves the same four variants but clears the
    // warmed-up flag, without which the next warm-up would do nothing.
    m_Collection->AddVariant(shader, Lumora::kPassForwardAdd, Keywords("FOG_EXP"));
    m_Collection->RemoveVariant(shader, Lumora::kPassForwardAdd, Keywords("FOG_EXP"));
    device.valid = true;

    m_Collection->WarmupShaders();
    EXPECT_EQ(3, AppliedPasses()) << "two base variants and the add pass";
    EXPECT_EQ(Keywords("SAVED_KEYWORD"), g_SharedPassContext->keywords) << "the shared keywords are restored";
    EXPECT_FALSE(device.IsInsideFrame()) << "the frame it began is ended";
    m_Collection->WarmupShaders();
    EXPECT_EQ(0, AppliedPasses()) << "warmed up already";

    // The add pass lives only in the LOD 500 sub-shader.
    Lumora::g_GlobalMaximumShaderLOD = 200;
    // Adding the variant clears the flag so that warming runs again under the lower limit. Of the
    // five variants now listed, the add pass is left out because its LOD 500 exceeds 200 and the
    // shadow caster has no pass, which leaves 2 + 1 = 3.
    m_Collection->AddVariant(shader, Lumora::kPassAlways, ShaderKeywordSet());
    m_Collection->WarmupShaders();
    EXPECT_EQ(3, AppliedPasses()) << "two base variants and the always pass";
}

TEST_F(ShaderVariantCollectionTest, StoredFormRoundTripsAndReadsRepairDuplicatesAndOrder)
{
    Shader* first = MakeShader();
    Shader* second = MakeShader();
    m_Collection->AddVariant(first, Lumora::kPassForwardAdd, Keywords("FOG_LINEAR SECOND_KEYWORD"));
    m_Collection->AddVariant(first, Lumora::kPassForwardBase, ShaderKeywordSet());
    m_Collection->AddVariant(second, Lumora::kPassAlways, Keywords("FOG_EXP"));
    m_Collection->WarmupShaders();

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*m_Collection, &bytes);
    // The keyword names are stored sorted and joined by spaces.
    const std::string image(bytes.begin(), bytes.end());
    EXPECT_NE(std::string::npos, image.find("FOG_LINEAR SECOND_KEYWORD"));

    ShaderVariantCollection* copy = CreateShaderVariantCollection();
    ReadObjectFromVector(copy, bytes);
    EXPECT_FALSE(copy->IsWarmedUp());
    EXPECT_EQ(3, copy->GetVariantCount());
    // The names are given in the opposite order from the one used when adding, since a keyword set
    // compares by its members.
    EXPECT_TRUE(copy->ContainsVariant(first, Lumora::kPassForwardAdd, Keywords("SECOND_KEYWORD FOG_LINEAR")));
    EXPECT_TRUE(copy->ContainsVariant(second, Lumora::kPassAlways, Keywords("FOG_EXP")));
    dynamic_array<uint8_t> again(kMemTempAlloc);
    WriteObjectToVector(*copy, &again);
    // Equal bytes from the second write show that reading lost nothing and that the stored order
    // is stable.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), std::vector<uint8_t>(again.begin(), again.end()))
        << "written again byte for byte";

    // A stream listing one shader twice keeps the first entry; variants stored
    // out of order are found after reading.
    ShaderVariantCollection* a = CreateShaderVariantCollection();
    ShaderVariantCollection* b = CreateShaderVariantCollection();
    a->AddVariant(first, Lumora::kPassForwardAdd, ShaderKeywordSet());
    a->AddVariant(first, Lumora::kPassForwardBase, ShaderKeywordSet());
    b->AddVariant(first, Lumora::kPassAlways, ShaderKeywordSet());
    dynamic_array<uint8_t> aBytes(kMemTempAlloc), bBytes(kMemTempAlloc);
    WriteObjectToVector(*a, &aBytes);
    WriteObjectToVector(*b, &bBytes);
    // Name (empty: 4 bytes), the pair count, then the pairs.
    const size_t pairsAt = 8;
    ASSERT_GT(aBytes.size(), pairsAt);
    dynamic_array<uint8_t> both(kMemTempAlloc);
    both.insert(both.end(), aBytes.begin(), aBytes.end());
    // Only b's pair is appended, without its name and count, so the joined stream has a single
    // header followed by two pairs for the same shader.
    both.insert(both.end(), bBytes.begin() + pairsAt, bBytes.end());
    int32_t count = 2;
    // The count follows the 4 bytes of the empty name, so it is patched at offset 4 from 1 to 2 to
    // cover the appended pair.
    std::memcpy(both.data() + 4, &count, 4);
    // Swap a's two variants (each: keywords string of 4 bytes when empty, then the pass type).
    const size_t variantsAt = pairsAt + 12 + 4;
    // The variants start at 8 + 12 + 4 = 24, past the shader reference and the variant count.
    // Bytes 24 to 31 are saved, 32 to 39 move down over them, and the saved ones go back at 32.
    std::vector<uint8_t> firstVariant(both.begin() + variantsAt, both.begin() + variantsAt + 8);
    std::memmove(both.data() + variantsAt, both.data() + variantsAt + 8, 8);
    std::memcpy(both.data() + variantsAt + 8, firstVariant.data(), 8);
    ShaderVariantCollection* read = CreateShaderVariantCollection();
    ReadObjectFromVector(read, both);
    // Both pairs name the same shader, so one entry remains with a's two variants; b's Always
    // variant belonged to the second pair and is dropped.
    EXPECT_EQ(1, read->GetShaderCount());
    EXPECT_EQ(2, read->GetVariantCount());
    EXPECT_TRUE(read->ContainsVariant(first, Lumora::kPassForwardAdd, ShaderKeywordSet()));
    EXPECT_TRUE(read->ContainsVariant(first, Lumora::kPassForwardBase, ShaderKeywordSet()));
    EXPECT_FALSE(read->ContainsVariant(first, Lumora::kPassAlways, ShaderKeywordSet()));
    // The fixture's teardown destroys just its own collection, so those made here are destroyed by
    // the test.
    for (ShaderVariantCollection* collection : { copy, a, b, read })
        DestroySingleObject(collection);
}

TEST_F(ShaderVariantCollectionTest, WarmupAllShadersWarmsEachProgramVariantOnce)
{
    // Vertex program with two variants (more than the fragment's one); then a
    // fragment program with three (more than the vertex's one).
    const std::string first = "Shader \"Test/AllA\" { SubShader { Pass { "
                              "Program \"vp\" { SubProgram { Keywords { \"A_ON\" } \"v1\" } SubProgram { \"v0\" } } "
                              "Program \"fp\" { SubProgram { \"f\" } } } } }";
    const std::string second = "Shader \"Test/AllB\" { SubShader { Pass { "
                               "Program \"vp\" { SubProgram { \"v\" } } "
                               "Program \"fp\" { SubProgram { Keywords { \"B_ONE\" } \"f1\" } "
                               "SubProgram { Keywords { \"B_TWO\" } \"f2\" } SubProgram { \"f0\" } } } } }";
    for (const std::string* text : { &first, &second })
    {
        m_Shaders.emplace_back(new ShaderObject());
        m_Shaders.back()->get()->SetScript(OrvelStr(text->c_str()));
        ASSERT_NE(nullptr, m_Shaders.back()->get()->GetParsedShader());
    }
    g_SharedPassContext->keywords = Keywords("SAVED_KEYWORD");
    // Called for its side effect: it empties the recorded calls, so the counts below start from
    // zero.
    AppliedPasses();
    device.valid = false;
    {
        GfxTestLogCapture log;
        WarmupAllShaders();
        EXPECT_TRUE(log.consoleLines.empty()) << "nothing warmed, nothing printed";
    }
    EXPECT_EQ(0, AppliedPasses());
    device.valid = true;
    GfxTestLogCapture log;
    WarmupAllShaders();
    // Each pass is warmed as many times as the larger of its vertex and fragment variant counts:
    // max(2, 1) + max(1, 3) = 5.
    EXPECT_EQ(5, AppliedPasses());
    EXPECT_EQ(Keywords("SAVED_KEYWORD"), g_SharedPassContext->keywords);
    EXPECT_FALSE(device.IsInsideFrame());
    bool printed = false;
    // A find result of 0 means the line begins with this text; whatever follows the combination
    // count is left unchecked.
    for (const std::string& line : log.consoleLines)
        printed = printed || line.find("Shader warmup: 2 shaders 5 combinations ") == 0;
    EXPECT_TRUE(printed);
}
