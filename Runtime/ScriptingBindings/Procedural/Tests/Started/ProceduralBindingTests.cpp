// The procedural material and texture bindings, called from C# against real
// engine objects.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceInput.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"

namespace
{
class ProceduralBindingTest : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        m_SavedCaps = gGraphicsCaps;
        gGraphicsCaps.npotSupport = 2;
        gGraphicsCaps.maxTextureSize = 16384;
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        if (Texture::s_TextureIDMap == nullptr)
            Texture::InitializeClass();
    }
    void TearDown() override
    {
        ScriptComponentTest::TearDown();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        gGraphicsCaps = m_SavedCaps;
    }

    ProceduralMaterial* NewMaterial(uint32_t flags = 0)
    {
        ProceduralMaterial* material = NewObject<ProceduralMaterial>(ClassTraits_ProceduralMaterial::kClassID);
        material->SetName("Tiles");
        material->SetFlags(flags);
        return material;
    }

    ProceduralTexture* NewTexture(const char* name)
    {
        ProceduralTexture* texture = NewObject<ProceduralTexture>(ClassTraits_ProceduralTexture::kClassID);
        texture->SetName(name);
        texture->GetProceduralData().Format = kSubstanceOutputRaw;
        return texture;
    }

    static std::string Call(const char* method, std::vector<void*> arguments)
    {
        return InvokeStaticString("ProceduralCalls", "Calls", method, arguments);
    }

    texturetests::TextureRecordingDevice device;
    GraphicsCaps m_SavedCaps;
};

MonoObject* W(Object* object)
{
    return Scripting::ScriptingWrapperFor(object);
}

TEST_F(ProceduralBindingTest, WithoutSubstanceDataTheCacheSizeIsNoneAndCannotBeSet)
{
    ProceduralMaterial* material = NewMaterial();
    EXPECT_EQ("4 4", Call("CacheSize", {W(material)}));
}

