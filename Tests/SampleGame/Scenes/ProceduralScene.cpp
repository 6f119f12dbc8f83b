// "Procedural": a procedural material generated at load and again after a
// script changes an input.
//
// A substance archive "Tiles" holds a package of one graph "Tiles": inputs
// "ColorA" (red), "ColorB" (white), "Tiling" (4), "$outputsize" (2^7 x 2^7)
// and "$randomseed" (0), and a checker output "Diffuse" over the first three.
// The procedural material "Tiles" (generated at load) of that graph fills its
// procedural texture "Tiles_Diffuse" (raw RGBA, no baked pixels), which an
// unlit textured shader shows as "_MainTex" on a square of 2 x 2 at the
// origin, facing the camera at (0, 0, -3) over a black background. The probe
// on the camera (Scripts/Procedural/ProceduralProbe.cs) logs the state at
// load, has the red-and-white picture taken, turns "ColorA" blue, rebuilds
// and ends the scene once the rebuild is uploaded. check_procedural.py holds
// the same numbers.

#include <cstdint>
#include <vector>

#include "Platform/Substance/Tests/SubstancePackageWriter.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceArchive.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
const uint32_t kTilesColorA = 101;
const uint32_t kTilesColorB = 102;
const uint32_t kTilesTiling = 103;
const uint32_t kTilesSize = 104;
const uint32_t kTilesSeed = 105;
const uint32_t kTilesDiffuse = 201;

const char* const kTilesGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\nuniform mat4 glstate_matrix_mvp;\nout vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD0.xy; }\n#endif\n"
    "#ifdef FRAGMENT\nuniform sampler2D _MainTex;\nin vec2 uv;\nout vec4 color;\n"
    "void main() { color = vec4(texture(_MainTex, uv).rgb, 1.0); }\n#endif\n";

std::string TilesShaderText()
{
    return "Shader \"Procedural/Unlit Textured\" {\nProperties { _MainTex (\"Texture\", 2D) = \"white\" {} }\n"
           "SubShader { Tags { \"Queue\"=\"Geometry\" }\n"
           "Pass { Cull Off Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n"
           "}\n}\n";
}

struct TilesInput
{
    const char* name;
    int internalType;
    uint32_t uid;
    float value[4];
};

const TilesInput kTilesInputs[] = {
    {"ColorA", 3, kTilesColorA, {1.0f, 0.0f, 0.0f, 1.0f}},
    {"ColorB", 3, kTilesColorB, {1.0f, 1.0f, 1.0f, 1.0f}},
    {"Tiling", 4, kTilesTiling, {4.0f, 0.0f, 0.0f, 0.0f}},
    {"$outputsize", 8, kTilesSize, {7.0f, 7.0f, 0.0f, 0.0f}},
    {"$randomseed", 4, kTilesSeed, {0.0f, 0.0f, 0.0f, 0.0f}},
};

/// A 2 x 2 square in the xy plane about the origin, uv 0 to 1 across it.
void FillTilesQuad(Mesh& mesh)
{
    const std::vector<Vector3f> positions = {Vector3f(-1.0f, -1.0f, 0.0f), Vector3f(1.0f, -1.0f, 0.0f),
                                             Vector3f(1.0f, 1.0f, 0.0f), Vector3f(-1.0f, 1.0f, 0.0f)};
    const std::vector<Vector3f> normals(4, Vector3f(0.0f, 0.0f, -1.0f));
    const std::vector<Vector2f> uv = {Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), Vector2f(1.0f, 1.0f), Vector2f(0.0f, 1.0f)};
    FixtureShaders::FillMesh(mesh, positions, normals, {0, 2, 1, 0, 3, 2});
    mesh.SetUv(0, uv.data(), uv.size());
}

std::vector<uint8_t> TilesPackage()
{
    SubstancePackageWriter writer;
    writer.AddGraph("Tiles");
    for (const TilesInput& input : kTilesInputs)
    {
        if (input.internalType == 3)
            writer.AddFloatInput(input.uid, input.name, 3, input.value[0], input.value[1], input.value[2], input.value[3]);
        else
            writer.AddIntInput(input.uid, input.name, input.internalType, (int32_t)input.value[0], (int32_t)input.value[1]);
    }
    writer.AddOutput(kTilesDiffuse, "Diffuse", 1, kTilesColorA, kTilesColorB, kTilesTiling);
    return writer.Bytes();
}
} // namespace

void WriteProceduralScene(SampleData::SceneWriter& scene)
{
    Camera& camera = scene.AddCamera("Procedural Camera", Vector3f(0.0f, 0.0f, -3.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f),
                                     ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    scene.AddScript(camera.GetGameObject(), "ProceduralProbe");

    SubstanceArchive& archive = *static_cast<SubstanceArchive*>(SampleData::Make(ClassTraits_SubstanceArchive::kClassID));
    archive.SetName("Tiles");
    const std::vector<uint8_t> package = TilesPackage();
    archive.GetArchiveData()->m_PackageData.assign(package.data(), package.data() + package.size());
    scene.AddAsset(archive);

    ProceduralTexture& texture = *static_cast<ProceduralTexture*>(SampleData::Make(ClassTraits_ProceduralTexture::kClassID));
    texture.SetName("Tiles_Diffuse");
    ProceduralTextureData& output = texture.GetProceduralData();
    output.Format = kSubstanceOutputRaw;
    output.AlphaSourceIsGrayscale = false;
    output.m_Mipmaps = 1;
    output.m_SubstanceTextureUID = ((uint64_t)kTilesDiffuse << 32) | kTilesDiffuse;
    scene.AddAsset(texture);

    ProceduralMaterial& material = *static_cast<ProceduralMaterial*>(SampleData::Make(ClassTraits_ProceduralMaterial::kClassID));
    material.SetName("Tiles");
    material.SetPrototypeName("Tiles");
    material.SetLoadingBehavior(kProceduralGenerateAtLoad);
    material.SetSubstancePackage(&archive);
    material.SetWidth(7);
    material.SetHeight(7);
    material.GetTextures().push_back(&texture);
    unsigned index = 0;
    for (const TilesInput& fixture : kTilesInputs)
    {
        SubstanceInput input;
        input.name = fixture.name;
        input.internalType = fixture.internalType;
        input.internalIndex = index++;
        input.internalIdentifier = fixture.uid;
        for (int i = 0; i < 4; ++i)
            input.value.scalar[i] = fixture.value[i];
        input.alteredTexturesUID.insert(kTilesDiffuse);
        // "Tiling" keeps its number type, so the condition compares its value.
        if (input.name == "ColorB")
            input.visibleIf = "input.Tiling > 2";
        material.GetSubstanceInputs().push_back(input);
    }
    material.SetShader(scene.AddOwnShader("Procedural/Unlit Textured", TilesShaderText(), kTilesGLSL));
    material.SetTexture(Lumora::FastPropertyName("_MainTex").index, &texture);
    texture.SetSubstanceMaterial(&material);
    scene.AddAsset(material);

    Mesh* mesh = SampleData::MakeMesh("Tiles Quad", &FillTilesQuad);
    scene.AddAsset(*mesh);
    Orvel::GameObject& quad = scene.AddGameObject("Tiles Quad");
    scene.AddMeshRenderer(quad, mesh, &material);
}
