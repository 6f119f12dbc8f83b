/*
 * Builds the data files of a sample scene out of live engine objects: one shared assets file, one
 * level file and, if needed, a resource file. A SceneWriter collects assets, game objects and
 * script fields as its methods are called, and nothing reaches the disk until Write. Write first
 * gives every object a path ID, then serializes it, and references between objects are resolved
 * through the ID maps of the FileWriterPersistentManager. GameScripts adds script assets to the
 * same maps, so components can refer to scripts stored in the managers' assets file. The file
 * index of an asset depends on the file being written, so the shared assets must be finished
 * before the level begins.
 */
#include "Tests/SampleGame/SceneWriting.h"

#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/SerializedObjectIdentifier.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Core/Containers/dynamic_array.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "Runtime/Lighting/Light.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/TextureFormats/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace SampleData
{
// Turns a reference into the file index and path ID that get stored. An object that was never
// registered gives 0 for both, so every object that others refer to must be in the maps before the
// referring object is serialized.
void FileWriterPersistentManager::InstanceIDToLocalSerializedObjectIdentifierInternal(
    int instanceID, LocalSerializedObjectIdentifier& identifier)
{
    std::map<int, int64_t>::const_iterator found = pathIDs.find(instanceID);
    std::map<int, int>::const_iterator file = fileIndices.find(instanceID);
    identifier.localSerializedFileIndex = file != fileIndices.end() ? file->second : 0;
    identifier.localIdentifierInFile = found != pathIDs.end() ? found->second : 0;
}

// A file holds one type tree per class. insert reports whether the class ID is new, so the tree is
// generated only from the first object of each class that arrives.
void AddTypeOnce(DataFile& file, Object& object)
{
    if (file.typedClasses.insert(object.GetClassID()).second)
    {
        TypeTree tree;
        GenerateTypeTree(object, &tree);
        file.AddType(object.GetClassID(), &tree);
    }
}

void Add(DataFile& file, int64_t pathID, Object& object, TransferInstructionFlags flags)
{
    AddTypeOnce(file, object);
    file.AddObject(pathID, object.GetClassID(), SerializedFileBuilder::WriteNativeObjectBytes(object, flags));
}

// The blob is rebuilt from the GLSL here because the shader's own copy is gone after parsing. Pass
// the same GLSL, and the same legacy choice, that the shader was made with, or the stored text and
// programs will not match.
void AddShader(DataFile& file, int64_t pathID, Shader& shader, const char* glsl, const char* legacyGlsl)
{
    AddShaderBlob(file, pathID, shader,
                  legacyGlsl != nullptr ? FixtureShaders::GLSLBlob(glsl, legacyGlsl) : FixtureShaders::GLSLBlob(glsl));
}

// Shader bytes are put together from name, script text and compressed blob instead of being
// serialized from the object. The uncompressed size is handed over too, as it cannot be read off
// the compressed data.
void AddShaderBlob(DataFile& file, int64_t pathID, Shader& shader, const std::vector<uint8_t>& plain)
{
    AddTypeOnce(file, shader);
    const dynamic_array<uint8_t> bytes = ShaderTests::StoredShaderBytes(
        shader.GetName(), shader.GetScript().c_str(), ShaderTests::CompressBlob(plain), (uint32_t)plain.size(), false);
    file.AddObject(pathID, shader.GetClassID(), bytes);
}

// Adds no type tree, unlike Add. The index must come from a script type already added to the same
// file.
void AddScripted(DataFile& file, int64_t pathID, Object& object, int scriptTypeIndex)
{
    file.AddObject(pathID, object.GetClassID(), SerializedFileBuilder::WriteNativeObjectBytes(object, kFileLocalReferences),
                   scriptTypeIndex);
}

// Creates an engine object and resets it to its defaults. The result is null if the class cannot
// be produced, and most callers here use it without a check, so pass only class IDs that can be
// created.
Object* Make(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object != nullptr)
        object->Reset();
    return object;
}

Shader* MakeShader(const std::string& name, const std::string& text, const char* glsl, const char* legacyGlsl)
{
    // Parsing uses the program blob up, so the writer makes the blob again from the GLSL.
    Shader* shader = static_cast<Shader*>(Make(ClassTraits_Shader::kClassID));
    shader->SetName(name.c_str());
    const std::vector<uint8_t> blob =
        legacyGlsl != nullptr ? FixtureShaders::GLSLBlob(glsl, legacyGlsl) : FixtureShaders::GLSLBlob(glsl);
    // The blob has to be in place before SetScript, because setting the text parses it and takes
    // the programs from the blob.
    shader->GetSubProgramBlob().assign(blob.data(), blob.data() + blob.size());
    // A blob with legacy programs needs a text that refers to them, so text and blob are extended
    // together or not at all.
    const std::string stored = legacyGlsl != nullptr ? FixtureShaders::WithLegacySubPrograms(text) : text;
    shader->SetScript(OrvelStr(stored.c_str()));
    return shader;
}

