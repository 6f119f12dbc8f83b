// Mesh renderers with what higher areas add: the legacy particle emitter a
// filter feeds its mesh to, and the renderer scene a renderer enters.

#include "Runtime/Meshes/Tests/MeshRendererTestSupport.h"

TEST_F(MeshRendererTest, FilterPushesItsMeshToTheRendererAndTheEmitter)
{
    Mesh* rock = NewMesh("Rock");
    Orvel::GameObject& go = NewObjectWith(true, false);
    FilterOf(go).SetSharedMesh(PPtr<Mesh>(rock));
    AddComponentUnchecked(go, ClassTraits_MeshRenderer::kClassID, nullptr, nullptr);
    EXPECT_EQ(rock, RendererOf(go).GetCachedMesh()) << "a renderer added after the filter gets the mesh at once";

    Orvel::Component* emitter = AddComponentUnchecked(go, kMeshParticleEmitterClassID, nullptr, nullptr);
    ASSERT_NE(nullptr, emitter);
    FilterOf(go).SetSharedMesh(PPtr<Mesh>(rock));
    EXPECT_EQ(rock->GetInstanceID(), GetMeshParticleEmitterMeshReference(*emitter)->GetInstanceID());
    FilterOf(go).SetSharedMesh(PPtr<Mesh>());
    EXPECT_EQ(nullptr, RendererOf(go).GetCachedMesh());
    EXPECT_EQ(0, GetMeshParticleEmitterMeshReference(*emitter)->GetInstanceID());
}

TEST_F(MeshRendererTest, WithoutARendererSceneARendererStaysOutOfOne)
{
    const RendererSceneHooks saved = gRendererSceneHooks;
    gRendererSceneHooks = RendererSceneHooks();
    Orvel::GameObject& go = NewObjectWith(true, true);
    MeshRenderer& renderer = RendererOf(go);
    FilterOf(go).SetSharedMesh(PPtr<Mesh>(NewMesh("Rock")));
    Renderer::UpdateAllRenderersInternal(true);
    EXPECT_FALSE(renderer.IsInScene());
    renderer.SetEnabled(false);
    renderer.SetEnabled(true);
    Renderer::UpdateAllRenderersInternal(true);
    EXPECT_FALSE(renderer.IsInScene());
    gRendererSceneHooks = saved;

    // With the scene's table back, the renderer enters at the next pass after it is enabled.
    renderer.SetEnabled(false);
    renderer.SetEnabled(true);
    Renderer::UpdateAllRenderersInternal(true);
    EXPECT_TRUE(renderer.IsInScene());
    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsInScene());
}
