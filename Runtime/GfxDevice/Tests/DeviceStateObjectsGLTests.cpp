/*
 * Checks how render state is turned into OpenGL values and cached. The lookup functions in
 * legacyGL map an engine value to an enumerant and give 0 for a value out of range.
 * StateObjectCacheGL returns one object for equal descriptions, and its depth and stencil objects
 * carry the enumerants already translated. Callers may hold on to the returned pointers, so the
 * objects have to stay put while the cache grows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/opengl/DeviceStateObjectsGL.h"

// GL enumerant values are spelled out: GLEW's header cannot share a unity batch
// with the other GL headers the tests include.
TEST(DeviceStateObjectsGLTest, TranslationTables)
{
    // The position in values is the engine value passed to lookUp, so a reordered engine enum
    // fails here.
    struct Table
    {
        const char* name;
        uint32_t (*lookUp)(int);
        std::vector<uint32_t> values;
    };
    // Zero is also a proper result for some entries, such as stencil op 1, blend mode 0 and
    // topology 5. A caller can't take 0 alone as a sign of bad input.
    const Table tables[] = {
        {"compare", legacyGL::CompareFunctionGL, {0x0200, 0x0200, 0x0201, 0x0202, 0x0203, 0x0204, 0x0205, 0x0206, 0x0207}},
        {"stencil op", legacyGL::StencilOpGL, {0x1E00, 0, 0x1E01, 0x1E02, 0x1E03, 0x150A, 0x8507, 0x8508}},
        {"blend mode", legacyGL::BlendModeGL,
         {0, 1, 0x0306, 0x0300, 0x0307, 0x0302, 0x0301, 0x0304, 0x0305, 0x0308, 0x0303}},
        {"topology", legacyGL::PrimitiveTypeGL, {4, 5, 7, 1, 3, 0}},
    };
    for (const Table& table : tables)
    {
        for (size_t i = 0; i < table.values.size(); ++i)
            EXPECT_EQ(table.values[i], table.lookUp(static_cast<int>(i))) << table.name << " " << i;
        // Tries the value just below the range and the one just past its end.
        EXPECT_EQ(0u, table.lookUp(-1)) << table.name;
        EXPECT_EQ(0u, table.lookUp(static_cast<int>(table.values.size()))) << table.name;
    }

    // Only the first five operations have enumerants of their own. The rest of the valid range
    // falls back to 0x8006, and 0 is kept for values outside it.
    const uint32_t firstOps[] = {0x8006, 0x800A, 0x800B, 0x8007, 0x8008};
    for (int op = 0; op < legacyGL::kBlendOpCount; ++op)
        EXPECT_EQ(op < 5 ? firstOps[op] : 0x8006u, legacyGL::BlendOpGL(op)) << op;
    EXPECT_EQ(0u, legacyGL::BlendOpGL(legacyGL::kBlendOpCount));
    EXPECT_EQ(0u, legacyGL::BlendOpGL(-1));
}

namespace
{
// Clears padding bytes along with the members, so descriptions with equal members are also equal
// byte for byte, as the memcmp below needs. T must be a plain struct for this to be allowed.
template<class T>
T ZeroedStateDescription()
{
    T state;
    std::memset(&state, 0, sizeof(state));
    return state;
}
} // namespace

TEST(DeviceStateObjectsGLTest, EqualDescriptionsShareOneObject)
{
    StateObjectCacheGL cache;

    GfxBlendState opaque = ZeroedStateDescription<GfxBlendState>();
    opaque.renderTargetWriteMask = 15;
    opaque.srcBlend = opaque.srcBlendAlpha = 1;
    GfxBlendState alpha = opaque;
    alpha.srcBlend = 5;
    alpha.dstBlend = 10;
    const DeviceBlendStateGL* first = cache.CreateBlendState(opaque);
    EXPECT_EQ(first, cache.CreateBlendState(opaque));
    const DeviceBlendStateGL* second = cache.CreateBlendState(alpha);
    EXPECT_NE(first, second);
    EXPECT_EQ(0, std::memcmp(&alpha, &second->sourceState, sizeof(alpha)));
    // Objects stay where they are while others are added.
    for (uint8_t mask = 0; mask < 15; ++mask)
    {
        // Masks 0 to 14 leave out the 15 that opaque uses, so every pass adds a new object and
        // gives the cache a reason to grow.
        GfxBlendState masked = opaque;
        masked.renderTargetWriteMask = mask;
        cache.CreateBlendState(masked);
    }
    EXPECT_EQ(first, cache.CreateBlendState(opaque));
    EXPECT_EQ(17u, cache.BlendStateCount()); // opaque, alpha and the 15 other masks

    GfxRasterState raster = ZeroedStateDescription<GfxRasterState>();
    raster.depthBias = 2;
    raster.slopeScaledDepthBias = 1.5f;
    const DeviceRasterState* rasterObject = cache.CreateRasterState(raster);
    EXPECT_EQ(rasterObject, cache.CreateRasterState(raster));
    // Changes nothing but the sign, which must be enough to get a separate object.
    raster.slopeScaledDepthBias = -1.5f;
    EXPECT_NE(rasterObject, cache.CreateRasterState(raster));
    EXPECT_EQ(2u, cache.RasterStateCount());
}

TEST(DeviceStateObjectsGLTest, DepthAndStencilObjectsCarryTheirGLValues)
{
    StateObjectCacheGL cache;
    struct DepthCase
    {
        uint8_t function;
        uint32_t gl;
    };
    // Functions 0xFF and 9 lie outside the compare table, which ends at 8. An object is still made
    // for them, with 0 as its enumerant.
    const DepthCase depthCases[] = {{0, 0x0200}, {4, 0x0203}, {8, 0x0207}, {0xFF, 0}, {9, 0}};
    for (const DepthCase& c : depthCases)
    {
        GfxDepthState depth = {true, c.function};
        const DeviceDepthStateGL* object = cache.CreateDepthState(depth);
        EXPECT_EQ(c.gl, object->depthFuncGL) << int(c.function);
        EXPECT_EQ(object, cache.CreateDepthState(depth));
        // The write flag is part of what tells two descriptions apart. With five functions and
        // both settings of the flag, the cache ends up with 10 objects.
        depth.depthWrite = false;
        EXPECT_NE(object, cache.CreateDepthState(depth));
    }
    EXPECT_EQ(10u, cache.DepthStateCount());

    // Within each face the operations all differ, and so do the faces, so a swapped pair of fields
    // can't go unnoticed.
    GfxStencilState stencil = ZeroedStateDescription<GfxStencilState>();
    stencil.stencilEnable = 1;
    stencil.readMask = stencil.writeMask = 0xFF;
    stencil.stencilFuncFront = 3; // equal
    stencil.stencilPassOpFront = 2; // replace
    stencil.stencilFailOpFront = 5; // invert
    stencil.stencilZFailOpFront = 6; // increment with wrap
    stencil.stencilFuncBack = 8; // always
    stencil.stencilPassOpBack = 7; // decrement with wrap
    stencil.stencilFailOpBack = 1; // zero
    stencil.stencilZFailOpBack = 3; // increment
    const DeviceStencilStateGL* object = cache.CreateStencilState(stencil);
    const uint32_t front[] = {object->funcFront, object->failFront, object->depthFailFront, object->passFront};
    const uint32_t back[] = {object->funcBack, object->failBack, object->depthFailBack, object->passBack};
    // Both lists run function, fail, depth fail, pass. On the front, pass op 2 gives 0x1E01 and
    // comes last although it is set before the fail op above.
    const uint32_t expectedFront[] = {0x0202, 0x150A, 0x8507, 0x1E01};
    const uint32_t expectedBack[] = {0x0207, 0, 0x1E02, 0x8508};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expectedFront[i], front[i]) << i;
        EXPECT_EQ(expectedBack[i], back[i]) << i;
    }
    EXPECT_EQ(object, cache.CreateStencilState(stencil));
    EXPECT_EQ(1u, cache.StencilStateCount());
}
