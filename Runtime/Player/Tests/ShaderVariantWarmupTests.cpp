// A shader variant collection's warm-up asks the vertex format source that the
// mesh area installs at start-up.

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

using namespace ShaderTests;

namespace
{
// Warms up a two-variant shader collection twice, first with no vertex format source and then with
// a recording one, and checks that both passes are applied either way. The recorder appends each
// requested channel mask to this shared list, which the test clears before each warm-up and reads
// after it. The source found at the start goes back in at the end.
std::vector<uint32_t> s_RequestedFormatMasks;

/// A format source that records what the warm-up asks for and has no format to give.
MeshVertexFormat* RecordFormatRequest(uint32_t channelMask)
{
    s_RequestedFormatMasks.push_back(channelMask);
    return nullptr;
}
}

TEST_F(ShaderVariantCollectionTest, WarmupAsksTheInstalledFormatSourceAndAppliesPassesWithoutOne)
{
    const DefaultVertexFormatFunction installed = GetWarmupVertexFormatFunction();
    EXPECT_NE(nullptr, installed) << "the mesh area's format manager installs itself at start-up";
    Shader* shader = MakeShader();
    ASSERT_NE(nullptr, shader->GetParsedShader());
    m_Collection->AddVariant(shader, Lumora::kPassForwardBase, ShaderKeywordSet());
    m_Collection->AddVariant(shader, Lumora::kPassForwardAdd, ShaderKeywordSet());

    struct Case
    {
        DefaultVertexFormatFunction source;
        size_t requests;
    };
    // With no source nothing can be recorded, hence 0; the recorder is asked once for each of the
    // two variants, hence 2.
    const Case cases[] = { { nullptr, 0 }, { &RecordFormatRequest, 2 } };
    for (const Case& c : cases)
    {
        SetWarmupVertexFormatFunction(c.source);
        s_RequestedFormatMasks.clear();
        // The result is dropped: reading the count also restarts it, so the check below sees this
        // round's passes alone.
        AppliedPasses();
        // Adding and removing a third variant changes the collection between warm-ups yet leaves
        // the same two variants to apply.
        m_Collection->AddVariant(shader, Lumora::kPassAlways, ShaderKeywordSet());
        m_Collection->RemoveVariant(shader, Lumora::kPassAlways, ShaderKeywordSet());
        m_Collection->WarmupShaders();
        EXPECT_EQ(2, AppliedPasses()) << "every pass is applied with or without a format source";
        ASSERT_EQ(c.requests, s_RequestedFormatMasks.size());
        // 159 is 1 + 2 + 4 + 8 + 16 + 128, one bit for each channel asked for.
        for (uint32_t mask : s_RequestedFormatMasks)
            EXPECT_EQ(159u, mask) << "channels 0-4 and 7";
        EXPECT_FALSE(device.IsInsideFrame());
    }
    SetWarmupVertexFormatFunction(installed);
}
