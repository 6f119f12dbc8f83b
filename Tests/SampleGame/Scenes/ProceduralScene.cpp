// "Procedural": a procedural material generated at load and again after a
// script changes an input.
//
// A substance archive "Tiles" holds a package of one graph "Tiles": inputs
// "ColorA" (red), "ColorB" (white), "Tiling" (4), "$outputsize" (2^7 x 2^7)
// and "$randomseed" (0), and a checker output "Diffuse" over the first three.
// The procedural material "Tiles" (generated at load) of that graph fills its
// procedural texture "Tiles_Diffuse" (raw RGBA, no baked pixels), which the
// look's lit shader takes as its albedo ("_MainTex") on a box of 2 x 2 x 2
// standing on a grass field at y -1, centred at (0, 0, 1): its front face
// is the 2 x 2 square about the origin in the plane z 0, every face showing
// the whole checker. A sun from behind the camera's left lights the front,
// under a gradient sky. The camera at (1.8, 2.2, -3.6) looks at (0, -0.1, 0.8)
// and sees the front, the top and the right side. The probe on the camera
// (Scripts/Procedural/ProceduralProbe.cs) logs the state at load, has the
// red-and-white picture taken, turns "ColorA" blue, rebuilds and ends the
// scene once the rebuild is uploaded. check_procedural.py holds the same
// numbers.

#include <cstdint>
#include <vector>

#include "Platform/Substance/Tests/SubstancePackageWriter.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceArchive.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
const uint32_t kTilesColorA = 101;
const uint32_t kTilesColorB = 102;
const uint32_t kTilesTiling = 103;
const uint32_t kTilesSize = 104;
const uint32_t kTilesSeed = 105;
const uint32_t kTilesDiffuse = 201;

const Vector3f kProceduralCameraPlace(1.8f, 2.2f, -3.6f);
const Vector3f kProceduralCameraTarget(0.0f, -0.1f, 0.8f);
// The box's centre and side: its front face the 2 x 2 square about the origin.
const Vector3f kTilesBoxCentre(0.0f, 0.0f, 1.0f);
const float kTilesBoxSide = 2.0f;
const float kProceduralGround = -1.0f;
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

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
    Camera& camera = scene.AddCamera("Procedural Camera", kProceduralCameraPlace,
                                     SampleLook::LookAt(kProceduralCameraPlace, kProceduralCameraTarget), ColorRGBAf());
    camera.SetFar(500.0f);
    scene.AddScript(camera.GetGameObject(), "ProceduralProbe");
    SampleLook::AddSky(scene, camera);
    // From behind the camera's left and fairly high: the front face in full
    // light, the top a little less, the right side in the ambient only.
    SampleLook::AddSun(scene, "Procedural Sun", 20.0f, 35.0f);
    SampleLook::AddProp(scene, "Procedural Field", SampleLook::Field(scene, 400.0f, 3.0f, 16),
                        SampleLook::Lit(scene, "Procedural Grass", SampleLook::Texture(scene, SampleLook::kGrass), kWhite),
                        Vector3f(0.0f, kProceduralGround, 150.0f));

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
    // The look's lit material, its albedo the generated texture.
    material.SetShader(SampleLook::LitShader(scene));
    const int mainTex = Lumora::FastPropertyName("_MainTex").index;
    material.SetTexture(mainTex, &texture);
    material.SetTextureScaleAndOffset(mainTex, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    material.SetColor(Lumora::FastPropertyName("_Color").index, kWhite);
    texture.SetSubstanceMaterial(&material);
    scene.AddAsset(material);

    SampleLook::AddProp(scene, "Tiles Box", SampleLook::Box(scene), &material, kTilesBoxCentre,
                        Vector3f(kTilesBoxSide, kTilesBoxSide, kTilesBoxSide));
}