// For a blob that is already complete. The text is used as given, so it must already refer to the
// programs in the blob.
Shader* MakeShaderFromBlob(const std::string& name, const std::string& text, const std::vector<uint8_t>& blob)
{
    Shader* shader = static_cast<Shader*>(Make(ClassTraits_Shader::kClassID));
    shader->SetName(name.c_str());
    shader->GetSubProgramBlob().assign(blob.data(), blob.data() + blob.size());
    shader->SetScript(OrvelStr(text.c_str()));
    return shader;
}

Shader* MakeShaderWithLegacyTwin(const std::string& name, const std::string& text, const char* glsl)
{
    // The twin is a temporary string that lives until the end of this full expression, long enough
    // for MakeShader to copy what it needs.
    return MakeShader(name, text, glsl, FixtureShaders::LegacyTwin(glsl).c_str());
}

// The counterpart of MakeShaderWithLegacyTwin: deriving the twin from the same GLSL again gives
// the stored blob the programs that the shader's text refers to.
void AddShaderWithLegacyTwin(DataFile& file, int64_t pathID, Shader& shader, const char* glsl)
{
    AddShader(file, pathID, shader, glsl, FixtureShaders::LegacyTwin(glsl).c_str());
}

Orvel::Material* MakeMaterial(Shader* shader, const ColorRGBAf& color)
{
    Orvel::Material* material = Orvel::Material::CreateMaterial(shader, 0);
    material->SetColor(Lumora::FastPropertyName("_Color").index, color);
    return material;
}

Mesh* MakeMesh(const char* name, void (*fill)(Mesh&))
{
    Mesh* mesh = static_cast<Mesh*>(Make(ClassTraits_Mesh::kClassID));
    mesh->SetName(name);
    fill(*mesh);
    return mesh;
}

// Makes a square texture with a border of the given width in pixels. With size 8 and frame 2,
// columns and rows 0, 1, 6 and 7 take the frame colour and the inner 4 by 4 pixels the main one. A
// frame of half the size or more covers everything.
Texture2D* MakeFramedTexture(const char* name, int size, const ColorRGBA32& colour, int frame,
                             const ColorRGBA32& frameColour)
{
    Texture2D* texture = static_cast<Texture2D*>(Make(ClassTraits_Texture2D::kClassID));
    texture->SetName(name);
    texture->InitTexture(size, size, kTexFormatRGBA32, 0);
    std::vector<ColorRGBA32> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const bool inFrame = x < frame || y < frame || x >= size - frame || y >= size - frame;
            pixels.push_back(inFrame ? frameColour : colour);
        }
    texture->SetPixels32(0, pixels.data(), (int)pixels.size());
    // Sampled without filtering: the frame's edge is sharp when stretched.
    texture->SetFilterMode(0);
    return texture;
}

// Creates a script asset under a path ID the caller chooses and registers it in the managers'
// assets file. That file index holds for both the shared assets and the level, since each lists
// that file as its first external.
MonoScript* GameScripts::Add(const std::string& className, int64_t pathID)
{
    MonoScript* asset = static_cast<MonoScript*>(Make(ClassTraits_MonoScript::kClassID));
    asset->SetName(className.c_str());
    asset->m_ClassName = className;
    asset->m_AssemblyName = "Assembly-CSharp.dll";
    m_Scripts.push_back(std::make_pair(pathID, asset));
    m_Persistent.pathIDs[asset->GetInstanceID()] = pathID;
    m_Persistent.fileIndices[asset->GetInstanceID()] = kManagersAssetsFileIndex;
    return asset;
}

// Finds a script by class name or adds it under the next free number, so components of one class
// share a single asset. Add does not move that counter, so IDs passed to it directly must stay
// clear of the numbers given out here.
MonoScript* GameScripts::Get(const std::string& className)
{
    for (const std::pair<int64_t, MonoScript*>& entry : m_Scripts)
        if (entry.second->m_ClassName == className)
            return entry.second;
    return Add(className, m_NextPathID++);
}

// Reads the field list once and remembers the outcome, a failure included, so later calls return
// the same error without touching the file again.
const ScriptClassFields* GameScripts::ClassFields(std::string& error)
{
    if (!m_ClassFieldsRead)
    {
        m_ClassFieldsRead = true;
        const char* given = std::getenv("ORVEL_SAMPLE_SCRIPT_FIELDS");
        // An environment variable that is set but empty counts as not set, and the built-in path
        // is used.
        const std::string path = given != nullptr && *given != 0 ? given : ORVEL_SAMPLE_SCRIPT_FIELDS_LIST;
        if (!m_ClassFields.Read(path, m_ClassFieldsError))
            m_ClassFieldsError = "the list of the script classes' fields \"" + path + "\" cannot be used: " + m_ClassFieldsError;
    }
    error = m_ClassFieldsError;
    return error.empty() ? &m_ClassFields : nullptr;
}

