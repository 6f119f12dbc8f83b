/*
 * Checks how GpuProgramParameters turns property sheets into the packed byte block of a program,
 * and how parameters are collected, sorted and found. The block holds value records up to an end
 * marker, the same again for each constant buffer, a texture count with its records, then buffer
 * records up to a last end marker. The fixture installs a recording device, and tests read the
 * block back by byte offset. Since preparing appends, a test that reuses the buffer clears it
 * first. The last test covers which program types can be used and created.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/ShaderNames/FastPropertyName.h"

namespace
{
// Ends each list of value records and the buffer list. It stands where a record's first word would
// be, so no record may start with this value.
const uint32_t kEnd = 0xFFFFFFFFu;

class GpuProgramParamsTest : public ::testing::Test
{
protected:
    explicit GpuProgramParamsTest(GfxDeviceRenderer renderer = kGfxRendererOpenGLCore) : device(renderer) {}
    // The caps are global and a test may change them, so they are saved here and put back in
    // TearDown. TearDown also clears both device pointers, because the device is a member and dies
    // with the fixture.
    void SetUp() override
    {
        Lumora::CommonPropertyNames::StaticInitialize();
        m_SavedCaps = GetGraphicsCaps();
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
    }
    void TearDown() override
    {
        SetRealGfxDevice(nullptr);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }

    // Fields not set here, such as index and array size, keep their defaults. Column and row
    // counts are cut to 8 bits.
    static GpuProgramParameters::ValueParameter Value(int name, int cols, int rows = 1, bool matrix = false)
    {
        GpuProgramParameters::ValueParameter p;
        p.name = name;
        p.colCount = (uint8_t)cols;
        p.rowCount = (uint8_t)rows;
        p.isMatrix = matrix;
        return p;
    }
    // Copies instead of casting, because an offset need not be aligned: one test reads a word at
    // offset 6.
    static uint32_t U32(const dynamic_array<uint8_t>& b, size_t at)
    {
        uint32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    }
    static float F32(const dynamic_array<uint8_t>& b, size_t at)
    {
        float v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    }

    RecordingGfxDevice device;
    // The sheets keep their values for the whole test, so a later block still sees what an earlier
    // one set.
    ShaderPropertySheet local, global;
    dynamic_array<uint8_t> buffer;

private:
    GraphicsCaps m_SavedCaps;
};

TEST_F(GpuProgramParamsTest, PackedBlockLayouts)
{
    {
        GpuProgramParameters params;
        params.AddValueParam(Value(100, 4));
        params.AddTextureParam(GpuProgramParameters::TextureParameter{ 101, 3, 5, kTexDim2D });
        local.SetVector(100, Vector4f(1, 2, 3, 4));
        local.SetTextureWithNoAuxiliaryProperties(101, 77, kTexDim2D);
        buffer.clear();
        params.PrepareValues(&local, nullptr, buffer);
        // 44 bytes: a value record of 20 (a 4-byte position and 4 floats), end marker 4, texture
        // count 4, texture record 12, last end marker 4.
        ASSERT_EQ(44u, buffer.size());
        EXPECT_EQ(0u, U32(buffer, 0));
        EXPECT_EQ((std::vector<float>{ 1, 2, 3, 4 }),
                  (std::vector<float>{ F32(buffer, 4), F32(buffer, 8), F32(buffer, 12), F32(buffer, 16) }));
        EXPECT_EQ(kEnd, U32(buffer, 20));
        EXPECT_EQ(1u, U32(buffer, 24));
        GfxTextureParam record;
        std::memcpy(&record, buffer.data() + 28, 12);
        EXPECT_EQ(3, record.nameIndex);
        EXPECT_EQ(5, record.samplerIndex);
        EXPECT_EQ(77u, (uint32_t)record.textureID);
        EXPECT_EQ(kEnd, U32(buffer, 40));
    }
    // Record sizes: 3x3 matrix 68, float2 20, float 20 with 12 zero bytes, array of 2 like a matrix.
    const struct
    {
        GpuProgramParameters::ValueParameter param;
        int arraySize;
        size_t recordBytes;
    } cases[] = {
        { Value(110, 3, 3, true), 1, 68 },
        { Value(111, 2), 1, 20 },
        { Value(112, 1), 1, 20 },
        { Value(113, 4), 2, 68 },
    };
    for (const auto& c : cases)
    {
        GpuProgramParameters params;
        GpuProgramParameters::ValueParameter p = c.param;
        p.arraySize = c.arraySize;
        params.AddValueParam(p);
        // Only 112 has a value in the sheet. The other cases show that a parameter without a value
        // still gets a record of full size.
        local.SetFloat(112, 9.0f);
        buffer.clear();
        params.PrepareValues(&local, nullptr, buffer);
        // The 12 bytes after the record are the end marker, a texture count of 0 and the last end
        // marker.
        EXPECT_EQ(c.recordBytes + 12, buffer.size()) << p.name;
        EXPECT_EQ(kEnd, U32(buffer, c.recordBytes));
        if (p.name == 112)
        {
            EXPECT_EQ(9.0f, F32(buffer, 4));
            EXPECT_EQ((std::vector<uint32_t>{ 0, 0, 0 }),
                      (std::vector<uint32_t>{ U32(buffer, 8), U32(buffer, 12), U32(buffer, 16) }));
        }
    }
    {
        // Null for both sheets is allowed, and even an empty set writes these three words, so a
        // reader always finds the ends of both lists.
        GpuProgramParameters params; // nothing at all
        buffer.clear();
        params.PrepareValues(nullptr, nullptr, buffer);
        EXPECT_EQ((std::vector<uint32_t>{ kEnd, 0, kEnd }),
                  (std::vector<uint32_t>{ U32(buffer, 0), U32(buffer, 4), U32(buffer, 8) }));
    }
}

TEST_F(GpuProgramParamsTest, BuffersConstantBuffersAndAppending)
{
    GpuProgramParameters buffers;
    buffers.AddBufferParam(0, "_OnlyBuffer", nullptr, -1, 0);
    // The name was given as text, so its number is read back from the parameter. The 8-byte buffer
    // record holds index 0 and the ID 42 found in the global sheet.
    global.SetComputeBuffer(buffers.GetBufferParams()[0].name, 42);
    buffers.PrepareValues(nullptr, &global, buffer);
    EXPECT_EQ((std::vector<uint32_t>{ kEnd, 0, 0, 42, kEnd }),
              (std::vector<uint32_t>{ U32(buffer, 0), U32(buffer, 4), U32(buffer, 8), U32(buffer, 12),
                                      U32(buffer, 16) }));

    GpuProgramParameters cbs;
    // The constant buffers must exist before parameters are added to them by position, 0 and 1
    // here.
    cbs.GetConstantBuffers().resize(2);
    cbs.AddVectorParam(0, 0, 4, "_InBufferA", 0, nullptr);
    cbs.AddVectorParam(16, 0, 4, "_InBufferB", 1, nullptr);
    buffer.clear();
    cbs.PrepareValues(nullptr, nullptr, buffer);
    // The loose values come first, here only an end marker at 0. Each constant buffer follows with
    // one 20-byte record and its own marker, at 24 and 48; the texture count is at 52.
    ASSERT_EQ(4u + 20 + 4 + 20 + 4 + 4 + 4, buffer.size());
    EXPECT_EQ(kEnd, U32(buffer, 0));
    EXPECT_EQ(kEnd, U32(buffer, 24));
    EXPECT_EQ(kEnd, U32(buffer, 48));
    EXPECT_EQ(0u, U32(buffer, 52));

    // Appends after what is there; patch offsets are positions plus the base offset.
    GpuProgramParameters one;
    one.AddValueParam(Value(120, 4));
    buffer.clear();
    // Six bytes put the record at an odd place on purpose: nothing is padded, so it starts at 6.
    // Its value starts 4 bytes later, at 10, which with the base offset 1000 gives the patch
    // offset 1010.
    buffer.resize_initialized(6, 0xAB);
    GfxPatchInfo patches;
    EXPECT_TRUE(one.PrepareValues(nullptr, nullptr, buffer, &patches, 1000));
    EXPECT_EQ(0xABu, buffer[5]);
    EXPECT_EQ(0u, U32(buffer, 6));
    ASSERT_EQ(1u, patches.patches[kShaderPropVector].size());
    EXPECT_EQ(1000u + 10u, patches.patches[kShaderPropVector][0].patchOffset);
}

// Runs one set through every source a value can have: the local sheet, the global sheet, the
// device's built-ins, or none. The names are added in ascending order, so the records follow the
// order of the calls: 130 at 0, 131 at 20, 132 at 40, the matrix 133 at 60 and the built-in at
// 128.
TEST_F(GpuProgramParamsTest, PreparersAndPatches)
{
    GpuProgramParameters params;
    params.AddValueParam(Value(130, 1));              // missing
    params.AddValueParam(Value(131, 4));              // local
    params.AddValueParam(Value(132, 4));              // global
    params.AddValueParam(Value(133, 4, 4, true));     // missing matrix
    params.AddValueParam(Value(0x40000000 | 2, 4));   // built-in vector 2
    params.AddTextureParam(GpuProgramParameters::TextureParameter{ 134, 0, 0, kTexDim2D }); // missing
    params.AddBufferParam(0, "_PreparerBuffer", nullptr, -1, 0);
    params.AddBufferParam(1, "_PreparerBuffer2", nullptr, -1, 0);
    const int buffer0 = params.GetBufferParams()[0].name;
    local.SetVector(131, Vector4f(1, 1, 1, 1));
    global.SetFloat(0, 5.0f); // pushes the next value off offset 0
    global.SetVector(132, Vector4f(2, 2, 2, 2));
    local.SetVector(0x40000000 | 2, Vector4f(8, 8, 8, 8)); // never read: built-ins come from the device
    device.GetBuiltinParamValues().SetVectorParam(2, Vector4f(3, 3, 3, 3));
    // A local ID of 0 counts as not set, so the global 55 must win.
    local.SetComputeBuffer(buffer0, 0);
    global.SetComputeBuffer(buffer0, 55);

    GfxPatchInfo patches;
    bool missing = false;
    params.PrepareValues(&local, &global, buffer, &patches, 0, &missing);
    const std::vector<GpuProgramParameters::ValueParameter>& list = params.GetValueParams();
    ASSERT_EQ(5u, list.size());
    EXPECT_EQ(0x40000000 | 2, list.back().name);
    // Records: 130 (missing float 0), 131, 132, 133 (identity), built-in.
    EXPECT_EQ(0.0f, F32(buffer, 4));
    EXPECT_EQ(1.0f, F32(buffer, 24));
    EXPECT_EQ(2.0f, F32(buffer, 44));
    // A matrix without a value is written as identity, whereas a float without one is written as
    // 0.
    EXPECT_EQ(1.0f, F32(buffer, 64));  // identity [0][0]
    EXPECT_EQ(0.0f, F32(buffer, 68));
    EXPECT_EQ(3.0f, F32(buffer, 128 + 4));
    // The value records end at 148. The end marker, the texture count and one 12-byte texture
    // record follow, so the buffers start at 168. The texture without a value still takes its
    // record.
    const size_t buffersAt = 148 + 4 + 4 + 12;
    EXPECT_EQ(55u, U32(buffer, buffersAt + 4)); // local ID 0: taken from the global sheet

    // A value found nowhere is still listed for patching, with sheet offset -1. Its patch offset 4
    // is the start of record 0 plus the 4-byte position word.
    ASSERT_EQ(1u, patches.patches[kShaderPropFloat].size());
    EXPECT_EQ(-1, patches.patches[kShaderPropFloat][0].sheetOffset);
    EXPECT_EQ(4u, patches.patches[kShaderPropFloat][0].patchOffset);
    ASSERT_EQ(2u, patches.patches[kShaderPropVector].size()); // global 132 and the built-in, not local 131
    EXPECT_EQ(132u, patches.patches[kShaderPropVector][0].name);
    EXPECT_EQ(global.FindPropertyOffset(132, ShaderPropertySheet::kVector),
              patches.patches[kShaderPropVector][0].sheetOffset);
    // For a built-in this field holds the built-in's number, 2, and not an offset into a sheet.
    EXPECT_EQ(2, patches.patches[kShaderPropVector][1].sheetOffset);
    ASSERT_EQ(1u, patches.patches[kShaderPropMatrix].size());
    EXPECT_EQ(-1, patches.patches[kShaderPropMatrix][0].sheetOffset);
    EXPECT_TRUE(patches.patches[kShaderPropTexture].empty()); // a missing texture sets the flag instead
    EXPECT_TRUE(missing);
    EXPECT_EQ(2u, patches.patches[kShaderPropBuffer].size()); // global 55 and the missing second one

    buffer.clear();
    // Set to true beforehand, so that the check proves the call writes the flag and does not
    // merely leave it alone.
    missing = true;
    params.PrepareValues(&local, &global, buffer, nullptr, 0, &missing);
    EXPECT_FALSE(missing); // without patch information the flag stays false
}

TEST_F(GpuProgramParamsTest, OverridingValuesWriteOnlyWhatTheSheetHolds)
{
    GpuProgramParameters params;
    params.AddValueParam(Value(140, 1));
    params.AddValueParam(Value(141, 1));
    params.AddValueParam(Value(142, 1));
    params.AddTextureParam(GpuProgramParameters::TextureParameter{ 143, 0, 0, kTexDim2D });
    params.AddBufferParam(0, "_OverrideBuffer", nullptr, -1, 0);
    ShaderPropertySheet sheet;
    sheet.SetFloat(141, 6.0f);
    params.PrepareOverridingValues(sheet, buffer);
    // Only 141 gets a record; parameters the sheet lacks write nothing, unlike in PrepareValues.
    // That leaves 20 bytes and the three closing words. The record's first word is 1, the place of
    // 141 in the full list, not its place among the records written.
    ASSERT_EQ(20u + 4 + 4 + 4, buffer.size());
    EXPECT_EQ(1u, U32(buffer, 0));
    EXPECT_EQ(6.0f, F32(buffer, 4));
    EXPECT_EQ((std::vector<uint32_t>{ kEnd, 0, kEnd }),
              (std::vector<uint32_t>{ U32(buffer, 20), U32(buffer, 24), U32(buffer, 28) }));
}

TEST_F(GpuProgramParamsTest, BuildingASet)
{
    GpuProgramParameters params;
    PropertyNamesSet names;
    // A built-in name goes to the built-in table with its index 3, and neither to the value list
    // nor to the name set.
    params.AddMatrixParam(3, 0, "glstate_matrix_mvp", 4, 4, -1, &names);
    EXPECT_TRUE(params.GetValueParams().empty());
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(3, params.GetBuiltinParams().mat[0].gpuIndex);

    params.AddVectorParam(0, 0, 4, "_SetNameB", -1, &names);
    params.AddVectorParam(1, 0, 4, "_SetNameA", -1, &names);
    params.AddTextureParam(0, 0, "_SetNameB", kTexDim2D, &names);
    const int a = Lumora::FastPropertyName("_SetNameA").index;
    const int b = Lumora::FastPropertyName("_SetNameB").index;
    // _SetNameB was added as a vector and as a texture but is held once. The set is ordered by
    // name number, which depends on which name was registered first, hence min and max.
    EXPECT_EQ((std::vector<int>{ std::min(a, b), std::max(a, b) }), std::vector<int>(names.begin(), names.end()));

    // GL family: position = binding, with placeholders; elsewhere appended.
    GpuProgramParameters gl;
    // Binding 2 as the first buffer fills places 0 and 1 with placeholders named -1.
    gl.AddBufferParam(2, "_SetBuffer", nullptr, -1, 0);
    ASSERT_EQ(3u, gl.GetBufferParams().size());
    EXPECT_EQ(-1, gl.GetBufferParams()[0].name);
    EXPECT_EQ(-1, gl.GetBufferParams()[1].counterIndex);
    EXPECT_EQ(-1, gl.GetBufferParams()[1].counterOffset);
    EXPECT_EQ(2, gl.GetBufferParams()[2].index);
    RecordingGfxDevice metal(kGfxRendererMetal);
    // Only the real device is swapped, so it is the one that decides between the two layouts. It
    // has to be set back before this local device goes out of scope.
    SetRealGfxDevice(&metal);
    GpuProgramParameters other;
    other.AddBufferParam(2, "_SetBuffer", nullptr, -1, 0);
    ASSERT_EQ(1u, other.GetBufferParams().size());
    EXPECT_EQ(2, other.GetBufferParams()[0].index);
    SetRealGfxDevice(&device);
}

// The status goes from 0 (empty) to 1 (parameters added) to 2 (ready), and FindParam finds nothing
// before 2. Names are compared as signed numbers: the one with the top bit set is negative and
// comes first, though as unsigned it would come last.
TEST_F(GpuProgramParamsTest, MakeReadySortsSignedAndFindsByTheTable)
{
    GpuProgramParameters params;
    EXPECT_EQ(0, params.GetStatus());
    params.AddValueParam(Value(0x40000000 | 1, 4));
    params.AddValueParam(Value(5, 4));
    params.AddValueParam(Value((int)(0x80000000u | 3), 4, 4, true));
    EXPECT_EQ(1, params.GetStatus());
    EXPECT_EQ(nullptr, params.FindParam(5)); // no MakeReady yet
    params.MakeReady();
    EXPECT_EQ(2, params.GetStatus());
    const std::vector<GpuProgramParameters::ValueParameter>& list = params.GetValueParams();
    EXPECT_EQ((std::vector<int>{ (int)(0x80000000u | 3), 5, 0x40000000 | 1 }),
              (std::vector<int>{ list[0].name, list[1].name, list[2].name }));
    // Starts at 7 to show that FindParam overwrites it: -1 means a loose parameter, otherwise it
    // is the constant buffer's position.
    int cb = 7;
    ASSERT_NE(nullptr, params.FindParam(5, &cb));
    EXPECT_EQ(-1, cb);
    EXPECT_EQ(&list[1], params.FindParam(5));

    params.GetConstantBuffers().resize(1);
    params.AddVectorParam(32, 0, 4, "_InCB", 0, nullptr);
    params.MakeReady();
    const int inCB = Lumora::FastPropertyName("_InCB").index;
    ASSERT_NE(nullptr, params.FindParam(inCB, &cb));
    EXPECT_EQ(0, cb);
    EXPECT_EQ(32, params.FindParam(inCB)->index);

    GpuProgramParameters copy;
    // The copy takes over the ready state and can be searched without a MakeReady of its own.
    copy = params;
    EXPECT_EQ(2, copy.GetStatus());
    EXPECT_NE(nullptr, copy.FindParam(inCB));

    params.AddTextureParam(GpuProgramParameters::TextureParameter{ 9, 0, 0, kTexDim2D });
    // The dimension has to match exactly; kTexDimAny does not act as a wildcard here.
    EXPECT_EQ(nullptr, params.FindTextureParam(9, kTexDimAny));
    EXPECT_NE(nullptr, params.FindTextureParam(9, kTexDim2D));
}

TEST_F(GpuProgramParamsTest, CreationByTheTable)
{
    // This is a reference to the global caps, so each change takes effect at once for the next
    // check. TearDown restores them.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.gles.level = 9;
    caps.gles.hasES2Compatibility = false;
    caps.gles.hasES3Compatibility = false;
    caps.gles.hasES31Compatibility = false;
    EXPECT_EQ(0, CheckGpuProgramUsable((ShaderGpuProgramType)6));
    EXPECT_EQ(0, CheckGpuProgramUsable((ShaderGpuProgramType)7));
    EXPECT_EQ(1, CheckGpuProgramUsable((ShaderGpuProgramType)8));
    EXPECT_EQ(1, CheckGpuProgramUsable((ShaderGpuProgramType)5));
    EXPECT_EQ(1, CheckGpuProgramUsable((ShaderGpuProgramType)4));
    caps.gles.hasES3Compatibility = true;
    // Only the ES3 flag has changed since the check above, and it alone turns type 4 from usable
    // to unusable.
    EXPECT_EQ(0, CheckGpuProgramUsable((ShaderGpuProgramType)4));

    dynamic_array<uint8_t> code;
    {
        GfxTestLogCapture log;
        CreateGpuProgramOutput output;
        // Types 15 and 23 give null without a word, while 25 is an unknown type and logs exactly
        // one message. The inner block ends this capture before the next one starts.
        EXPECT_EQ(nullptr, CreateGpuProgram((ShaderGpuProgramType)15, code, output));
        EXPECT_EQ(nullptr, CreateGpuProgram((ShaderGpuProgramType)23, code, output));
        EXPECT_TRUE(log.messages.empty());
        EXPECT_EQ(nullptr, CreateGpuProgram((ShaderGpuProgramType)25, code, output));
        ASSERT_EQ(1u, log.messages.size());
        EXPECT_EQ("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled "
                  "shader asset from an old Orvel version.",
                  log.messages[0].first);
        // Tests only bit 512 of the message's flags and leaves the others open.
        EXPECT_EQ(512, log.messages[0].second & 512);
    }
    RecordingGfxDevice null(kGfxRendererNull);
    SetGfxDevice(&null);
    SetRealGfxDevice(&null);
    GfxTestLogCapture log;
    CreateGpuProgramOutput output;
    // With a null device no type is usable, not even 5 and 8, which passed above. Creation must
    // fail silently, as this is no error.
    for (int type : { 1, 5, 8, 23 })
    {
        EXPECT_EQ(0, CheckGpuProgramUsable((ShaderGpuProgramType)type));
        EXPECT_EQ(nullptr, CreateGpuProgram((ShaderGpuProgramType)type, code, output));
    }
    EXPECT_TRUE(log.messages.empty());
    // The null device is a local of this test, so both pointers must leave it before it is
    // destroyed.
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
}
} // namespace
