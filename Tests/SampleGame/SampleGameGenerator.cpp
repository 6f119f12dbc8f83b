// Writes the sample game's data folder: the global managers with their real
// values, the preload table, the first scene (a hierarchy of game objects,
// some inactive, some with more than one component) and its shared assets,
// then each scene of the scene table (Scenes/SceneTable.inc) as the next
// build scene, "level<N>" with its "sharedassets<N>.assets".
// With a second folder, the same files go packed into one "data.orvel3d"
// archive there; a third folder gets an archive lacking "globalgamemanagers".
// Usage: SampleGameGenerator <data folder> [<archive data folder> [<spoilt archive folder>]].
// The output is the same on every run.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include <fstream>
#include <sstream>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Serialize/ResourceManager.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include <regex>
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/UI/Tests/UIDefaultShader.h"
#include "Runtime/Lighting/Tests/CubeShaders.h"
#include "Runtime/Lighting/Tests/FlareShaders.h"
#include "Runtime/GI/Tests/GIDebugShaders.h"
#include "Runtime/Rendering/Tests/DeferredShaders.h"
#include "Runtime/Terrain/Tests/DetailFixtureShader.h"
#include "Runtime/Terrain/Tests/TreeFixtureShaders.h"
#include "Runtime/Terrain/Tests/TerrainFixtureShaders.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/ShaderNames/ShaderKeywordSet.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/TextureFormats/TextureFormat.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/SerializedFileBuilder.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Tests/SampleGame/FontShader.h"
#include "Tests/SampleGame/SampleMetalPrograms.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/CanvasGUILayer.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"
#include "Tests/SampleGame/Scenes/SpritesScene.h"
#include "Tests/Support/LeakCheck.h"

// The immediate-mode GUI's clipping shaders (Scenes/CanvasIMGUICalls.cpp) and
// default skin (Scenes/CanvasGameSkin.cpp).
void AddGUIClipShaderResources(SampleData::DataFile& resources);
void AddGameSkinResources(SampleData::DataFile& resources, SampleData::FileWriterPersistentManager& persistent);