// Returns 0 for a script that is not registered here.
int64_t GameScripts::PathID(const MonoScript* script) const
{
    for (const std::pair<int64_t, MonoScript*>& entry : m_Scripts)
        if (entry.second == script)
            return entry.first;
    return 0;
}

SceneWriter::SceneWriter(const std::string& name, int buildIndex, FileWriterPersistentManager& persistent,
                         GameScripts& scripts)
    : m_Name(name), m_BuildIndex(buildIndex), m_Persistent(persistent), m_Scripts(scripts)
{
}

SceneWriter::~SceneWriter()
{
    // By instance ID: a game object takes its children and components with it.
    std::vector<int> gameObjects, others(m_WrittenPreloads);
    // All IDs are collected before anything is destroyed. Destroying a parent also removes its
    // children, whose pointers in m_GameObjects are then dangling, while a lookup by ID simply
    // finds nothing and skips them.
    for (Orvel::GameObject* go : m_GameObjects)
        gameObjects.push_back(go->GetInstanceID());
    for (const std::vector<Object*>* objects : {&m_Assets, &m_LevelManagers})
        for (Object* object : *objects)
            others.push_back(object->GetInstanceID());
    for (int instanceID : gameObjects)
        if (Object* go = Object::IDToPointer(instanceID))
            DestroyObjectHighLevel(go, true);
    for (int instanceID : others)
        if (Object* object = Object::IDToPointer(instanceID))
            DestroySingleObject(object);
}

// Made on the first call and shared by later ones. The GLSL is recorded beside the shader because
// Write needs it to rebuild the program blob.
Shader* SceneWriter::UnlitShader()
{
    if (m_Unlit == nullptr)
    {
        m_Unlit = MakeShader(m_Name + "-Unlit", FixtureShaders::UnlitShaderText(m_Name + "/Unlit"), FixtureShaders::kUnlitGLSL,
                             FixtureShaders::kUnlitLegacyGLSL);
        m_ShaderPrograms[m_Unlit] = FixtureShaders::kUnlitGLSL;
        m_LegacyPrograms[m_Unlit] = FixtureShaders::kUnlitLegacyGLSL;
        m_Assets.push_back(m_Unlit);
    }
    return m_Unlit;
}

// Works as UnlitShader does: one shader per scene, created on demand, with its sources kept for
// Write.
Shader* SceneWriter::DiffuseShader()
{
    if (m_Diffuse == nullptr)
    {
        m_Diffuse = MakeShader(m_Name + "-Diffuse", FixtureShaders::DiffuseShaderText(m_Name + "/Diffuse"),
                               FixtureShaders::kDiffuseGLSL, FixtureShaders::kDiffuseLegacyGLSL);
        m_ShaderPrograms[m_Diffuse] = FixtureShaders::kDiffuseGLSL;
        m_LegacyPrograms[m_Diffuse] = FixtureShaders::kDiffuseLegacyGLSL;
        m_Assets.push_back(m_Diffuse);
    }
    return m_Diffuse;
}

// For shaders with several programs. The finished blob is kept whole, so Write stores it as it is
// instead of rebuilding it from a single GLSL source.
Shader* SceneWriter::AddShaderWithPrograms(const std::string& assetName, const std::string& text,
                                           const std::vector<std::vector<uint8_t> >& programs,
                                           const std::vector<std::string>& legacyCode)
{
    const FixtureShaders::ShaderWithLegacyTwins withTwins = FixtureShaders::WithLegacyTwins(text, programs, legacyCode);
    Shader* shader = MakeShaderFromBlob(assetName, withTwins.text, withTwins.blob);
    m_ShaderBlobs[shader] = withTwins.blob;
    m_Assets.push_back(shader);
    return shader;
}

Orvel::Material* SceneWriter::AddMaterial(const char* name, Shader* shader, const ColorRGBAf& color)
{
    Orvel::Material* material = MakeMaterial(shader, color);
    material->SetName(name);
    m_Assets.push_back(material);
    return material;
}