TEST_F(ProceduralBindingTest, LoadTimeGenerationFollowsTheBehaviourOrTheAnimatedFlag)
{
    struct Case
    {
        uint32_t flags;
        bool value;
        const char* expected;
    };
    const Case cases[] = {
        {0, true, "True 1"},
        {0, false, "False 0"},
        {kProceduralAnimated, false, "True 0"},
        {kProceduralAnimated, true, "True 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " value " << c.value);
        ProceduralMaterial* material = NewMaterial(c.flags);
        bool value = c.value;
        EXPECT_EQ(c.expected, Call("LoadTimeGenerated", {W(material), &value}));
    }
}

TEST_F(ProceduralBindingTest, ReadabilityIsOneFlagBitSetAndCleared)
{
    ProceduralMaterial* material = NewMaterial(kProceduralAnimated);
    bool on = true;
    bool off = false;
    EXPECT_EQ("True", Call("Readable", {W(material), &on}));
    EXPECT_EQ(kProceduralAnimated | kProceduralReadable, material->GetFlags());
    EXPECT_EQ("False", Call("Readable", {W(material), &off}));
    EXPECT_EQ((uint32_t)kProceduralAnimated, material->GetFlags());
}

TEST_F(ProceduralBindingTest, GetPixels32ReadsTheWholeTextureWhateverTheBlock)
{
    ProceduralTexture* texture = NewTexture("Tiles_Diffuse");
    ProceduralTexture::TextureParameters parameters;
    parameters.width = 4;
    parameters.height = 2;
    parameters.mipLevels = 1;
    parameters.textureFormat = kTexFormatRGBA32;
    std::vector<uint8_t> bytes(4 * 2 * 4);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (uint8_t)(i / 4 + 10);
    // The upload sizes the texture and drops the pixels; the readable copy
    // kept afterwards is what scripts read.
    texture->SetBakedData(bytes, parameters);
    texture->UploadBakedTexture();
    ASSERT_EQ(4, texture->GetDataWidth());
    texture->SetBakedData(bytes, parameters);

    int five = 5;
    int one = 1;
    EXPECT_EQ("8 10 11 12 13 14 15 16 17", Call("Pixels", {W(texture), &five, &five, &one, &one}));
}

TEST_F(ProceduralBindingTest, GetPixels32OfATextureNeverGeneratedIsOneZeroedColour)
{
    ProceduralTexture* texture = NewTexture("Empty");
    int zero = 0;
    EXPECT_EQ("1 0", Call("Pixels", {W(texture), &zero, &zero, &zero, &zero}));
}

TEST_F(ProceduralBindingTest, DescriptionsListEveryInputInOrder)
{
    EXPECT_EQ("0", Call("Descriptions", {W(NewMaterial())}));

    ProceduralMaterial* material = NewMaterial();
    SubstanceInput ranged;
    ranged.name = OrvelStr("Roughness");
    ranged.label = OrvelStr("Surface roughness");
    ranged.group = OrvelStr("Surface");
    ranged.type = 1;
    ranged.flags = kSubstanceInputHasRange;
    ranged.minimum = 0.0f;
    ranged.maximum = 2.0f;
    ranged.step = 0.5f;
    ranged.componentLabels = {OrvelStr("X")};
    SubstanceInput choice;
    choice.name = OrvelStr("Pattern");
    choice.type = kSubstancePropertyEnum;
    choice.minimum = 0.0f;
    choice.maximum = 0.0f;
    SubstanceEnumItem brick;
    brick.text = OrvelStr("Brick");
    SubstanceEnumItem tile;
    tile.value = 1;
    tile.text = OrvelStr("Tile");
    choice.enumValues = {brick, tile};
    material->GetSubstanceInputs() = {ranged, choice};

    EXPECT_EQ("2 [Roughness Surface roughness Surface 1 True 0 2 0.5  X] [Pattern   7 False 0 0 0 Brick/Tile ]",
              Call("Descriptions", {W(material)}));
}

TEST_F(ProceduralBindingTest, InputValuesReadBackThroughEveryGetterShape)
{
    ProceduralMaterial* material = NewMaterial();
    SubstanceInput input;
    input.name = OrvelStr("Tint");
    input.internalType = kSubstanceInputFloat4;
    input.value.scalar[0] = 1.0f;
    input.value.scalar[1] = 0.25f;
    input.value.scalar[2] = 0.5f;
    input.value.scalar[3] = 0.75f;
    input.flags = kSubstanceInputCached;
    SubstanceEnumItem first;
    first.value = 3;
    SubstanceEnumItem second;
    second.value = 1;
    input.enumValues = {first, second};
    material->GetSubstanceInputs() = {input};

    EXPECT_EQ("True 1 0.25 0.5 0.75 1 0.25 0.5 0.75 1 True 1 True",
              Call("Reads", {W(material), MonoStringNew("Tint")}));
    EXPECT_EQ("False 0 0 0 0 0 0 0 0 0 False -1 False", Call("Reads", {W(material), MonoStringNew("Missing")}));

    // Without the procedural system the setters apply at once.
    EXPECT_EQ("0.5 0.25 0.125 1 1 0 0 0.5 1 False False", Call("Writes", {W(material), MonoStringNew("Tint")}));
}

TEST_F(ProceduralBindingTest, SupportIsAlwaysThere)
{
    EXPECT_EQ("True", Call("Statics", {}));
}

TEST_F(ProceduralBindingTest, GeneratedTexturesFollowTheEntriesWithNullForOnesGone)
{
    ProceduralMaterial* material = NewMaterial();
    ProceduralTexture* diffuse = NewTexture("Tiles_Diffuse");
    ProceduralTextureData present;
    present.m_ProceduralTexture = diffuse;
    ProceduralTextureData missing;
    material->GetData().m_Textures = {present, missing};
    EXPECT_EQ("2 Tiles_Diffuse null", Call("Generated", {W(material)}));
}

TEST_F(ProceduralBindingTest, DestroyedReceiversRaiseTheNullReferenceException)
{
    ProceduralMaterial* material = NewMaterial();
    MonoObject* wrapper = W(material);
    DestroyObjectHighLevel(material, true);
    EXPECT_EQ("NullReferenceException: ", Call("CacheSize", {wrapper}));
    EXPECT_EQ("NullReferenceException: Object reference not set to an instance of an object",
              Call("Descriptions", {nullptr}));
}
}
