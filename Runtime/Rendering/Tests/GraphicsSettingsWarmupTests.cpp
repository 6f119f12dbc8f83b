/*
 * Drives WarmupPreloadedShaders on a hand-made settings object and judges it by the collection's
 * warmed state and by how many passes were applied.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/Tests/ShaderVariantCollectionTestSupport.h"

// The graphics settings warm up the shader variant collections they preload.

using namespace ShaderTests;

TEST_F(ShaderVariantCollectionTest, GraphicsSettingsWarmTheirPreloadedCollections)
{
    Shader* shader = MakeShader();
    m_Collection->AddVariant(shader, Lumora::kPassForwardBase, ShaderKeywordSet());
    GraphicsSettings* settings = static_cast<GraphicsSettings*>(
        Object::Produce(GraphicsSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // The empty reference comes first, so the warmup has to step over it to reach the real
    // collection.
    settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>());
    settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(m_Collection));
    // Reading the count also restarts it, so this discards earlier passes and the 1 expected below
    // belongs to the warmup alone.
    AppliedPasses();
    settings->WarmupPreloadedShaders();
    EXPECT_TRUE(m_Collection->IsWarmedUp());
    EXPECT_EQ(1, AppliedPasses());
    // A reference to an object of another class is not a collection.
    settings->GetPreloadedShaders().clear();
    settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>());
    // The typed reference is built empty and then pointed at the shader through its instance ID.
    settings->GetPreloadedShaders().back().SetInstanceID(shader->GetInstanceID());
    settings->WarmupPreloadedShaders();
    EXPECT_EQ(0, AppliedPasses());
    DestroySingleObject(settings);
}