// Makes a material whose shader reference leads nowhere once the file is loaded. The shader exists
// only in memory: it is not put in m_Assets, so Write neither stores it nor replaces the path ID
// set here.
Orvel::Material* SceneWriter::AddMaterialWithMissingShader(const char* name, const ColorRGBAf& color)
{
    // A path ID past any the shared assets give out (they count from 2).
    const int64_t kMissingPathID = 900000;
    Shader* left = MakeShader(m_Name + "-Left-Out", FixtureShaders::UnlitShaderText(m_Name + "/LeftOut"),
                              FixtureShaders::kUnlitGLSL);
    m_Persistent.pathIDs[left->GetInstanceID()] = kMissingPathID;
    // Index 0 is the file that holds the reference, here the shared assets, where the material
    // itself is stored.
    m_Persistent.fileIndices[left->GetInstanceID()] = 0;
    return AddMaterial(name, left, color);
}

Mesh* SceneWriter::Cube()
{
    Mesh* mesh = MakeMesh("Cube", [](Mesh& m) { FixtureShaders::FillCube(m); });
    m_Assets.push_back(mesh);
    return mesh;
}

Mesh* SceneWriter::Sphere()
{
    Mesh* mesh = MakeMesh("Sphere", [](Mesh& m) { FixtureShaders::FillSphere(m); });
    m_Assets.push_back(mesh);
    return mesh;
}

// MakeMesh takes a plain function pointer, which a lambda that captures the size cannot become, so
// the steps are repeated here.
Mesh* SceneWriter::Ground(float size)
{
    Mesh* mesh = static_cast<Mesh*>(Make(ClassTraits_Mesh::kClassID));
    mesh->SetName("Ground");
    FixtureShaders::FillGround(*mesh, size);
    m_Assets.push_back(mesh);
    return mesh;
}

// The order of these calls fixes the path IDs: the first asset gets 2, the next 3. The writer also
// takes over the asset and destroys it in its destructor.
void SceneWriter::AddAsset(Object& asset)
{
    m_Assets.push_back(&asset);
}

Shader* SceneWriter::AddOwnShader(const std::string& name, const std::string& text, const char* glsl)
{
    std::string assetName = m_Name + "-" + name;
    const std::string legacy = FixtureShaders::LegacyTwin(glsl);
    Shader* shader = MakeShader(assetName, text, glsl, legacy.c_str());
    m_ShaderPrograms[shader] = glsl;
    m_LegacyPrograms[shader] = legacy;
    m_Assets.push_back(shader);
    return shader;
}

// The callbacks run in Write, in the order they were added, after the shared assets and resource
// file are written. One that returns false makes Write fail.
void SceneWriter::AddDataFiles(std::function<bool(const std::string& dataFolder)> write)
{
    m_DataFileWriters.push_back(std::move(write));
}

StreamedResource SceneWriter::AddResourceBytes(const std::vector<uint8_t>& bytes)
{
    StreamedResource resource;
    resource.m_Source = OrvelStr(("sharedassets" + std::to_string(m_BuildIndex) + ".resource").c_str());
    // The offset is taken before the bytes are appended. A first block of 100 bytes gets offset 0,
    // and a second of 50 gets offset 100.
    resource.m_Offset = m_ResourceBytes.size();
    resource.m_Size = bytes.size();
    m_ResourceBytes.insert(m_ResourceBytes.end(), bytes.begin(), bytes.end());
    return resource;
}

Orvel::GameObject& SceneWriter::AddGameObject(const char* name, const Vector3f& position, Orvel::GameObject* parent)
{
    return AddGameObjectWith(ClassTraits_Transform::kClassID, name, position, parent);
}

Orvel::GameObject& SceneWriter::AddRectGameObject(const char* name, Orvel::GameObject* parent)
{
    return AddGameObjectWith(ClassTraits_RectTransform::kClassID, name, Vector3f(0.0f, 0.0f, 0.0f), parent);
}

// Creates the object with the requested kind of transform, as every other step relies on a
// transform being there. The object joins m_GameObjects, whose order later decides its path ID.
Orvel::GameObject& SceneWriter::AddGameObjectWith(int transformClassID, const char* name, const Vector3f& position,
                                                  Orvel::GameObject* parent)
{
    Orvel::GameObject* go = static_cast<Orvel::GameObject*>(Make(ClassTraits_GameObject::kClassID));
    go->SetName(name);
    AddComponentUnchecked(*go, transformClassID, (MonoScript*)nullptr, nullptr);
    if (parent != nullptr)
    {
        go->AwakeFromLoad(kDefaultAwakeFromLoad);
        go->QueryComponentTransform()->SetParent(parent->QueryComponentTransform(), Transform::kKeepLocalPose);
    }
    // Set after the parent, so the position is local to the parent rather than a place in the
    // world.
    go->QueryComponentTransform()->SetLocalPosition(position);
    m_GameObjects.push_back(go);
    return *go;
}

Object& SceneWriter::AddComponent(Orvel::GameObject& go, int classID)
{
    return *AddComponentUnchecked(go, classID, (MonoScript*)nullptr, nullptr);
}