namespace
{
using SampleData::Add;
using SampleData::AddScripted;
using SampleData::AddShader;
using SampleData::DataFile;
using SampleData::FileWriterPersistentManager;
using SampleData::Make;
using SampleData::MakeMaterial;
using SampleData::MakeMesh;
using SampleData::MakeShader;

// The generator writes the built-in resources but loads none, so an object
// that looks one up as it is made (a GUI texture its shader) finds nothing
// and says so: that says nothing about the data written, and the console
// drops it.
bool DropMissingBuiltinResourceLines(LogType, const char* format, va_list args)
{
    char text[1024];
    vsnprintf(text, sizeof(text), format, args);
    return std::strstr(text, "could not be loaded from the resource file!") == nullptr;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

/// The data files packed into "data.orvel3d" in folder, in LZ4 blocks; without
/// "globalgamemanagers" when withManagers is false (a spoilt archive for tests).
bool WriteArchive(const std::string& dataFolder, const std::vector<std::string>& files, const std::string& folder,
                  bool withManagers = true)
{
    archivetest::ArchiveTestWriter writer;
    for (const std::string& name : files)
    {
        if (withManagers || name != "globalgamemanagers")
            writer.AddFile(name.c_str(), ReadWholeFile(dataFolder + "/" + name));
    }
    writer.SetUniformBlocks(kCompressionLz4HC, 131072);
    const std::string archive = writer.WriteOrvelFS();
    std::ofstream out(folder + "/data.orvel3d", std::ios::binary | std::ios::trunc);
    out.write(archive.data(), (std::streamsize)archive.size());
    return (bool)out;
}

const int kSceneGameObjects = 100;
// The default font's size, in points.
const int kDefaultFontSize = 16;
const int kMeshFilterClassID = 33;

// The camera sees the gradient sky (skybox clearing) from 3 units up and 8
// back; captures show it where nothing is drawn.
const float kSampleCameraHeight = 3.0f;
const float kSampleCameraDistance = 8.0f;

/// The first scene: a tree of game objects (each node's parent is node (i-1)/3),
/// every tenth inactive, every seventh with a second component.
struct SampleScript
{
    const char* className;
    const char* gameObjectName;
    int64_t pathID;
    MonoScript* asset;
};

/// The scene's shared assets, in "sharedassets0.assets": three shaders, two
/// painted textures, five materials and three meshes.
struct SceneAssets
{
    Shader* unlit = nullptr;
    Shader* lit = nullptr;
    Shader* sky = nullptr;
    std::vector<uint8_t> unlitBlob, litBlob, skyBlob;
    Texture2D* grass = nullptr;
    Texture2D* metal = nullptr;
    Orvel::Material* ground = nullptr;
    Orvel::Material* spinner = nullptr;
    Orvel::Material* ball = nullptr;
    Orvel::Material* band = nullptr;
    Orvel::Material* skybox = nullptr;
    Mesh* cube = nullptr;
    Mesh* plane = nullptr;
    Mesh* sphere = nullptr;
};

// The scene's colours: the grass field, the spinner's and the ball's painted
// metal are lit by the sun and the sky, the spinner's band is unlit. The metal's
// texels average about 0.64, so its tints are raised by 1.5 (about their own
// colour on average).
const ColorRGBAf kSpinnerColor(0.9f, 0.3f, 0.2f, 1.0f);
const ColorRGBAf kBallColor(0.9f, 0.9f, 0.2f, 1.0f);
const ColorRGBAf kBandColor(0.9f, 0.9f, 0.2f, 1.0f);
const float kPaintedMetal = 1.5f;
// The sun shines down at 50 degrees from the horizon, away from the camera and
// turned 30 degrees to its right, so that the spinner's shadow falls behind
// it and to the right, on the ground in view.
const float kSunPitchDegrees = 50.0f;
const float kSunYawDegrees = 30.0f;
// The grass field: 160 units a side round the origin (to the far plane's
// distance), the grass repeated every 2 units.
const float kFieldSize = 160.0f;
const float kGrassTile = 2.0f;
const int kFieldCells = 16;

// The unlit shader's programs: GLSL, legacy GLSL and Metal.
std::vector<uint8_t> SampleUnlitBlob()
{
    return SampleMetal::BlobWithMetal(FixtureShaders::kUnlitGLSL, FixtureShaders::kUnlitLegacyGLSL,
                                      SampleMetal::UnlitVertex(), SampleMetal::UnlitFragment());
}

/// text with, beside each sub-program of blob entry i (with its keywords), one
/// of entry vertex[i] in the vertex program blocks and one of fragment[i] in
/// the fragment ones: the Metal device loads those.
std::string WithMetalBeside(const std::string& text, const std::map<int, int>& vertex, const std::map<int, int>& fragment)
{
    const std::regex subProgram("SubProgram \\{ (Keywords \\{[^}]*\\} )?GpuProgramIndex (\\d+) \\}");
    std::string result;
    std::smatch found;
    std::string::const_iterator from = text.begin();
    while (std::regex_search(from, text.end(), found, subProgram))
    {
        result.append(from, found[0].second);
        const size_t at = (size_t)(found[0].first - text.begin());
        const size_t vp = text.rfind("Program \"vp\"", at), fp = text.rfind("Program \"fp\"", at);
        const bool inFragment = fp != std::string::npos && (vp == std::string::npos || fp > vp);
        const std::map<int, int>& twins = inFragment ? fragment : vertex;
        const auto twin = twins.find(std::stoi(found[2].str()));
        if (twin != twins.end())
            result += " SubProgram { " + found[1].str() + "GpuProgramIndex " + std::to_string(twin->second) + " }";
        from = found[0].second;
    }
    result.append(from, text.end());
    return result;
}

/// A shader of GLSL 4.10 programs with their legacy twins and Metal programs:
/// the blob holds the programs, their twins, then metal in order; each
/// sub-program of program i gains one of its twin and, where metalOf maps i,
/// one of Metal program metalOf[i].first (vertex) or .second (fragment). A
/// twin's code is legacyCode[i] where that is given and not empty.
Shader* SampleShaderWithMetal(const std::string& assetName, const std::string& text,
                              const std::vector<std::vector<uint8_t> >& programs,
                              const std::vector<SampleMetal::Program>& metal,
                              const std::map<int, std::pair<int, int> >& metalOf, std::vector<uint8_t>& blob,
                              const std::vector<std::string>& legacyCode = {})
{
    std::vector<std::vector<uint8_t> > entries = programs;
    std::vector<int> twinOf(programs.size(), -1);
    for (size_t i = 0; i < programs.size(); ++i)
    {
        twinOf[i] = (int)entries.size();
        entries.push_back(FixtureShaders::LegacyTwinEntry(programs[i], i < legacyCode.size() ? legacyCode[i] : std::string()));
    }
    const int firstMetal = (int)entries.size();
    for (const SampleMetal::Program& program : metal)
        entries.push_back(SampleMetal::Entry(program));
    std::map<int, int> vertex, fragment;
    for (const auto& entry : metalOf)
    {
        vertex[entry.first] = firstMetal + entry.second.first;
        fragment[entry.first] = firstMetal + entry.second.second;
    }
    blob = ShaderTests::MakeShaderBlob(entries);
    return SampleData::MakeShaderFromBlob(
        assetName, WithMetalBeside(FixtureShaders::WithLegacySubPrograms(text, twinOf), vertex, fragment), blob);
}

/// A blob entry of one GLSL 4.10 program (both stages), without keywords.
std::vector<uint8_t> GLSLProgram(const char* code)
{
    ShaderTests::BlobWriter program;
    program.Header(6, {}).Code(code).U32(0).U32(0).U32(0).U32(0);
    return program.bytes;
}

/// The unlit Metal fragment program reading the colour at offset 0 from the
/// named property instead of "_Color".
SampleMetal::Program ConstantFragment(const char* property)
{
    SampleMetal::Program program = SampleMetal::UnlitFragment();
    const std::string from = "_Color";
    for (size_t at = program.source.find(from); at != std::string::npos; at = program.source.find(from, at))
    {
        program.source.replace(at, from.size(), property);
        at += std::strlen(property);
    }
    program.constants = {SampleMetal::Vector(property, 0)};
    return program;
}

Orvel::Material* LookMaterial(const char* name, Shader* shader, Texture2D* texture, const ColorRGBAf& tint,
                              const Vector2f& tiling = Vector2f(1.0f, 1.0f))
{
    Orvel::Material* material = MakeMaterial(shader, tint);
    material->SetName(name);
    const int mainTex = Lumora::FastPropertyName("_MainTex").index;
    material->SetTexture(mainTex, texture);
    material->SetTextureScaleAndOffset(mainTex, tiling, Vector2f(0.0f, 0.0f));
    return material;
}

ColorRGBAf Raised(const ColorRGBAf& c, float k)
{
    return ColorRGBAf(c.r * k, c.g * k, c.b * k, c.a);
}

SceneAssets MakeSceneAssets()
{
    SceneAssets assets;
    assets.unlitBlob = SampleUnlitBlob();
    assets.unlit = SampleData::MakeShaderFromBlob(
        "Sample-Unlit", SampleMetal::WithMetalSubPrograms(FixtureShaders::UnlitShaderText("Sample/Unlit")), assets.unlitBlob);
    // On the Metal stand-in the lit shader is the texture times the tint and
    // the sun's light (no ambient or shadow term), and the shadow caster
    // writes depth alone.
    const std::vector<SampleMetal::Program> litMetal = {SampleMetal::TexturedDiffuseVertex(), SampleMetal::TexturedDiffuseFragment(),
                                                        SampleMetal::UnlitVertex(), SampleMetal::UnlitFragment()};
    assets.lit = SampleShaderWithMetal("Sample-Lit", SampleLook::LitShaderText("Sample/Lit"),
                                       SampleLook::LitShaderPrograms(), litMetal,
                                       {{0, {0, 1}}, {1, {0, 1}}, {2, {0, 1}}, {3, {2, 3}}}, assets.litBlob,
                                       SampleLook::LitShaderLegacyCode());
    // The stand-in's sky is its horizon tone throughout.
    assets.sky = SampleShaderWithMetal(
        "Sample-Sky", SampleLook::SkyShaderText("Sample/Sky"),
        {GLSLProgram(SampleLook::SkyShaderProgram())},
        {SampleMetal::UnlitVertex(), ConstantFragment("_Horizon")}, {{0, {0, 1}}}, assets.skyBlob);
    assets.grass = SampleLook::PaintTexture(SampleLook::kGrass);
    assets.metal = SampleLook::PaintTexture(SampleLook::kMetal);
    assets.ground = LookMaterial("Grass", assets.lit, assets.grass, ColorRGBAf(1, 1, 1, 1));
    assets.spinner = LookMaterial("Spinner", assets.lit, assets.metal, Raised(kSpinnerColor, kPaintedMetal));
    assets.ball = LookMaterial("Ball", assets.lit, assets.metal, Raised(kBallColor, kPaintedMetal));
    assets.band = MakeMaterial(assets.unlit, kBandColor);
    assets.band->SetName("Spinner Band");
    const SampleLook::Sky sky = SampleLook::Day();
    assets.skybox = MakeMaterial(assets.sky, ColorRGBAf(1, 1, 1, 1));
    assets.skybox->SetName("Sky");
    assets.skybox->SetColor(Lumora::FastPropertyName("_Zenith").index, sky.zenith);
    assets.skybox->SetColor(Lumora::FastPropertyName("_Horizon").index, sky.horizon);
    assets.skybox->SetColor(Lumora::FastPropertyName("_Ground").index, sky.ground);
    assets.cube = SampleLook::BoxMesh();
    assets.cube->SetName("Cube");
    assets.plane = SampleLook::FieldMesh(kFieldSize, kGrassTile, kFieldCells);
    assets.plane->SetName("Ground");
    assets.sphere = SampleLook::BallMesh();
    assets.sphere->SetName("Sphere");
    return assets;
}

/// Writes the shared assets after the preload table (path ID 1), in order from
/// path ID 2; a shader's programs go in their compressed stored form.
void WriteSceneAssets(DataFile& shared, FileWriterPersistentManager& persistent, const SceneAssets& assets)
{
    const std::vector<Object*> objects = {assets.unlit,   assets.lit,     assets.sky,  assets.grass, assets.metal,
                                          assets.ground,  assets.spinner, assets.ball, assets.band,  assets.skybox,
                                          assets.cube,    assets.plane,   assets.sphere};
    const std::map<Object*, const std::vector<uint8_t>*> blobs = {
        {assets.unlit, &assets.unlitBlob}, {assets.lit, &assets.litBlob}, {assets.sky, &assets.skyBlob}};
    for (size_t i = 0; i < objects.size(); ++i)
        persistent.pathIDs[objects[i]->GetInstanceID()] = (int64_t)i + 2;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        Shader* shader = dynamic_cast<Shader*>(objects[i]);
        if (shader == nullptr)
            Add(shared, (int64_t)i + 2, *objects[i], kFileLocalReferences);
        else
            SampleData::AddShaderBlob(shared, (int64_t)i + 2, *shader, *blobs.at(objects[i]));
    }
    // The level refers to them in its second external file.
    for (Object* object : objects)
        persistent.fileIndices[object->GetInstanceID()] = 2;
}

/// A game object with a transform at position, turned by rotation, with a filter showing mesh
/// and a renderer drawing material; the objects written are appended to written.
Orvel::GameObject* AddMeshObject(const char* name, Mesh* mesh, Orvel::Material* material, const Vector3f& position,
                                 std::vector<Object*>& written, Orvel::GameObject* existing = nullptr)
{
    Orvel::GameObject* go = existing;
    if (go == nullptr)
    {
        go = static_cast<Orvel::GameObject*>(
            Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName(name);
        AddComponentUnchecked(*go, ClassTraits_Transform::kClassID, (MonoScript*)nullptr, nullptr);
    }
    go->QueryComponentTransform()->SetPosition(position);
    MeshFilter* filter = static_cast<MeshFilter*>(
        AddComponentUnchecked(*go, ClassTraits_MeshFilter::kClassID, (MonoScript*)nullptr, nullptr));
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer* renderer = static_cast<MeshRenderer*>(
        AddComponentUnchecked(*go, ClassTraits_MeshRenderer::kClassID, (MonoScript*)nullptr, nullptr));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Orvel::Material>(material), 0);
    if (existing == nullptr)
    {
        go->Activate();
        written.push_back(go);
        written.push_back(go->QueryComponentTransform());
    }
    written.push_back(filter);
    written.push_back(renderer);
    return go;
}

void WriteLevel(DataFile& level, FileWriterPersistentManager& persistent, const std::vector<SampleScript>& scripts,
                const SceneAssets& assets)
{
    std::vector<Orvel::GameObject*> nodes;
    std::vector<Object*> written;
    for (int i = 0; i < kSceneGameObjects; ++i)
    {
        Orvel::GameObject* go = static_cast<Orvel::GameObject*>(
            Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName(("Node " + std::to_string(i)).c_str());
        AddComponentUnchecked(*go, ClassTraits_Transform::kClassID, (MonoScript*)nullptr, nullptr);
        if (i % 7 == 3)
            AddComponentUnchecked(*go, kMeshFilterClassID, (MonoScript*)nullptr, nullptr);
        go->AwakeFromLoad(kDefaultAwakeFromLoad);
        if (i > 0)
            go->QueryComponentTransform()->SetParent(nodes[(i - 1) / 3]->QueryComponentTransform(),
                                                   Transform::kKeepLocalPose);
        if (i % 10 != 9)
            go->Activate();
        nodes.push_back(go);
        written.push_back(go);
        for (int c = 0; c < go->GetComponentCount(); ++c)
            written.push_back(&go->GetComponentAtIndex(c));
    }
    // The camera: perspective, clearing to the gradient sky, above and behind
    // the origin and looking down at it.
    {
        Orvel::GameObject* go = static_cast<Orvel::GameObject*>(
            Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName("Main Camera");
        AddComponentUnchecked(*go, ClassTraits_Transform::kClassID, (MonoScript*)nullptr, nullptr);
        Camera* camera = static_cast<Camera*>(
            AddComponentUnchecked(*go, ClassTraits_Camera::kClassID, (MonoScript*)nullptr, nullptr));
        camera->SetClearFlags(Camera::kSkybox);
        camera->SetBackgroundColor(SampleLook::Day().horizon);
        camera->SetFov(60.0f);
        camera->SetNear(0.3f);
        camera->SetFar(100.0f);
        const float pitch = std::atan2(kSampleCameraHeight, kSampleCameraDistance);
        go->QueryComponentTransform()->SetPositionAndRotation(
            Vector3f(0.0f, kSampleCameraHeight, -kSampleCameraDistance),
            Quaternionf(std::sin(pitch * 0.5f), 0.0f, 0.0f, std::cos(pitch * 0.5f)));
        go->Activate();
        written.push_back(go);
        for (int c = 0; c < go->GetComponentCount(); ++c)
            written.push_back(&go->GetComponentAtIndex(c));
    }
    // The sun: a warm white directional light turned down towards the scene,
    // casting soft shadows.
    {
        Orvel::GameObject* go = static_cast<Orvel::GameObject*>(
            Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName("Sun");
        AddComponentUnchecked(*go, ClassTraits_Transform::kClassID, (MonoScript*)nullptr, nullptr);
        Light* light = static_cast<Light*>(AddComponentUnchecked(*go, ClassTraits_Light::kClassID, (MonoScript*)nullptr, nullptr));
        light->SetType(kLightDirectional);
        light->SetColor(ColorRGBAf(1.0f, 0.96f, 0.88f, 1.0f));
        light->SetIntensity(1.0f);
        light->SetShadowType(kShadowSoft);
        light->UnshareLightData();
        light->GetWritableLightData().m_Shadows.m_Strength = 0.75f;
        const float yaw = kSunYawDegrees * 0.5f * 3.14159265f / 180.0f;
        const float pitch = kSunPitchDegrees * 0.5f * 3.14159265f / 180.0f;
        go->QueryComponentTransform()->SetRotation(Quaternionf(0.0f, std::sin(yaw), 0.0f, std::cos(yaw)) *
                                                   Quaternionf(std::sin(pitch), 0.0f, 0.0f, std::cos(pitch)));
        go->Activate();
        written.push_back(go);
        for (int c = 0; c < go->GetComponentCount(); ++c)
            written.push_back(&go->GetComponentAtIndex(c));
    }
    AddMeshObject("Ground", assets.plane, assets.ground, Vector3f(0.0f, 0.0f, 0.0f), written);
    AddMeshObject("Ball", assets.sphere, assets.ball, Vector3f(2.5f, 1.0f, 0.0f), written);
    level.AddExternal("globalgamemanagers.assets");
    level.AddExternal("sharedassets0.assets");
    // The scripted game objects, each a root with one script component whose
    // script lives in "globalgamemanagers.assets" (the level's first external).
    std::vector<std::pair<Object*, int> > scripted;
    int scriptTypeCount = 0;
    for (const SampleScript& script : scripts)
    {
        Orvel::GameObject* go = static_cast<Orvel::GameObject*>(
            Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName(script.gameObjectName);
        AddComponentUnchecked(*go, ClassTraits_Transform::kClassID, (MonoScript*)nullptr, nullptr);
        DizoDadurized* behaviour = static_cast<DizoDadurized*>(
            Object::Produce(ClassTraits_DizoDadurized::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->Reset();
        behaviour->SetEnabled(true);
        go->AddComponentInternal(behaviour);
        behaviour->m_Script = PPtr<MonoScript>(script.asset);
        go->Activate();
        written.push_back(go);
        written.push_back(&go->GetComponentAtIndex(0));
        written.push_back(behaviour);
        // The spinner is the cube the camera looks at, standing on the ground.
        // A nose sticks out of its right face and a yellow band crosses the top
        // of its front face, so that a turn of a quarter shows as well as any other.
        if (std::string(script.className) == "Spinner")
        {
            AddMeshObject(nullptr, assets.cube, assets.spinner, Vector3f(0.0f, 0.5f, 0.0f), written, go);
            const struct
            {
                const char* name;
                Orvel::Material* material;
                Vector3f place, scale;
            } marks[] = {{"Spinner Nose", assets.spinner, Vector3f(0.75f, 0.0f, 0.0f), Vector3f(0.5f, 0.4f, 0.4f)},
                         {"Spinner Band", assets.band, Vector3f(0.0f, 0.3f, -0.51f), Vector3f(0.9f, 0.2f, 0.02f)}};
            for (const auto& mark : marks)
            {
                Orvel::GameObject* part =
                    AddMeshObject(mark.name, assets.cube, mark.material, Vector3f(0.0f, 0.0f, 0.0f), written);
                Transform& transform = *part->QueryComponentTransform();
                transform.SetParent(go->QueryComponentTransform(), Transform::kKeepLocalPose);
                transform.SetLocalPosition(mark.place);
                transform.SetLocalScale(mark.scale);
            }
        }
        level.AddScriptType(1, script.pathID);
        scripted.push_back(std::make_pair(behaviour, scriptTypeCount++));
    }
    // The render settings, a level manager after the game objects: the sky
    // the camera clears to.
    RenderSettings* settings = static_cast<RenderSettings*>(SampleData::Make(ClassTraits_RenderSettings::kClassID));
    settings->SetSkyboxMaterial(assets.skybox);
    written.push_back(settings);
    for (size_t i = 0; i < written.size(); ++i)
        persistent.pathIDs[written[i]->GetInstanceID()] = (int64_t)i + 1;
    for (size_t i = 0; i < written.size(); ++i)
    {
        int scriptTypeIndex = -1;
        for (const std::pair<Object*, int>& entry : scripted)
            if (entry.first == written[i])
                scriptTypeIndex = entry.second;
        if (scriptTypeIndex < 0)
            Add(level, (int64_t)i + 1, *written[i], kFileLocalReferences);
        else
            AddScripted(level, (int64_t)i + 1, *written[i], scriptTypeIndex);
    }
}

/// The built-in resources every start of the player looks up, at their local
/// IDs in the engine's resource file: the error shader (path ID 17), drawn in
/// magenta in place of a shader that cannot run or is missing, "Soft.psd" (path ID 10001), the soft
/// spot of halos and flares: a 32 x 32 alpha texture falling off from its
/// centre; the meshes the deferred paths draw light volumes with; and the default font "Arial.ttf" (path ID 10102), which texts
/// without a font of their own use and every font falls back on for a
/// character its faces lack: a dynamic font of the system's "DejaVu Sans"
/// (Debian's fonts-dejavu-core, found among the system's fonts when the font
/// is loaded), with its glyph texture (path ID 10103) and its material (path
/// ID 10100), which draws the glyph texture with "Font.shader" (path ID
/// 10101, FontShader.h): a text mesh without a material of its own draws
/// with it. Written to "orvel default resources" beside the data folder (the
/// bundle's "Contents/Resources").
bool WriteBuiltinResources(const std::string& dataFolder, FileWriterPersistentManager& persistent)
{
    DataFile resources;
    // Magenta whatever the material holds: a material drawn with it stands out.
    const char* const kErrorGLSL =
        "#version 410\n"
        "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
        "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
        "#ifdef FRAGMENT\nout vec4 color;\nvoid main() { color = vec4(1.0, 0.0, 1.0, 1.0); }\n#endif\n";
    const char* const kErrorLegacyGLSL =
        "#version 120\n"
        "#ifdef VERTEX\n"
        "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n#endif\n"
        "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n#endif\n";
    Shader* error = MakeShader("Internal-ErrorShader", FixtureShaders::UnlitShaderText("Hidden/InternalErrorShader"),
                               kErrorGLSL, kErrorLegacyGLSL);
    AddShader(resources, 17, *error, kErrorGLSL, kErrorLegacyGLSL);

    const int kSoftSize = 32;
    Texture2D* soft = static_cast<Texture2D*>(Make(ClassTraits_Texture2D::kClassID));
    soft->SetName("Soft");
    if (!soft->InitTexture(kSoftSize, kSoftSize, kTexFormatAlpha8, 0))
        return false;
    SharedTextureData* pixels = soft->AcquireSharedTextureData();
    for (int y = 0; y < kSoftSize; ++y)
        for (int x = 0; x < kSoftSize; ++x)
        {
            const float dx = (x + 0.5f) / kSoftSize * 2.0f - 1.0f;
            const float dy = (y + 0.5f) / kSoftSize * 2.0f - 1.0f;
            const float falloff = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            pixels->m_Data[(size_t)(y * kSoftSize + x)] = (uint8_t)std::lround(255.0f * falloff * falloff);
        }
    pixels->Release();
    Add(resources, 10001, *soft);

    // The deferred paths' light volumes: spheres whose faces lie outside the
    // unit sphere (a coarse and a fine one), the spot light's pyramid (apex at
    // the origin, opening along +z to z = 1 with half-size 1), and the unit
    // cube reflection probes are drawn with.
    const float pi = 3.14159265f;
    struct LightMesh
    {
        const char* name;
        int64_t pathID;
        FixtureShaders::Geometry geometry;
    };
    auto enclosingSphere = [pi](int rings, int segments) {
        FixtureShaders::Geometry g = FixtureShaders::SphereGeometry(rings, segments);
        const float scale = 2.0f / (std::cos(pi / (2.0f * (float)rings)) * std::cos(pi / (float)segments));
        for (Vector3f& p : g.positions)
            p = p * scale;
        return g;
    };
    FixtureShaders::Geometry pyramid;
    {
        const Vector3f corners[4] = {Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};
        auto triangle = [&pyramid](const Vector3f& a, const Vector3f& b, const Vector3f& c) {
            const Vector3f n = Normalize(Cross(b - a, c - a));
            for (const Vector3f& p : {a, b, c})
            {
                pyramid.indices.push_back((uint32_t)pyramid.positions.size());
                pyramid.positions.push_back(p);
                pyramid.normals.push_back(n);
            }
        };
        for (int i = 0; i < 4; ++i)
            triangle(Vector3f(0, 0, 0), corners[(i + 1) % 4], corners[i]);
        triangle(corners[0], corners[1], corners[2]);
        triangle(corners[0], corners[2], corners[3]);
    }
    const LightMesh lightMeshes[] = {
        {"Cube.fbx", 10202, FixtureShaders::CubeGeometry()},
        {"icosphere.fbx", 10211, enclosingSphere(12, 24)},
        {"icosahedron.fbx", 10212, enclosingSphere(4, 8)},
        {"pyramid.fbx", 10213, pyramid},
    };
    for (const LightMesh& entry : lightMeshes)
    {
        Mesh* mesh = static_cast<Mesh*>(Make(ClassTraits_Mesh::kClassID));
        mesh->SetName(entry.name);
        FixtureShaders::FillMesh(*mesh, entry.geometry.positions, entry.geometry.normals, entry.geometry.indices);
        Add(resources, entry.pathID, *mesh);
    }

    const int64_t kDefaultFontPathID = 10102;
    const int64_t kDefaultFontTexturePathID = 10103;
    Texture2D* glyphs = static_cast<Texture2D*>(Make(ClassTraits_Texture2D::kClassID));
    glyphs->SetName("Arial");
    // The font sizes its texture to the glyphs it lays out when it loads.
    if (!glyphs->InitTexture(1, 1, kTexFormatAlpha8, 0))
        return false;
    // Not readable, as a font's glyph texture is: the pixels the font's
    // clearing gives it stay on the device only, and the texture's own
    // awakening after the font's (the same file) has none to upload over
    // the cleared atlas.
    glyphs->SetIsReadable(false);
    TextRenderingPrivate::Font* font =
        static_cast<TextRenderingPrivate::Font*>(Make(ClassTraits_Font::kClassID));
    font->SetName("Arial");
    font->m_ConvertCase = TextRenderingPrivate::kDynamicFont;
    font->m_FontNames = {"DejaVu Sans"};
    font->m_FontSize = kDefaultFontSize;
    font->m_Texture = PPtr<Texture>(glyphs);
    const int64_t kDefaultFontMaterialPathID = 10100;
    const int64_t kFontShaderPathID = 10101;
    Shader* fontShader =
        MakeShader("Font", SampleData::FontShaderText(), SampleData::kFontGLSL, SampleData::kFontLegacyGLSL);
    Orvel::Material* fontMaterial = Orvel::Material::CreateMaterial(fontShader, 0);
    fontMaterial->SetName("Font Material");
    fontMaterial->SetTexture(Lumora::GetFastPropertyIndexByName("_MainTex"), glyphs);
    font->m_DefaultMaterial = PPtr<Object>(fontMaterial);
    const std::pair<Object*, int64_t> local[] = {{glyphs, kDefaultFontTexturePathID},
                                                 {fontMaterial, kDefaultFontMaterialPathID},
                                                 {fontShader, kFontShaderPathID}};
    for (const std::pair<Object*, int64_t>& entry : local)
    {
        persistent.pathIDs[entry.first->GetInstanceID()] = entry.second;
        persistent.fileIndices[entry.first->GetInstanceID()] = 0;
    }
    Add(resources, kDefaultFontMaterialPathID, *fontMaterial, kFileLocalReferences);
    AddShader(resources, kFontShaderPathID, *fontShader, SampleData::kFontGLSL, SampleData::kFontLegacyGLSL);
    Add(resources, kDefaultFontPathID, *font, kFileLocalReferences);
    Add(resources, kDefaultFontTexturePathID, *glyphs);
    AddGUITextureShaderResource(resources);
    AddGUIClipShaderResources(resources);
    AddGameSkinResources(resources, persistent);
    AddSpriteDefaultResources(resources, persistent);
    return resources.WriteToFile(dataFolder + "/../orvel default resources");
}

/// The scenes of the scene table, in build order after "Main".
struct TableScene
{
    const char* name;
    void (*write)(SampleData::SceneWriter& scene);
};
const TableScene kTableScenes[] = {
#define SAMPLE_SCENE(Name) {#Name, &Write##Name##Scene},
#include "Tests/SampleGame/Scenes/SceneTable.inc"
#undef SAMPLE_SCENE
    {nullptr, nullptr}};
}
// What the scene "Web" downloads, written beside the game's data.
bool WriteWebContent(const std::string& folder);
bool WriteServicesResources(const std::string& dataFolder, SampleData::FileWriterPersistentManager& persistent,
                            ResourceManager& resources, int fileIndex);
bool WriteServicesFiles(const std::string& dataFolder);
bool WriteWebDataContent(const std::string& dataFolder);
bool WriteVRTrack(const std::string& dataFolder);
void SetWebSceneSettings(Object& manager);
void SetClusterSceneSettings(Object& manager);
void AddNetworkScenePrefabs(Object& manager, SampleData::DataFile& managers, SampleData::FileWriterPersistentManager& persistent);

namespace
{
std::string IncludedLambertText()
{
    std::string text = DeferredShaders::LambertText();
    const std::string from = "\"Test/Lambert\"";
    text.replace(text.find(from), from.size(), "\"Hidden/Sample/IncludedLambert\"");
    return text;
}

int WriteSampleGame(int argc, char** argv)
{
    if (argc < 2 || argc > 4)
    {
        fprintf(stderr, "usage: SampleGameGenerator <data folder> [<archive data folder> "
                        "[<folder for an archive without globalgamemanagers>]]\n");
        return 2;
    }
    const std::string folder = argv[1];
    MemoryManager::StaticInitialize();
    // The start-up the writing helpers also ask for (the shader writer's
    // object model): run-time initialisers and every class, once, the
    // modules' classes (canvases, fonts, clips, physics components) among
    // them, as the player registers them.
    TestClassRegistration() = &RegisterAllClasses;
    EnsureObjectModel();
    ManagerContextInitializeClasses();
    SetLogEntryHandler(&DropMissingBuiltinResourceLines);

    std::vector<std::string> scenePaths = {"Assets/Scenes/Main.orvel"};
    for (const TableScene* scene = kTableScenes; scene->name != nullptr; ++scene)
        scenePaths.push_back(std::string("Assets/Scenes/") + scene->name + ".orvel");

    // "UI/Default", the shader canvases draw with, is a game shader found by
    // name: the game always includes it ("globalgamemanagers.assets", path ID
    // 5, after the scripts), and the managers refer to it in their first external.
    FileWriterPersistentManager persistent;
    // The reflection probes' cube copy, blur and blend shaders follow it (path
    // IDs 6 to 8), always included and found by name the same way; then the
    // deferred paths' built-in light shaders, which the graphics settings name,
    // the copy blit the render loops end with, and the flare and halo shaders. A shader of several programs
    // gives them as its blob's entries instead of one GLSL text.
    struct IncludedShader
    {
        const char* name;
        std::string text;
        std::string glsl;
        Shader* shader;
        std::vector<std::vector<uint8_t> > programs = {};
        // The GLSL 4.10 source of the legacy twin when it differs from glsl.
        const char* legacySource = nullptr;
        // The legacy device's code of each of programs, "" where its twin is
        // made from the program itself.
        std::vector<std::string> legacyCode = {};
        // Every GLSL 4.10 program also carries its legacy twin.
        std::vector<uint8_t> Blob() const
        {
            if (!programs.empty())
                return FixtureShaders::WithLegacyTwins(text, programs, legacyCode).blob;
            return legacySource == nullptr
                       ? FixtureShaders::GLSLBlobWithLegacyTwin(glsl)
                       : FixtureShaders::GLSLBlob(glsl.c_str(), FixtureShaders::LegacyTwin(legacySource).c_str());
        }
        std::string StoredText() const
        {
            return programs.empty() ? FixtureShaders::WithLegacySubPrograms(text)
                                    : FixtureShaders::WithLegacyTwins(text, programs, legacyCode).text;
        }
    };
    const int64_t kUIDefaultPathID = 5;
    std::vector<IncludedShader> included = {
        {"UI/Default", UITests::UIDefaultShaderText(), UITests::kUIDefaultGLSL, nullptr},
        {"Hidden/CubeCopy", CubeShaders::CopyText(), CubeShaders::Program(CubeShaders::kCopyFragment), nullptr},
        {"Hidden/CubeBlur", CubeShaders::BlurText(), CubeShaders::Program(CubeShaders::kBlurFragment), nullptr},
        {"Hidden/CubeBlend", CubeShaders::BlendText(), CubeShaders::Program(CubeShaders::kBlendFragment), nullptr},
        {"Hidden/Internal-DeferredShading", DeferredShaders::DeferredShadingText(), "", nullptr,
         DeferredShaders::DeferredShadingPrograms()},
        {"Hidden/Internal-PrePassLighting", DeferredShaders::PrePassLightingText(), "", nullptr,
         DeferredShaders::PrePassLightingPrograms()},
        {"Hidden/BlitCopy", DeferredShaders::BlitCopyText(), "", nullptr, DeferredShaders::BlitCopyPrograms()},
        {"Hidden/Internal-Flare", FlareShaders::FlareText(), FlareShaders::Program(FlareShaders::kFlareFragment), nullptr},
        {"Hidden/Internal-Halo", FlareShaders::HaloText(), FlareShaders::Program(FlareShaders::kHaloFragment), nullptr},
        {DetailFixture::kWavingDetailShaderName, DetailFixture::WavingDetailShaderText(), DetailFixture::kWavingDetailGLSL,
         nullptr},
        {"Nature/Terrain/Diffuse", TerrainFixtureShaders::FirstPassText(), TerrainFixtureShaders::kSplatGLSL, nullptr},
        {"Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", TerrainFixtureShaders::AddPassText(),
         TerrainFixtureShaders::kSplatGLSL, nullptr},
        {"Diffuse", TerrainFixtureShaders::BaseMapText(), TerrainFixtureShaders::kBaseMapGLSL, nullptr},
        {DetailFixture::kBillboardDetailShaderName, DetailFixture::DetailShaderText(DetailFixture::kBillboardDetailShaderName),
         DetailFixture::kWavingDetailGLSL, nullptr},
        {DetailFixture::kVertexLitDetailShaderName, DetailFixture::DetailShaderText(DetailFixture::kVertexLitDetailShaderName),
         DetailFixture::kWavingDetailGLSL, nullptr},
        {TreeFixture::kBillboardTreeShaderName, TreeFixture::BillboardTreeShaderText(), TreeFixture::kBillboardTreeGLSL, nullptr},
        {TreeFixture::kTreeImposterShaderName, TreeFixture::UnlitTreeShaderText(TreeFixture::kTreeImposterShaderName),
         FixtureShaders::kUnlitGLSL, nullptr},
        // The GI debug overlay's shaders.
        // The texture overlay decodes RGBM itself; the legacy device has decoded it.
        {"Hidden/GIDebug/TextureUV", GIDebugShaders::TextureUVText(), GIDebugShaders::kTextureUVGLSL, nullptr, {},
         GIDebugShaders::kTextureUVLegacySourceGLSL},
        {"Unlit/Color", GIDebugShaders::ColorText(), GIDebugShaders::kColorGLSL, nullptr},
        {"Hidden/GIDebug/VertexColors", GIDebugShaders::VertexColorsText(), GIDebugShaders::kVertexColorsGLSL, nullptr},
        {"Hidden/GIDebug/UV1sAsPositions", GIDebugShaders::UVsAsPositionsText(), GIDebugShaders::kUVsAsPositionsGLSL, nullptr},
        // The deferred fixture's Lambert shader, always included: loaded before
        // the device, its "Deferred" pass stays as the device's capabilities
        // say (the "Deferred" scene counts its passes).
        {"Hidden/Sample/IncludedLambert", IncludedLambertText(), "", nullptr, DeferredShaders::LambertPrograms()},
        // The base map of the sample's lit terrains, lit as their splats are.
        {SampleLook::kLitBaseMapShaderName, SampleLook::LitShaderText(SampleLook::kLitBaseMapShaderName), "", nullptr,
         SampleLook::LitShaderPrograms(), nullptr, SampleLook::LitShaderLegacyCode()},
    };
    for (size_t i = 0; i < included.size(); ++i)
    {
        IncludedShader& entry = included[i];
        std::string assetName = entry.name;
        std::replace(assetName.begin(), assetName.end(), '/', '-');
        entry.shader = SampleData::MakeShaderFromBlob(assetName, entry.StoredText(), entry.Blob());
        persistent.pathIDs[entry.shader->GetInstanceID()] = kUIDefaultPathID + (int64_t)i;
        persistent.fileIndices[entry.shader->GetInstanceID()] = 1;
    }
    // The graphics settings' preloaded variants, warmed up when the graphics
    // start: the plain pass of the unlit colour shader. The collection lies
    // among the managers' assets, past the path IDs of the shaders and scripts.
    const int64_t kPreloadedVariantsPathID = 900000;
    ShaderVariantCollection* preloaded =
        static_cast<ShaderVariantCollection*>(Make(ClassTraits_ShaderVariantCollection::kClassID));
    preloaded->SetName("Preloaded Variants");
    for (const IncludedShader& entry : included)
    {
        if (std::string(entry.name) == "Unlit/Color")
            preloaded->AddVariant(entry.shader, 0, ShaderKeywordSet());
    }
    persistent.pathIDs[preloaded->GetInstanceID()] = kPreloadedVariantsPathID;
    persistent.fileIndices[preloaded->GetInstanceID()] = 1;

    // The global managers, written once the scenes have named every script.
    std::vector<std::pair<int, Object*> > managerObjects;
    const ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        const int classID = context.m_ManagerClassIDs[slot];
        if (classID == -1)
            continue;
        Object* manager = Make(classID);
        if (manager == nullptr)
            continue;
        if (PlayerSettings* settings = dynamic_cast<PlayerSettings*>(manager))
        {
            settings->companyName = "Orvel Samples";
            settings->productName = "Sample Game";
            settings->usePlayerLog = true;
            // The game lets skinned meshes skin on the device; whether one
            // does is the device's report (the GL core device has none unless
            // the Skinning scene asks for it, Scripts/Skinning/SkinningProbe.cs).
            settings->gpuSkinning = true;
        }
        if (TagManager* tags = dynamic_cast<TagManager*>(manager))
        {
            tags->RegisterTag(TagManager::kFirstUserTag, "Collectible");
            tags->AddDefaultLayerIfNeeded();
        }
        // The engine assembly, the slot of the second engine assembly (none),
        // then the game's scripts.
        if (MonoManager* mono = dynamic_cast<MonoManager*>(manager))
            mono->SetAssemblyNames({"OrvelEngine.dll", "", "Assembly-CSharp.dll"});
        if (TimeManager* time = dynamic_cast<TimeManager*>(manager))
            time->SetFixedDeltaTime(0.02f);
        // The game is made to run on a software rasteriser too, where forced
        // anisotropic filtering (every texture at 9 samples or more, the two
        // highest levels' default) costs most of a frame: no level forces it,
        // and each texture asks for the filtering its scene needs. Nor does
        // a level multisample the window's back buffer: at the two highest
        // levels' 2 samples it took as long as the rest of a windowed frame
        // (batch mode draws into no multisampled buffer).
        if (QualitySettings* quality = dynamic_cast<QualitySettings*>(manager))
        {
            for (QualitySettings::QualitySetting& level : quality->m_QualitySettings)
            {
                level.anisotropicTextures = std::min(level.anisotropicTextures, (int32_t)Texture::kEnableAniso);
                level.antiAliasing = 0;
            }
        }
        // The mix at 48000 Hz in stereo, a block of 1024 frames each kit update.
        if (AudioManager* audio = dynamic_cast<AudioManager*>(manager))
        {
            audio->m_SampleRate = 48000;
            audio->m_DefaultSpeakerMode = FMOD_SPEAKERMODE_STEREO;
            audio->m_DSPBufferSize = 1024;
        }
        if (BuildSettings* build = dynamic_cast<BuildSettings*>(manager))
        {
            build->SetScenes(scenePaths);
            build->m_Version = "5.0.0f1";
            // The game is built for the OpenGL core API, the one this player draws with.
            build->m_GraphicsAPIs.push_back(kGfxRendererOpenGLCore);
        }
        if (GraphicsSettings* graphics = dynamic_cast<GraphicsSettings*>(manager))
            graphics->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(preloaded));
        for (const IncludedShader& entry : included)
        {
            if (GraphicsSettings* graphics = dynamic_cast<GraphicsSettings*>(manager))
            {
                graphics->GetAlwaysIncludedShaders().push_back(PPtr<Shader>(entry.shader));
                if (std::string(entry.name) == "Hidden/Internal-DeferredShading")
                    graphics->GetBuiltinShaderSettings(GraphicsSettings::kDeferredShading).m_Shader = entry.shader;
                if (std::string(entry.name) == "Hidden/Internal-PrePassLighting")
                    graphics->GetBuiltinShaderSettings(GraphicsSettings::kLegacyDeferredLighting).m_Shader = entry.shader;
            }
            if (ScriptMapper* mapper = dynamic_cast<ScriptMapper*>(manager))
                mapper->AddBuiltinShader(entry.name, PPtr<Shader>(entry.shader));
        }
        SetWebSceneSettings(*manager);
        SetClusterSceneSettings(*manager);
        managerObjects.push_back(std::make_pair(slot, manager));
    }
    // The generator runs no scripts: the script manager it writes stays out of
    // the manager context, so that the objects' script hooks (a rect
    // transform's driven properties) do not look for managed classes.
    SetManagerPtrInContext(ManagerContext::kMonoManager, nullptr);
    // The shader table it writes is the one the scenes' shaders find the
    // always-included shaders in by name while they are parsed, as they are
    // when a game is built: a dependency or fallback found is stored with
    // the shader that names it.
    for (const std::pair<int, Object*>& manager : managerObjects)
        if (dynamic_cast<ScriptMapper*>(manager.second) != nullptr)
            SetManagerPtrInContext(ManagerContext::kScriptMapper, manager.second);

    // The game's scripts: one script asset per class of "Assembly-CSharp.dll",
    // the first scene's at path IDs 2 to 4, the other scenes' after the
    // always-included shaders, in the order the scenes use them.
    SampleData::GameScripts gameScripts(persistent, kUIDefaultPathID + (int64_t)included.size());
    std::vector<SampleScript> scripts = {
        {"Spinner", "Spinner", 2, nullptr}, {"SampleDriver", "Driver", 3, nullptr}, {"FrameTenThrower", "Thrower", 4, nullptr}};
    for (SampleScript& script : scripts)
        script.asset = gameScripts.Add(script.className, script.pathID);

    Orvel::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Orvel::GameObject::InitializeMessageHandlers();
    // The first scene's shared assets, referring to one another within their
    // file; then the level, which refers to them in its second external.
    const SceneAssets sceneAssets = MakeSceneAssets();
    DataFile shared;
    Add(shared, 1, *Make(ClassTraits_PreloadData::kClassID));
    WriteSceneAssets(shared, persistent, sceneAssets);
    if (!shared.WriteToFile(folder + "/sharedassets0.assets"))
        return 1;
    DataFile level;
    WriteLevel(level, persistent, scripts, sceneAssets);
    if (!level.WriteToFile(folder + "/level0"))
        return 1;
    std::vector<std::string> dataFiles = {"globalgamemanagers", "globalgamemanagers.assets", "level0",
                                          "sharedassets0.assets"};

    // The scene table's scenes, build scene 1 on.
    // Each scene's objects live until the game is written (the managers refer
    // to a scene's prefab), then go with their scene.
    std::vector<std::unique_ptr<SampleData::SceneWriter> > sceneWriters;
    int buildIndex = 1;
    for (const TableScene* entry = kTableScenes; entry->name != nullptr; ++entry, ++buildIndex)
    {
        sceneWriters.emplace_back(new SampleData::SceneWriter(entry->name, buildIndex, persistent, gameScripts));
        SampleData::SceneWriter& scene = *sceneWriters.back();
        entry->write(scene);
        if (!scene.Write(folder))
        {
            fprintf(stderr, "SampleGameGenerator: the scene \"%s\" could not be written into %s\n", entry->name,
                    folder.c_str());
            return 1;
        }
        dataFiles.push_back("level" + std::to_string(buildIndex));
        dataFiles.push_back("sharedassets" + std::to_string(buildIndex) + ".assets");
        // The bytes its assets read from their resource file (a clip's samples) go into the archive too.
        if (!scene.GetResourceFileName().empty())
            dataFiles.push_back(scene.GetResourceFileName());
    }

    // The game's named resources, in the managers' second external.
    ResourceManager* resources = nullptr;
    for (const std::pair<int, Object*>& manager : managerObjects)
        if (ResourceManager* found = dynamic_cast<ResourceManager*>(manager.second))
            resources = found;
    if (resources == nullptr || !WriteServicesResources(folder, persistent, *resources, 2))
        return 1;
    dataFiles.push_back("resources.assets");

    DataFile managers;
    managers.AddExternal("globalgamemanagers.assets");
    managers.AddExternal("resources.assets");
    for (const std::pair<int, Object*>& manager : managerObjects)
        AddNetworkScenePrefabs(*manager.second, managers, persistent);
    for (const std::pair<int, Object*>& manager : managerObjects)
        Add(managers, manager.first + 1, *manager.second, kFileLocalReferences);
    if (!managers.WriteToFile(folder + "/globalgamemanagers"))
        return 1;

    DataFile assets;
    Add(assets, 1, *Make(ClassTraits_PreloadData::kClassID));
    for (const std::pair<int64_t, MonoScript*>& script : gameScripts.All())
    {
        if (script.first < kUIDefaultPathID)
            Add(assets, script.first, *script.second);
    }
    for (size_t i = 0; i < included.size(); ++i)
        SampleData::AddShaderBlob(assets, kUIDefaultPathID + (int64_t)i, *included[i].shader, included[i].Blob());
    Add(assets, kPreloadedVariantsPathID, *preloaded);
    for (const std::pair<int64_t, MonoScript*>& script : gameScripts.All())
    {
        if (script.first >= kUIDefaultPathID)
            Add(assets, script.first, *script.second);
    }
    if (!assets.WriteToFile(folder + "/globalgamemanagers.assets"))
        return 1;

    if (!WriteWebContent(folder + "/../WebContent"))
        return 1;
    if (!WriteWebDataContent(folder))
        return 1;
    if (!WriteVRTrack(folder))
        return 1;
    if (!WriteBuiltinResources(folder, persistent) || (argc >= 3 && !WriteBuiltinResources(argv[2], persistent)))
        return 1;
    if (!WriteServicesFiles(folder) || (argc >= 3 && !WriteServicesFiles(argv[2])))
        return 1;
    if (argc >= 3 && !WriteArchive(folder, dataFiles, argv[2]))
        return 1;
    if (argc == 4 && !WriteArchive(folder, dataFiles, argv[3], false))
        return 1;
    return 0;
}
}

// The objects the scenes are written from live until the process ends, as the
// test programs' do: blocks that nothing holds at the end of main are leaks
// (after it, the engine's process-wide tables are gone and hold nothing).
int main(int argc, char** argv)
{
    return CheckForLeaks(WriteSampleGame(argc, argv));
}
