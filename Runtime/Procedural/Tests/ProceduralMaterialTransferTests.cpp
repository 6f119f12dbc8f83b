/*
 * Pins down how procedural materials and their inputs are written, read back and described by a
 * type tree. Stored bytes are compared with an image built field by field, and read both by the
 * streamed path, which expects the current layout, and by the safe path, which matches fields
 * through a stored type tree and converts older ones. A transfer can also change the object it
 * works on: flags are cleared or set and an empty prototype name is filled, so the tests check the
 * source after a write as well as the copy after a read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Serialize/Tests/ByteStreamBuilder.h"
#include "Runtime/Serialize/Tests/RootTypeTree.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"

namespace
{
class ProceduralMaterialTransferTest : public ObjectModelTest
{
protected:
    ProceduralMaterial* NewMaterial(const char* name = "Tiles")
    {
        ProceduralMaterial* material =
            static_cast<ProceduralMaterial*>(Produce(ProceduralMaterial::GetClassIDStatic()));
        material->SetName(name);
        return material;
    }
};

// Gives the exact bits of a float, so that a limit is compared without rounding or formatting.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

TEST_F(ProceduralMaterialTransferTest, ANewMaterialAndANewInputHoldTheirDefaults)
{
    ProceduralMaterial* material = NewMaterial();
    EXPECT_EQ(9, material->GetWidth());
    EXPECT_EQ(9, material->GetHeight());
    EXPECT_TRUE(material->GetGenerateMipmaps());
    EXPECT_EQ(0u, material->GetFlags());
    EXPECT_EQ(1, material->GetLoadingBehavior());
    EXPECT_EQ(42, material->GetAnimationUpdateRate());
    // Combining the two halves gives zero only when all 16 bytes are zero.
    EXPECT_EQ(0u, material->GetHash().hashData.u64[0] | material->GetHash().hashData.u64[1]);
    EXPECT_TRUE(material->IsDerivedFrom(Orvel::Material::GetClassIDStatic()));

    SubstanceInput input;
    EXPECT_EQ(1, input.type);
    // These are the lowest and highest finite floats, so a new input has in effect no range.
    EXPECT_EQ(0xFF7FFFFFu, FloatBits(input.minimum));
    EXPECT_EQ(0x7F7FFFFFu, FloatBits(input.maximum));
    // 0x8 is the bit that reading an input also sets, so a new input is due to be pushed just like
    // a loaded one.
    EXPECT_EQ(0x8u, input.flags);
    EXPECT_EQ(0u, input.internalIndex);
    EXPECT_EQ(0, input.value.texture.GetInstanceID());
    for (float scalar : input.value.scalar)
        EXPECT_EQ(0.0f, scalar);
}

TEST(SubstanceInputComponents, EveryKitTypeHasItsComponentCount)
{
    // The position in the table is the kit's type number: types 0 to 3 have one to four
    // components, type 4 has one, and 8 to 10 have two to four. The remaining types have none, and
    // neither does a number outside the table such as -1.
    const int expected[] = {1, 2, 3, 4, 1, 0, 0, 0, 2, 3, 4, 0};
    for (int type = 0; type < 12; ++type)
        EXPECT_EQ(expected[type], GetSubstanceInputComponentCount(type)) << type;
    EXPECT_EQ(0, GetSubstanceInputComponentCount(-1));
}

/// What a stored material of the safe-read table carries.
struct StoredMaterial
{
    const char* label;
    int version;
    // These say which fields the stored tree has at all. A stored value below is ignored when its
    // field is absent.
    bool maximumSize, sizes, mipmaps, behavior;
    int storedMaximumSize, storedWidth, storedHeight;
    uint32_t storedFlags;
    int storedBehavior;
    const char* storedPrototype;
    // What the material holds afterwards.
    int width, height;
    bool generateMipmaps;
    uint32_t flags;
    int loadingBehavior;
    const char* prototype;
};

// Builds the layout an older file would carry, leaving out the fields the case lacks. The safe
// read finds fields by name in this tree, so a field left out here is one the material has to
// supply a value for.
TypeTree StoredMaterialTree(const StoredMaterial& stored)
{
    TypeTree tree;
    SetTypeTreeRoot(tree, "ProceduralMaterial", "Base", stored.version);
    const TypeTreeIterator root = tree.Root();
    AddStringNode(tree, root, "m_Name");
    if (stored.maximumSize)
        AddTypeTreeNode(tree, root, "int", "m_MaximumSize", 4);
    if (stored.sizes)
    {
        AddTypeTreeNode(tree, root, "int", "m_Width", 4);
        AddTypeTreeNode(tree, root, "int", "m_Height", 4);
    }
    // The bool takes one byte, and the align flag pads it so that the next integer starts on a
    // multiple of four.
    if (stored.mipmaps)
        AddTypeTreeNode(tree, root, "bool", "m_GenerateMipmaps", 1, kAlignBytesFlag);
    AddTypeTreeNode(tree, root, "unsigned int", "m_Flags", 4);
    if (stored.behavior)
        AddTypeTreeNode(tree, root, "int", "m_LoadingBehavior", 4);
    AddStringNode(tree, root, "m_PrototypeName");
    FinishTypeTree(tree);
    return tree;
}

TEST_F(ProceduralMaterialTransferTest, SafeReadsConvertOlderSizesFlagsAndMissingFields)
{
    // Version 2 reads one size into both width and height, and skips m_Width and m_Height even
    // when they are present. Without a stored behaviour, bit 0x1 of the flags decides: set gives
    // 1, clear gives 0. With one, the stored number wins, even 17. Either way bit 0x1 is removed:
    // 0x20001 ends as 0 because 0x20000 goes too, while 0x1000 stays.
    const StoredMaterial cases[] = {
        {"one size of version 2", 2, true, false, true, true, 10, 0, 0, 0, 1, "P", 10, 10, false, 0, 1, "P"},
        {"two sizes of version 3", 3, false, true, true, true, 0, 7, 8, 0, 1, "P", 7, 8, false, 0, 1, "P"},
        {"version 2 without any size", 2, false, false, true, true, 0, 0, 0, 0, 1, "P", 5, 6, false, 0, 1, "P"},
        {"size fields of version 2 are not read", 2, false, true, true, true, 0, 7, 8, 0, 1, "P", 5, 6, false, 0, 1,
         "P"},
        {"old generate-at-load bit", 6, false, true, true, false, 0, 7, 8, 0x20001, 0, "P", 7, 8, false, 0, 1, "P"},
        {"readable without behaviour", 6, false, true, true, false, 0, 7, 8, 0x1000, 0, "P", 7, 8, false, 0x1000, 0,
         "P"},
        {"stored behaviour wins over the old bit", 6, false, true, true, true, 0, 7, 8, 0x1, 3, "P", 7, 8, false, 0, 3,
         "P"},
        {"out-of-range behaviour kept", 6, false, true, true, true, 0, 7, 8, 0, 17, "P", 7, 8, false, 0, 17, "P"},
        {"no mip-map field", 6, false, true, false, true, 0, 7, 8, 0, 1, "P", 7, 8, true, 0, 1, "P"},
        {"empty prototype takes the name", 6, false, true, true, true, 0, 7, 8, 0, 1, "", 7, 8, false, 0, 1, "Rock"},
    };
    for (const StoredMaterial& c : cases)
    {
        SCOPED_TRACE(c.label);
        const TypeTree tree = StoredMaterialTree(c);
        // The value writer follows the same tree, so a value may be set only for a field the tree
        // was given.
        TypeTreeValueWriter values(tree);
        values.SetString("m_Name", "Rock").Set("m_Flags", (int64_t)c.storedFlags);
        values.SetString("m_PrototypeName", c.storedPrototype);
        if (c.maximumSize)
            values.Set("m_MaximumSize", c.storedMaximumSize);
        if (c.sizes)
            values.Set("m_Width", c.storedWidth).Set("m_Height", c.storedHeight);
        if (c.mipmaps)
            values.Set("m_GenerateMipmaps", 0);
        if (c.behavior)
            values.Set("m_LoadingBehavior", c.storedBehavior);
        dynamic_array<uint8_t> bytes = values.Write();

        ProceduralMaterial* material = NewMaterial("");
        // Starting values show what a read leaves alone: a width of 5 and height of 6 survive only
        // when no size was read. A behaviour of 4 is expected by no row, so it must always be
        // replaced, and a missing mip-map field must turn false into true.
        material->SetWidth(5);
        material->SetHeight(6);
        material->SetGenerateMipmaps(false);
        material->SetLoadingBehavior(4);
        ReadObjectSafe(tree, std::vector<uint8_t>(bytes.begin(), bytes.end()), *material);
        EXPECT_STREQ("Rock", material->GetName());
        EXPECT_EQ(c.width, material->GetWidth());
        EXPECT_EQ(c.height, material->GetHeight());
        EXPECT_EQ(c.generateMipmaps, material->GetGenerateMipmaps());
        EXPECT_EQ(c.flags, material->GetFlags());
        EXPECT_EQ(c.loadingBehavior, material->GetLoadingBehavior());
        EXPECT_EQ(std::string(c.prototype), std::string(material->GetPrototypeName().c_str()));
    }
}

/// A material with every kind of field filled, and the streamed bytes it must give.
struct FixtureMaterial
{
    // Fill and Expected describe the same material and must be changed together: a new field needs
    // a value here and its bytes there, at the place where the transfer writes it.
    static void Fill(ProceduralMaterial& material)
    {
        material.SetWidth(8);
        material.SetHeight(7);
        material.SetGenerateMipmaps(true);
        ProceduralMaterial::TextureReference texture;
        texture.SetInstanceID(321);
        material.GetTextures().push_back(texture);
        // 0x1000 is a flag that transfers leave alone, so it comes back unchanged.
        material.SetFlags(0x1000);
        material.SetLoadingBehavior(4);
        material.SetSubstancePackage(PPtr<SubstanceArchive>());
        SubstanceInput input;
        // The string lengths here cover every amount of padding: "Long" needs none, "Two" one
        // byte, "Tiling" two and "X" three. A missing alignment would shift all that follows.
        input.name = "Tiling";
        input.label = "Tile count";
        input.group = "";
        input.visibleIf = "input.Mode == 1";
        input.type = 7;
        input.value.scalar[0] = 4.0f;
        input.value.scalar[3] = -1.5f;
        input.internalType = 4;
        input.internalIndex = 2;
        input.internalIdentifier = 77;
        // This identifier is not stored: Expected has no bytes for it, and the copy reads back 0.
        input.shuffledIdentifier = 99;
        input.componentLabels = {"X", "Long"};
        input.minimum = 1.0f;
        input.maximum = 16.0f;
        input.step = 0.5f;
        input.flags = 0x12;
        // Given out of order on purpose of the check: the set is written sorted, as 10, 20, 30.
        input.alteredTexturesUID = {30, 10, 20};
        SubstanceEnumItem two;
        two.value = 2;
        two.text = "Two";
        SubstanceEnumItem four;
        four.value = 4;
        four.text = "Four!";
        input.enumValues = {two, four};
        material.GetSubstanceInputs().push_back(input);
        material.SetPrototypeName("Tiles");
        material.SetAnimationUpdateRate(100);
        Hash128 hash;
        // The bytes run 0, 17, 34 up to 255, all different, so a swapped or shifted hash byte
        // would show.
        for (int i = 0; i < 16; ++i)
            hash.hashData.bytes[i] = (uint8_t)(i * 17);
        material.SetHash(hash);
    }

    static std::vector<uint8_t> Expected(const dynamic_array<uint8_t>& materialPart)
    {
        ByteStreamBuilder b;
        // The fields of the base material come first. They are taken from a plain material of the
        // same name, so this image does not depend on the base class's own layout.
        b.Bytes(std::vector<uint8_t>(materialPart.begin(), materialPart.end()));
        b.Int(8).Int(7).Byte(1).Align();
        b.Int(1).Int(321).Int64(0); // m_Textures
        b.UInt(0x1000).Int(4);
        b.Int(0).Int64(0); // m_SubstancePackage
        b.Int(1);          // one input
        b.String("Tiling").Align().String("Tile count").Align().String("").Align();
        b.String("input.Mode == 1").Align();
        b.Int(7);
        // All four scalars are written whatever the input's type, followed by the texture
        // reference, which is empty here.
        b.Float(4.0f).Float(0.0f).Float(0.0f).Float(-1.5f).Int(0).Int64(0); // value
        b.Int(4).UInt(2).UInt(77);
        b.Int(2).String("X").Align().String("Long").Align();
        b.Float(1.0f).Float(16.0f).Float(0.5f).UInt(0x12);
        b.Int(3).UInt(10).UInt(20).UInt(30);
        b.Int(2).Int(2).String("Two").Align().Int(4).String("Four!").Align();
        b.String("Tiles").Align();
        b.Int(100);
        for (int i = 0; i < 16; ++i)
            b.Byte((uint8_t)(i * 17));
        return b.GetBytes();
    }
};

TEST_F(ProceduralMaterialTransferTest, TheStreamedImageFollowsTheMaterialFieldsWithEveryPadding)
{
    ProceduralMaterial* material = NewMaterial();
    FixtureMaterial::Fill(*material);
    // The plain material must have the same name as the procedural one, since the name is part of
    // the bytes both begin with.
    Orvel::Material* plain = static_cast<Orvel::Material*>(Produce(Orvel::Material::GetClassIDStatic()));
    plain->SetName("Tiles");
    const dynamic_array<uint8_t> materialPart = WriteStreamed(*plain);

    const dynamic_array<uint8_t> written = WriteStreamed(*material);
    const std::vector<uint8_t> expected = FixtureMaterial::Expected(materialPart);
    EXPECT_EQ(expected, std::vector<uint8_t>(written.begin(), written.end()));

    // Reading the image back gives the same fields; the input is to be pushed.
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "swapped" : "native");
        dynamic_array<uint8_t> bytes = swap ? WriteStreamed<true>(*material) : written;
        ProceduralMaterial* copy = NewMaterial("");
        // The count of bytes read must equal the size of the image, so a field skipped or read
        // twice fails even if the values happen to match.
        EXPECT_EQ(bytes.size(), swap ? ReadStreamed<true>(bytes, *copy) : ReadStreamed(bytes, *copy));
        EXPECT_EQ(8, copy->GetWidth());
        EXPECT_EQ(7, copy->GetHeight());
        ASSERT_EQ(1u, copy->GetTextures().size());
        EXPECT_EQ(321, copy->GetTextures()[0].GetInstanceID());
        EXPECT_EQ(0x1000u, copy->GetFlags());
        EXPECT_EQ(4, copy->GetLoadingBehavior());
        ASSERT_EQ(1u, copy->GetSubstanceInputs().size());
        const SubstanceInput& input = copy->GetSubstanceInputs()[0];
        EXPECT_EQ("input.Mode == 1", std::string(input.visibleIf.c_str()));
        EXPECT_EQ(-1.5f, input.value.scalar[3]);
        EXPECT_EQ(77u, input.internalIdentifier);
        EXPECT_EQ(0u, input.shuffledIdentifier);
        EXPECT_EQ(2u, input.componentLabels.size());
        EXPECT_EQ(16.0f, input.maximum);
        // 0x12 was written; the read adds 0x8 and gives 0x1A.
        EXPECT_EQ(0x1Au, input.flags);
        EXPECT_EQ((std::set<unsigned>{10, 20, 30}), input.alteredTexturesUID);
        ASSERT_EQ(2u, input.enumValues.size());
        EXPECT_EQ(4, input.enumValues[1].value);
        EXPECT_EQ("Four!", std::string(input.enumValues[1].text.c_str()));
        EXPECT_EQ("Tiles", std::string(copy->GetPrototypeName().c_str()));
        EXPECT_EQ(100, copy->GetAnimationUpdateRate());
        EXPECT_EQ(0, std::memcmp(material->GetHash().hashData.bytes, copy->GetHash().hashData.bytes, 16));
    }
}

TEST_F(ProceduralMaterialTransferTest, TheInputChangedBitIsStoredButNeverSurvivesATransfer)
{
    ProceduralMaterial* material = NewMaterial();
    material->SetFlags(0x20000 | 0x1000);
    dynamic_array<uint8_t> bytes = WriteStreamed(*material);
    // The write itself clears 0x20000 in memory, although the bytes just written still hold it.
    EXPECT_EQ(0x1000u, material->GetFlags());

    // The stored word is the one memory held before the write.
    ProceduralMaterial* probe = NewMaterial();
    // This pattern has neither 0x1 nor 0x20000 set, so it is written unchanged and can be searched
    // for. Both materials have the same name and fields, so the place found in one image is also
    // the place of the flags in the other.
    probe->SetFlags(0xA5A5A5A4u);
    const dynamic_array<uint8_t> probeBytes = WriteStreamed(*probe);
    ASSERT_EQ(bytes.size(), probeBytes.size());
    size_t flagsAt = bytes.size();
    for (size_t at = 0; at + 4 <= probeBytes.size(); ++at)
    {
        uint32_t word;
        std::memcpy(&word, probeBytes.data() + at, 4);
        if (word == 0xA5A5A5A4u)
            flagsAt = at;
    }
    ASSERT_LT(flagsAt, bytes.size());
    uint32_t stored;
    std::memcpy(&stored, bytes.data() + flagsAt, 4);
    EXPECT_EQ(0x21000u, stored);

    ProceduralMaterial* copy = NewMaterial();
    ReadStreamed(bytes, *copy);
    EXPECT_EQ(0x1000u, copy->GetFlags());

    ProceduralMaterial* built = NewMaterial();
    built->SetFlags(0x20000);
    // Building a type tree runs over the object's fields as a transfer does, and so clears the bit
    // without any bytes being written.
    GenerateTypeTree(*built);
    EXPECT_EQ(0u, built->GetFlags());
}

TEST_F(ProceduralMaterialTransferTest, AStreamedReadTakesTheStoredBehaviourOverTheOldBit)
{
    // The image carries both the old bit, which alone would mean behaviour 1, and the behaviour 3.
    // The read keeps 3 and drops the bit.
    ProceduralMaterial* material = NewMaterial();
    material->SetFlags(0x1);
    material->SetLoadingBehavior(3);
    dynamic_array<uint8_t> bytes = WriteStreamed(*material);
    EXPECT_EQ(0x1u, material->GetFlags()); // a write leaves the old bit alone

    ProceduralMaterial* copy = NewMaterial();
    ReadStreamed(bytes, *copy);
    EXPECT_EQ(3, copy->GetLoadingBehavior());
    EXPECT_EQ(0u, copy->GetFlags());
}

TEST_F(ProceduralMaterialTransferTest, BuildingTheTypeTreeFillsAnEmptyPrototypeNameAndNamesTheFields)
{
    ProceduralMaterial* material = NewMaterial("Rock");
    SubstanceInput input;
    input.flags = 0x4;
    material->GetSubstanceInputs().push_back(input);
    const TypeTree tree = GenerateTypeTree(*material);
    EXPECT_EQ("Rock", std::string(material->GetPrototypeName().c_str()));
    // The cached bit 0x4 is still there and 0x8 was not added: only a read changes an input's
    // flags.
    EXPECT_EQ(0x4u, material->GetSubstanceInputs()[0].flags);

    std::vector<std::string> fields;
    // Walks only the direct children of the root, so fields nested in inputs or references are not
    // listed.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    const std::vector<std::string> tail = {"m_Width:int",
                                           "m_Height:int",
                                           "m_GenerateMipmaps:bool",
                                           "m_Textures:vector",
                                           "m_Flags:unsigned int",
                                           "m_LoadingBehavior:int",
                                           "m_SubstancePackage:PPtr<SubstanceArchive>",
                                           "m_Inputs:vector",
                                           "m_PrototypeName:string",
                                           "m_AnimationUpdateRate:int",
                                           "m_Hash:Hash128"};
    ASSERT_GE(fields.size(), tail.size());
    // Only the last fields are compared, because those of the base material come before them.
    EXPECT_EQ(tail, std::vector<std::string>(fields.end() - (long)tail.size(), fields.end()));
    EXPECT_EQ(6, tree.Root().GetNode().m_Version);
}

TEST_F(ProceduralMaterialTransferTest, ReadInputsAreNeverCachedAndAlwaysPushed)
{
    // Each pair is the flags written and the flags read: 0x4 is removed and 0x8 is set, the rest
    // is kept. So 0xC gives 0x8, and 0x13 gives 0x1B.
    const uint32_t cases[][2] = {{0x4, 0x8}, {0x13, 0x1B}, {0x0, 0x8}, {0xC, 0x8}, {0xFFFFFFF0u, 0xFFFFFFF8u}};
    for (const auto& c : cases)
    {
        SubstanceInput input;
        input.flags = c[0];
        dynamic_array<uint8_t> bytes = WriteStreamed(input);
        EXPECT_EQ(c[0], input.flags);
        SubstanceInput read;
        // The target starts with entries in its containers, and the stored ones are empty: a read
        // must replace what is there and not add to it.
        read.alteredTexturesUID = {5};
        read.enumValues.resize(3);
        read.componentLabels = {"a"};
        EXPECT_EQ(bytes.size(), ReadStreamed(bytes, read));
        EXPECT_EQ(c[1], read.flags) << std::hex << c[0];
        EXPECT_TRUE(read.alteredTexturesUID.empty());
        EXPECT_TRUE(read.enumValues.empty());
        EXPECT_TRUE(read.componentLabels.empty());
    }
}
}