// The component only refers to its script. Get creates the script asset on first use, so a class
// needs no registration beforehand.
DizoDadurized& SceneWriter::AddScript(Orvel::GameObject& go, const char* className)
{
    DizoDadurized* behaviour = static_cast<DizoDadurized*>(Make(ClassTraits_DizoDadurized::kClassID));
    behaviour->SetEnabled(true);
    go.AddComponentInternal(behaviour);
    behaviour->m_Script = PPtr<MonoScript>(m_Scripts.Get(className));
    return *behaviour;
}

// Compares the fields about to be stored with those the script class declares, and reports a
// mismatch on stderr. A component without fields is checked as an empty list, and a class missing
// from the list fails too. This stops Write before it stores bytes the class would read wrongly.
bool SceneWriter::CheckStoredFields(DizoDadurized& behaviour, const ScriptFields* fields, bool byName)
{
    const MonoScript* script = dynamic_cast<MonoScript*>(Object::IDToPointer(behaviour.m_Script.GetInstanceID()));
    const std::string className = script != nullptr ? script->m_ClassName : std::string();
    const char* owner = behaviour.GetGameObjectPtr() != nullptr ? behaviour.GetGameObjectPtr()->GetName() : "a prefab";
    std::string problem;
    const ScriptClassFields* classes = m_Scripts.ClassFields(problem);
    const std::vector<ClassField>* declared = classes != nullptr ? classes->Find(className) : nullptr;
    if (classes != nullptr && declared == nullptr)
        problem = "the list of the script classes' fields has no class \"" + className + "\"";
    // Here the list was read without an error, so problem is still empty and can take the result
    // of the comparison.
    if (declared != nullptr)
        problem = (fields != nullptr ? *fields : ScriptFields()).CheckAgainst(*declared, byName);
    if (problem.empty())
        return true;
    fprintf(stderr, "SampleGameGenerator: the scene \"%s\" cannot store the fields of \"%s\" on \"%s\": %s\n",
            m_Name.c_str(), className.c_str(), owner, problem.c_str());
    return false;
}

// Kept by component and replaced by a later call for the same one. Write looks these up only for
// objects of the level, so fields set on a prefab's script in the shared assets have no effect.
void SceneWriter::SetScriptFields(DizoDadurized& script, const ScriptFields& fields)
{
    m_ScriptFields[&script] = StoredFields{fields, false};
}

// The same as SetScriptFields, but the level also stores a type tree for the component, and the
// check against the class is told to go by name.
void SceneWriter::SetScriptFieldsWithTypeTree(DizoDadurized& script, const ScriptFields& fields)
{
    m_ScriptFields[&script] = StoredFields{fields, true};
}

// The references carry no field names, so their order has to follow the order of the class's
// fields.
void SceneWriter::SetScriptReferences(DizoDadurized& script, const std::vector<Object*>& fields)
{
    ScriptFields references;
    for (Object* field : fields)
        references.Reference("", "Object", field);
    SetScriptFields(script, references);
}

// The asset must also be in m_Assets: that is where it gets the path ID that the preload table's
// reference resolves to.
void SceneWriter::AddPreloadedAsset(Object& asset)
{
    AddAsset(asset);
    m_PreloadedAssets.push_back(&asset);
}

void SceneWriter::AddMeshRenderer(Orvel::GameObject& go, Mesh* mesh, Orvel::Material* material)
{
    MeshFilter& filter = static_cast<MeshFilter&>(AddComponent(go, ClassTraits_MeshFilter::kClassID));
    filter.SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer& renderer = static_cast<MeshRenderer&>(AddComponent(go, ClassTraits_MeshRenderer::kClassID));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Orvel::Material>(material), 0);
}

Camera& SceneWriter::AddCamera(const char* name, const Vector3f& position, const Quaternionf& rotation,
                               const ColorRGBAf& clear)
{
    Orvel::GameObject& go = AddGameObject(name, position);
    go.QueryComponentTransform()->SetRotation(rotation);
    Camera& camera = static_cast<Camera&>(AddComponent(go, ClassTraits_Camera::kClassID));
    camera.SetClearFlags(2); // a solid colour
    camera.SetBackgroundColor(clear);
    camera.SetFov(60.0f);
    camera.SetNear(0.3f);
    camera.SetFar(100.0f);
    return camera;
}

