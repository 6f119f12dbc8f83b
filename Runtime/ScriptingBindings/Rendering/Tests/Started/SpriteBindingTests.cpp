/*
 * Drives the sprite, sprite renderer and compute calls through static C# methods that report their
 * outcome as text, so one string comparison covers both returned values and raised exceptions. The
 * fixture makes native objects and hands their script wrappers to the managed side. Where a test
 * needs a particular state it writes the native render data or border directly, calls the script,
 * and compares what the script read with what was stored. Refusals show up either as exception
 * text in the result or as entries of a log recorder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Textures/ComputeShader.h"
#include "Runtime/Graphics/SpriteRenderData.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

// The sprite, sprite renderer and sprite data calls as scripts make them
// (Scripts/SpriteCalls.cs).

namespace
{
std::string CallText(const char* method, std::vector<void*> arguments)
{
    return InvokeStaticString("SpriteCalls", "Calls", method, arguments);
}

class SpriteBindingTest : public ScriptComponentTest
{
protected:
    // A failed InitTexture is only recorded by the expectation, so the reference comes back either
    // way and the calling test goes on.
    Texture2D& Texture4x4()
    {
        Texture2D* texture = NewObject<Texture2D>(ClassTraits_Texture2D::kClassID);
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
        return *texture;
    }
    // Only Reset runs on the sprite. A test that needs packing bits, rectangles or a border stores
    // them itself.
    Sprite& NewSprite()
    {
        Sprite* sprite = NewObject<Sprite>(ClassTraits_Sprite::kClassID);
        sprite->Reset();
        return *sprite;
    }
    MonoObject* W(Object* object) { return Scripting::ScriptingWrapperFor(object); }
};
}

TEST_F(SpriteBindingTest, CreationTestsTheRectangleAgainstTheTexture)
{
    Texture2D& texture = Texture4x4();
    struct Case
    {
        float x, y, width, height;
        const char* expected;
    };
    // A rectangle may touch the far edge: 1 + 3 = 4 passes, while 1 + 4 = 5 in the fourth case
    // does not. A width of -2 ends below 4, so an upper bound alone would let it through, and NaN
    // makes every ordered comparison false, so it has to be refused as well.
    const Case cases[] = {
        {0, 0, 4, 4, "sprite 0,0,4,4"},
        {1, 1, 3, 3, "sprite 1,1,3,3"},
        {0, 0, 5, 4, "ArgumentException: Could not create sprite (0.000000, 0.000000, 5.000000, 4.000000) from a 4x4 texture."},
        {0, 1, 4, 4, "ArgumentException: Could not create sprite (0.000000, 1.000000, 4.000000, 4.000000) from a 4x4 texture."},
        {-1, 0, 2, 2, "ArgumentException: Could not create sprite (-1.000000, 0.000000, 2.000000, 2.000000) from a 4x4 texture."},
        {0, 0, -2, 2, "ArgumentException: Could not create sprite (0.000000, 0.000000, -2.000000, 2.000000) from a 4x4 texture."},
        {std::nanf(""), 0, 2, 2, "ArgumentException: Could not create sprite (nan, 0.000000, 2.000000, 2.000000) from a 4x4 texture."},
    };
    for (const Case& c : cases)
    {
        // The runtime takes value arguments by address through void pointers, which the members of
        // a const case cannot supply, hence the copies.
        float x = c.x, y = c.y, width = c.width, height = c.height;
        EXPECT_EQ(c.expected, CallText("TryCreate", {W(&texture), &x, &y, &width, &height})) << c.x << " " << c.width;
    }
    float zero = 0, four = 4;
    EXPECT_EQ("null", CallText("TryCreate", {nullptr, &zero, &zero, &four, &four})) << "no texture, no sprite";
}

TEST_F(SpriteBindingTest, PackingStateAndItsRefusals)
{
    struct Case
    {
        uint32_t settings;
        const char* expected;
    };
    // An unpacked sprite refuses the mode and rotation reads but still gives its rectangle. The 3
    // shifted to bit 2 reads back as Rotate180. Packed without the packing mode bit means Tight,
    // and then both rectangle reads raise.
    const Case cases[] = {
        {0, "False OrvelException: Sprite is not packed. OrvelException: Sprite is not packed. 1,2,3,4 5,6"},
        {SpriteRenderData::kSettingPacked | SpriteRenderData::kSettingPackingMode | (3u << 2),
         "True Rotate180 Rectangle 1,2,3,4 5,6"},
        {SpriteRenderData::kSettingPacked,
         "True None Tight OrvelException: Sprite is not rectangle-packed. TextureRect is invalid. OrvelException: Sprite is not "
         "rectangle-packed. TextureRectOffset is invalid."},
    };
    for (const Case& c : cases)
    {
        Sprite& sprite = NewSprite();
        sprite.m_RD.settingsRaw = c.settings;
        sprite.m_RD.textureRect = Rectf(1, 2, 3, 4);
        sprite.m_RD.textureRectOffset = Vector2f(5, 6);
        EXPECT_EQ(c.expected, CallText("Packing", {W(&sprite)})) << c.settings;
    }
}

TEST_F(SpriteBindingTest, GeometryReadsAttachAnEmptyGeometry)
{
    // The sprite has no geometry yet, so the read has to produce three zero counts instead of
    // failing.
    Sprite& sprite = NewSprite();
    EXPECT_EQ("0 0 0", CallText("Geometry", {W(&sprite)}));
    EXPECT_NE(nullptr, sprite.m_RD.m_SharedRenderData) << "an empty geometry stays attached";
}

TEST_F(SpriteBindingTest, GeometryIsOverriddenOnlyWhereScriptsMayChangeIt)
{
    Texture2D& texture = Texture4x4();
    float zero = 0, four = 4;
    MonoObject* created = InvokeStatic("SpriteCalls", "Calls", "Create", {W(&texture), &zero, &zero, &four, &four});
    ASSERT_NE(nullptr, created);
    Sprite* sprite = static_cast<Sprite*>(Scripting::GetCachedPtrFromScriptingWrapper(created));
    ASSERT_NE(nullptr, sprite);
    sprite->SetName("Locked");
    // Without the tight mesh bit the override is refused by a log entry, not an exception, so the
    // script still returns the geometry counts, equal to those taken before.
    sprite->m_RD.settingsRaw &= ~(uint32_t)SpriteRenderData::kSettingMeshTypeTight;
    const std::string before = CallText("Geometry", {created});
    LogRecorder log;
    EXPECT_EQ(before, CallText("Override", {created}));
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Not allowed to override geometry on sprite 'Locked'", log.entries()[0].text);

    // The same sprite and the same call succeed once the bit is back, which shows that the bit
    // alone decides.
    sprite->m_RD.settingsRaw |= SpriteRenderData::kSettingMeshTypeTight;
    EXPECT_EQ("3 3 3", CallText("Override", {created}));
    // The script call made this sprite, not a fixture helper, so the test destroys it itself.
    DestroySingleObject(sprite);
}

TEST_F(SpriteBindingTest, TheLeastSizeAddsTheBorders)
{
    Sprite& sprite = NewSprite();
    sprite.m_Border = Vector4f(1, 2, 3, 4);
    // Opposite borders add up: 1 + 3 = 4 across and 2 + 4 = 6 down.
    EXPECT_EQ("4,6", CallText("MinSize", {W(&sprite)}));
}

TEST_F(SpriteBindingTest, TheRendererKeepsItsSpriteColourAndFlips)
{
    GameObject& go = NewGameObjectWith({ClassTraits_SpriteRenderer::kClassID});
    SpriteRenderer* renderer =
        static_cast<SpriteRenderer*>(go.QueryComponentImplementation(ClassTraits_SpriteRenderer::kClassID));
    ASSERT_NE(nullptr, renderer);
    Sprite& sprite = NewSprite();
    // A flip byte of 2 instead of 1 must still read back as True on both sides.
    uint8_t flip = 2;
    EXPECT_EQ("True 0.25,0.5,0.75,1 True", CallText("Renderer", {W(renderer), W(&sprite), &flip}));
    EXPECT_TRUE(renderer->GetFlipX());
    EXPECT_EQ(&sprite, renderer->GetSprite());
}

// Compute calls on null and released objects (no device needed).
TEST_F(SpriteBindingTest, ComputeCallsRefuseNullAndReleasedObjects)
{
    // The calls run on one shader wrapper and on null. Five of the seven raise, and the message is
    // compared in full because it differs between calls.
    Object* shader = NewObject<Object>(ClassTraits_ComputeShader::kClassID);
    EXPECT_EQ("NullReferenceException: Object reference not set to an instance of an object | "
              "NullReferenceException: GetRef | NullReferenceException: GetRef | "
              "NullReferenceException:  | NullReferenceException: GetRef | nothing raised | nothing raised",
              InvokeStaticString("ComputeCalls", "Calls", "Refusals", {W(shader)}));
}
