/*
 * Gives GI tests a device to draw on and quads to draw. A test passes a Lumora text and GLSL to
 * GLSLShader, the shader to GIMaterial and the material to QuadRenderer. Each of these records
 * what it made, and TearDown works through the records, users before what they use, and then lets
 * the device go. A derived fixture with resources of its own frees them first and then calls this
 * TearDown.
 */
#pragma once
// The GI tests on the GL core device over Mesa's software rasteriser: the
// device and shader system set up, and the shaders, materials, meshes and
// mesh renderers a test makes destroyed with it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/GfxDevice/Tests/LlvmpipeDevice.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

// The fixture destroys the objects its methods return, so a test must not do so itself: materials
// and meshes are kept as raw pointers and would be destroyed twice.
class GILlvmpipeTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        // On a skip the device stays null, by which TearDown knows that the base class was not set
        // up.
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no surfaceless EGL display";
        GameObjectTest::SetUp();
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        ShaderPassContextStaticInitialize();
        GetMeshVertexFormatManager().ReleaseAll();
        ASSERT_TRUE(StartLlvmpipeDevice(m_Device));
        RenderTextureMap::Initialize();
        SetActiveColorSpaceForTests(kGammaColorSpace);
    }
    // A test's own TearDown releases what it holds first, while the device lives.
    void TearDown() override
    {
        if (m_Device == nullptr)
            return;
        // Game objects go first because their renderers refer to the materials and meshes; the
        // materials go before the shaders they use.
        for (int instanceID : m_MeshObjects)
            DestroyObjectHighLevel(Object::IDToPointer(instanceID), true);
        for (Orvel::Material* material : m_Materials)
            DestroySingleObject(material);
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        // The cached passes come from the shaders, so they are dropped before the shaders.
        Orvel::Material::ResetAllMaterialsCachedPasses();
        m_Shaders.clear();
        GetMeshVertexFormatManager().ReleaseAll();
        GetRenderBufferManager().Cleanup();
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
        SetActiveColorSpaceForTests(kUninitializedColorSpace);
        GameObjectTest::TearDown();
        // Both global device pointers are cleared before the device is destroyed, so neither is
        // left dangling.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        m_Device.reset();
        gGraphicsCaps = GraphicsCaps();
    }

    /// A shader of the Lumora text whose passes run the one GLSL program (both stages).
    Shader* GLSLShader(const std::string& script, const char* glsl)
    {
        ShaderTests::BlobWriter program;
        // The blob has one entry, index 0, which the vertex and the fragment program of the text
        // both have to name as GpuProgramIndex 0.
        program.Header(6, {}).Code(glsl).U32(0).U32(0).U32(0).U32(0);
        const std::vector<uint8_t> blob = ShaderTests::MakeShaderBlob({ program.bytes });
        m_Shaders.emplace_back(new ShaderTests::ShaderObject());
        Shader* shader = m_Shaders.back()->get();
        shader->SetIsPersistent(true);
        // The script refers to blob entries by index, so the blob is in place before SetScript.
        shader->GetSubProgramBlob().assign(blob.data(), blob.data() + blob.size());
        shader->SetScript(OrvelStr(script.c_str()));
        return shader;
    }

    /// A material of the shader with its albedo ("_Color"), emission and GI flags.
    Orvel::Material* GIMaterial(Shader* shader, const ColorRGBAf& albedo, const ColorRGBAf& emission, uint32_t flags)
    {
        Orvel::Material* material = Orvel::Material::CreateMaterial(shader, 0);
        material->SetColor(Lumora::FastPropertyName("_Color").index, albedo);
        material->SetColor(Lumora::FastPropertyName("_EmissionColor").index, emission);
        // Bit 0 marks realtime emission and bit 1 baked, so 3 asks for both.
        material->SetGlobalIlluminationFlags(flags);
        m_Materials.push_back(material);
        return material;
    }

    /// The unit quad (0..1 in x and y, facing -z).
    Mesh* UnitQuad()
    {
        Mesh* quad = NewObject<Mesh>(43);
        m_Meshes.push_back(quad);
        const Vector3f positions[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0) };
        const Vector3f normals[4] = { Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1) };
        // The winding agrees with the normals: for 0, 2, 1 the edges (0, 1, 0) and (1, 0, 0) have
        // the cross product (0, 0, -1).
        const uint32_t indices[6] = { 0, 2, 1, 1, 2, 3 };
        quad->SetVertices(positions, 4);
        quad->SetNormals(normals, 4);
        quad->SetSubMeshCount(1);
        quad->SetIndices(indices, 6, 0, kPrimitiveTriangles);
        quad->RecalculateBounds();
        return quad;
    }

    /// A mesh renderer showing the unit quad with the material, or with no slots.
    MeshRenderer& QuadRenderer(Orvel::Material* material)
    {
        Mesh* quad = UnitQuad();
        // The null ends the list of component names.
        Orvel::GameObject& go = CreateGameObject("GIQuad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_MeshObjects.push_back(go.GetInstanceID());
        static_cast<MeshFilter*>(go.QueryComponentImplementation(ClassTraits_MeshFilter::kClassID))->SetSharedMesh(PPtr<Mesh>(quad));
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(go.QueryComponentImplementation(ClassTraits_MeshRenderer::kClassID));
        if (material != nullptr)
        {
            renderer.SetMaterialCount(1);
            renderer.SetMaterial(PPtr<Orvel::Material>(material), 0);
        }
        return renderer;
    }

    // Declared before the lists below, so C++ destroys it after them.
    std::unique_ptr<GfxDeviceGLES> m_Device;

private:
    std::vector<std::unique_ptr<ShaderTests::ShaderObject> > m_Shaders;
    std::vector<Orvel::Material*> m_Materials;
    std::vector<Mesh*> m_Meshes;
    // Ids, not pointers: each object is looked up when TearDown runs.
    std::vector<int> m_MeshObjects;
};