Light& SceneWriter::AddSun(const char* name, float pitchDegrees)
{
    Orvel::GameObject& go = AddGameObject(name);
    Light& light = static_cast<Light&>(AddComponent(go, ClassTraits_Light::kClassID));
    light.SetType(kLightDirectional);
    light.SetColor(ColorRGBAf(1, 1, 1, 1));
    light.SetIntensity(1.0f);
    // A quaternion takes half the angle, in radians. For a pitch of 50 degrees, half is 25 degrees
    // or 0.436, which gives x = 0.423 and w = 0.906, a turn about the x axis alone.
    const float half = pitchDegrees * 0.5f * 3.14159265f / 180.0f;
    go.QueryComponentTransform()->SetRotation(Quaternionf(std::sin(half), 0.0f, 0.0f, std::cos(half)));
    return light;
}

// Only notes the object. Its active flag is set in Write, once the whole hierarchy is known.
void SceneWriter::SetInactive(Orvel::GameObject& go)
{
    m_Inactive.insert(&go);
}

// Names need not be unique: the first object created under the name is returned, or null if there
// is none.
Orvel::GameObject* SceneWriter::FindGameObject(const char* name) const
{
    for (Orvel::GameObject* go : m_GameObjects)
        if (std::strcmp(go->GetName(), name) == 0)
            return go;
    return nullptr;
}

// Level managers come before all game objects in the level file, so they take the path IDs from 1
// upwards.
void SceneWriter::AddLevelManager(Object& manager)
{
    m_LevelManagers.push_back(&manager);
}

UI::Canvas& SceneWriter::AddOverlayCanvas(const char* name)
{
    Orvel::GameObject& go = AddRectGameObject(name);
    UI::Canvas& canvas = static_cast<UI::Canvas&>(AddComponent(go, ClassTraits_Canvas::kClassID));
    canvas.SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    return canvas;
}

Orvel::GameObject& SceneWriter::AddCanvasElement(const char* name, Orvel::GameObject& parent, const Vector2f& anchorMin,
                                                 const Vector2f& anchorMax, const Vector2f& anchoredPosition,
                                                 const Vector2f& sizeDelta)
{
    Orvel::GameObject& go = AddRectGameObject(name, &parent);
    // The cast holds because AddRectGameObject gives the object a RectTransform in place of a
    // plain Transform.
    UI::RectTransform& rect = static_cast<UI::RectTransform&>(*go.QueryComponentTransform());
    rect.SetAnchorMin(anchorMin);
    rect.SetAnchorMax(anchorMax);
    rect.SetAnchoredPosition(anchoredPosition);
    rect.SetSizeDelta(sizeDelta);
    rect.SetPivot(Vector2f(0.5f, 0.5f));
    AddComponent(go, ClassTraits_CanvasRenderer::kClassID);
    return go;
}

// The element gets a CanvasText script whose stored font size is checked against the fields the
// class declares when Write runs.
Orvel::GameObject& SceneWriter::AddCanvasText(const char* name, Orvel::GameObject& parent, const Vector2f& anchorMin,
                                              const Vector2f& anchorMax, int fontSize)
{
    Orvel::GameObject& go = AddCanvasElement(name, parent, anchorMin, anchorMax);
    SetScriptFields(AddScript(go, "CanvasText"), ScriptFields().Int("fontSize", fontSize));
    return go;
}

// Empty when no resource bytes were added, in which case Write creates no such file. Otherwise the
// name must equal the one AddResourceBytes puts in each resource.
std::string SceneWriter::GetResourceFileName() const
{
    return m_ResourceBytes.empty() ? std::string() : "sharedassets" + std::to_string(m_BuildIndex) + ".resource";
}

// Writes the shared assets, the resource file, the extra data files and then the level. It returns
// false at the first failure and leaves the files written up to then in the folder.
bool SceneWriter::Write(const std::string& dataFolder)
{
    const std::string suffix = std::to_string(m_BuildIndex);
    const std::string sharedName = "sharedassets" + suffix + ".assets";

    // The shared assets after the preload table (path ID 1), referring to
    // one another within their file.
    DataFile shared;
    shared.AddExternal("globalgamemanagers.assets");
    // Every asset gets its ID before the first one is serialized, because an asset may refer to
    // one that comes later in the list. Index 0 stands for the file being written.
    for (size_t i = 0; i < m_Assets.size(); ++i)
    {
        m_Persistent.pathIDs[m_Assets[i]->GetInstanceID()] = (int64_t)i + 2;
        m_Persistent.fileIndices[m_Assets[i]->GetInstanceID()] = 0;
    }
    PreloadData& preload = *static_cast<PreloadData*>(Make(ClassTraits_PreloadData::kClassID));
    m_WrittenPreloads.push_back(preload.GetInstanceID());
    for (Object* asset : m_PreloadedAssets)
        preload.m_Assets.push_back(PPtr<Object>(asset));
    Add(shared, 1, preload);
    // Script components of prefabs: one script type entry per script, in first use order.
    std::map<int64_t, int> sharedScriptTypes;
    // The kind of asset decides how it is stored: shaders with recorded GLSL, shaders with a
    // finished blob, script components with a script type, and everything else by plain
    // serialization. A shader without a recorded program takes the last way.
    for (size_t i = 0; i < m_Assets.size(); ++i)
    {
        Shader* shader = dynamic_cast<Shader*>(m_Assets[i]);
        if (shader != nullptr && m_ShaderPrograms.count(shader) != 0)
            AddShader(shared, (int64_t)i + 2, *shader, m_ShaderPrograms[shader],
                      m_LegacyPrograms.count(shader) != 0 ? m_LegacyPrograms[shader].c_str() : nullptr);
        else if (shader != nullptr && m_ShaderBlobs.count(shader) != 0)
            AddShaderBlob(shared, (int64_t)i + 2, *shader, m_ShaderBlobs[shader]);
        else if (DizoDadurized* behaviour = dynamic_cast<DizoDadurized*>(m_Assets[i]))
        {
            // Prefabs' scripts store no fields of their own.
            if (!CheckStoredFields(*behaviour, nullptr, false))
                return false;
            const int64_t scriptPathID = m_Scripts.PathID(behaviour->m_Script);
            if (sharedScriptTypes.count(scriptPathID) == 0)
            {
                // The size is read before the new entry goes in, so the first script gets index 0
                // and the second index 1, matching the order of the AddScriptType calls.
                const int index = (int)sharedScriptTypes.size();
                sharedScriptTypes[scriptPathID] = index;
                shared.AddScriptType(kManagersAssetsFileIndex, scriptPathID);
            }
            AddScripted(shared, (int64_t)i + 2, *behaviour, sharedScriptTypes[scriptPathID]);
        }
        else
            Add(shared, (int64_t)i + 2, *m_Assets[i], kFileLocalReferences);
    }
    if (!shared.WriteToFile(dataFolder + "/" + sharedName))
        return false;
    if (!m_ResourceBytes.empty())
    {
        FILE* file = fopen((dataFolder + "/" + GetResourceFileName()).c_str(), "wb");
        const bool written = file != nullptr && fwrite(m_ResourceBytes.data(), 1, m_ResourceBytes.size(), file) == m_ResourceBytes.size();
        // fwrite may only fill a buffer, so a full disk can show up as late as fclose. The file is
        // closed before a failed write is reported.
        if (file != nullptr && fclose(file) != 0)
            return false;
        if (!written)
            return false;
    }
    for (const std::function<bool(const std::string&)>& write : m_DataFileWriters)
        if (!write(dataFolder))
            return false;
    // The shared file is done, and from now on its assets are seen from the level, where they lie
    // in an external file. Changing the index any earlier would break the references among the
    // shared assets themselves.
    for (Object* asset : m_Assets)
        m_Persistent.fileIndices[asset->GetInstanceID()] = kSharedAssetsFileIndex;

    // The level: its level managers, then every game object followed by its components.
    DataFile level;
    level.AddExternal("globalgamemanagers.assets");
    // The order of the externals gives them their file indices, so the managers' assets must stay
    // first and the shared assets second to agree with the index constants.
    level.AddExternal(sharedName);
    std::vector<Object*> written(m_LevelManagers.begin(), m_LevelManagers.end());
    // Each game object's own active flag as the level stores it, set without
    // the activation pass: the generator runs no scene, and the pass would
    // wake components that look for what only a playing scene has (a
    // navigation mesh to join, the terrain's shaders by name). Ancestors
    // first: each call sets its whole subtree, so every object's own call
    // comes after those of its ancestors.
    std::vector<std::pair<int, Orvel::GameObject*> > byDepth;
    for (Orvel::GameObject* go : m_GameObjects)
    {
        int depth = 0;
        for (Transform* parent = go->QueryComponentTransform()->GetParent(); parent != nullptr; parent = parent->GetParent())
            ++depth;
        byDepth.push_back(std::make_pair(depth, go));
    }
    // A stable sort keeps objects of equal depth in creation order, so the result is the same on
    // every run.
    std::stable_sort(byDepth.begin(), byDepth.end(),
                     [](const std::pair<int, Orvel::GameObject*>& a, const std::pair<int, Orvel::GameObject*>& b) {
                         return a.first < b.first;
                     });
    // Say a parent is marked inactive and its child is not. The parent's call clears both flags,
    // then the child's own call sets the child's again, so each object is stored with its own
    // flag.
    for (const std::pair<int, Orvel::GameObject*>& entry : byDepth)
        entry.second->MarkActiveRecursively(m_Inactive.count(entry.second) == 0);
    for (Orvel::GameObject* go : m_GameObjects)
    {
        written.push_back(go);
        for (int c = 0; c < go->GetComponentCount(); ++c)
            written.push_back(&go->GetComponentAtIndex(c));
    }
    // As with the shared assets, all IDs are given out before anything is serialized. Game objects
    // and their components refer to each other, so no order of writing would do without this.
    for (size_t i = 0; i < written.size(); ++i)
    {
        m_Persistent.pathIDs[written[i]->GetInstanceID()] = (int64_t)i + 1;
        m_Persistent.fileIndices[written[i]->GetInstanceID()] = 0;
    }
    // One script type entry per script the level uses, in first use order.
    std::map<int64_t, int> scriptTypes;
    int scriptTypeTrees = 0;
    for (size_t i = 0; i < written.size(); ++i)
    {
        DizoDadurized* behaviour = dynamic_cast<DizoDadurized*>(written[i]);
        if (behaviour == nullptr)
        {
            Add(level, (int64_t)i + 1, *written[i], kFileLocalReferences);
            continue;
        }
        const int64_t scriptPathID = m_Scripts.PathID(behaviour->m_Script);
        if (scriptTypes.count(scriptPathID) == 0)
        {
            const int index = (int)scriptTypes.size();
            scriptTypes[scriptPathID] = index;
            level.AddScriptType(kManagersAssetsFileIndex, scriptPathID);
        }
        // These bytes cover the component itself. The script's fields are appended behind them
        // below, so the two parts must stay in this order.
        dynamic_array<uint8_t> bytes = SerializedFileBuilder::WriteNativeObjectBytes(*behaviour, kFileLocalReferences);
        std::map<DizoDadurized*, StoredFields>::const_iterator stored = m_ScriptFields.find(behaviour);
        const bool hasFields = stored != m_ScriptFields.end();
        if (!CheckStoredFields(*behaviour, hasFields ? &stored->second.fields : nullptr,
                               hasFields && stored->second.withTypeTree))
            return false;
        if (!hasFields)
        {
            level.AddObject((int64_t)i + 1, behaviour->GetClassID(), bytes, scriptTypes[scriptPathID]);
            continue;
        }
        // The fields hold object pointers, and this callback turns each one into a file index and
        // path ID as seen from the level. That works only now that both ID maps are set for the
        // level.
        stored->second.fields.AppendBytes(bytes, [this](Object* object) {
            LocalSerializedObjectIdentifier reference;
            m_Persistent.InstanceIDToLocalSerializedObjectIdentifierInternal(object->GetInstanceID(), reference);
            StoredReference result;
            result.fileID = reference.localSerializedFileIndex;
            result.pathID = reference.localIdentifierInFile;
            return result;
        });
        if (!stored->second.withTypeTree)
        {
            level.AddObject((int64_t)i + 1, behaviour->GetClassID(), bytes, scriptTypes[scriptPathID]);
            continue;
        }
        // A script type entry (a negative type ID) with the class's tree: the
        // component's own fields, then the script's.
        TypeTree tree;
        GenerateTypeTree(*behaviour, &tree);
        stored->second.fields.AppendTypeTree(tree);
        // Type IDs count down: the first component with a tree gets -1, the next -2. Each such
        // component has its own entry, even when two share a script.
        const int typeID = -1 - scriptTypeTrees++;
        level.AddType(typeID, &tree);
        level.AddObject((int64_t)i + 1, behaviour->GetClassID(), bytes, scriptTypes[scriptPathID], typeID);
    }
    return level.WriteToFile(dataFolder + "/level" + suffix);
}

// Walks down from the root by child names. "Body/Arm" looks for "Body" among the root's children,
// then for "Arm" below it, and gives null once a name is missing. The first child with a matching
// name is taken, without trying its namesakes. An empty path, or a slash at the end, looks for a
// child with an empty name and does not return the current transform.
Transform* FindTransform(Orvel::GameObject& root, const std::string& path)
{
    Transform* found = root.QueryComponentTransform();
    size_t start = 0;
    while (found != nullptr && start <= path.size())
    {
        const size_t slash = path.find('/', start);
        const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        Transform* child = nullptr;
        for (size_t i = 0; i < found->GetChildrenCount() && child == nullptr; ++i)
            if (name == found->GetChild(i).GetGameObject().GetName())
                child = &found->GetChild(i);
        found = child;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return found;
}

// Gives the rotation for a camera at the given height and horizontal distance. Height 3 and
// distance 3 make a pitch of 45 degrees, so x = sin 22.5 = 0.383 and w = 0.924. It turns about the
// x axis alone, so the camera has to stand on the negative z side with x at 0. A distance of 0
// with a positive height looks straight down.
Quaternionf LookDownAtOrigin(float height, float distance)
{
    const float pitch = std::atan2(height, distance);
    return Quaternionf(std::sin(pitch * 0.5f), 0.0f, 0.0f, std::cos(pitch * 0.5f));
}
}
