#pragma once

// The sample game generator's writing helpers: serialized files that record
// each class's type tree once, the persistent manager that hands references
// out by the path IDs the generator gives, the game's script assets, and the
// writer of one scene (its level file and its shared assets), which the
// scenes of the scene table (Scenes/SceneTable.inc) build their objects with.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Files/StreamedResource.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/Tests/SerializedFileBuilder.h"
#include "Tests/SampleGame/ScriptFields.h"

class Camera;
class DizoDadurized;
class Light;
class Mesh;
class MonoScript;
class Object;
class Shader;
class Texture2D;
class Transform;
namespace Orvel
{
class GameObject;
class Material;
}
namespace UI
{
class Canvas;
}

namespace SampleData
{
/// Hands every reference out as an object of the file being written, by the
/// path ID the generator gave it.
class FileWriterPersistentManager : public PersistentManagerDouble
{
public:
    void InstanceIDToLocalSerializedObjectIdentifierInternal(int instanceID,
                                                             LocalSerializedObjectIdentifier& identifier) override;
    std::map<int, int64_t> pathIDs;
    /// 0: the file being written; else the index of one of its externals plus one.
    std::map<int, int> fileIndices;
};

/// External file index 1 of every scene's files: the game's scripts and
/// always-included shaders live there.
const int kManagersAssetsFileIndex = 1;
/// External file index 2 of a level: its shared assets.
const int kSharedAssetsFileIndex = 2;

/// A serialized file being written; each class's type tree goes in once.
class DataFile : public SerializedFileBuilder
{
public:
    std::set<int> typedClasses;
};

/// Records the type tree of object's class in file, once per file and class.
void AddTypeOnce(DataFile& file, Object& object);
/// Adds object at pathID with its type tree.
void Add(DataFile& file, int64_t pathID, Object& object, TransferInstructionFlags flags = kNoTransferInstructionFlags);
/// A shader asset with its programs in their compressed stored form.
void AddShader(DataFile& file, int64_t pathID, Shader& shader, const char* glsl, const char* legacyGlsl = nullptr);
/// The same with the whole program blob (several programs: variants, passes).
void AddShaderBlob(DataFile& file, int64_t pathID, Shader& shader, const std::vector<uint8_t>& blob);
/// A script component: the class's type entry with the script reference.
void AddScripted(DataFile& file, int64_t pathID, Object& object, int scriptTypeIndex);

/// An object of classID made and reset.
Object* Make(int classID);
/// A shader asset with its text, parsed so that materials know its properties.
Shader* MakeShader(const std::string& name, const std::string& text, const char* glsl, const char* legacyGlsl = nullptr);
/// The same carrying, beside glsl, its legacy twin for the compatibility-profile device.
Shader* MakeShaderWithLegacyTwin(const std::string& name, const std::string& text, const char* glsl);
/// Adds a shader made so with both programs.
void AddShaderWithLegacyTwin(DataFile& file, int64_t pathID, Shader& shader, const char* glsl);
/// A shader asset with its text whose programs are the entries of a blob.
Shader* MakeShaderFromBlob(const std::string& name, const std::string& text, const std::vector<uint8_t>& blob);
Orvel::Material* MakeMaterial(Shader* shader, const ColorRGBAf& color);
Mesh* MakeMesh(const char* name, void (*fill)(Mesh&));
/// A size x size RGBA texture sampled without filtering: colour inside,
/// frameColour in a frame of frame pixels.
Texture2D* MakeFramedTexture(const char* name, int size, const ColorRGBA32& colour, int frame = 0,
                             const ColorRGBA32& frameColour = ColorRGBA32());

/// The game's scripts: one script asset per class of "Assembly-CSharp.dll",
/// all in "globalgamemanagers.assets"; made on first use at the next path ID.
class GameScripts
{
public:
    GameScripts(FileWriterPersistentManager& persistent, int64_t firstPathID)
        : m_Persistent(persistent), m_NextPathID(firstPathID)
    {
    }
    /// The asset of className, made at the next path ID when it is new.
    MonoScript* Get(const std::string& className);
    /// The asset of className at the given path ID (the first scene's fixed ones).
    MonoScript* Add(const std::string& className, int64_t pathID);
    int64_t PathID(const MonoScript* script) const;
    /// Every script asset with its path ID, in the order made.
    const std::vector<std::pair<int64_t, MonoScript*> >& All() const { return m_Scripts; }
    /// The serialized fields of every class of "Assembly-CSharp.dll", read on
    /// first use from the list the build writes from it (ScriptFields.cs), or
    /// from the file the environment variable "ORVEL_SAMPLE_SCRIPT_FIELDS"
    /// names; null, with the reason in error, when the list cannot be read.
    const ScriptClassFields* ClassFields(std::string& error);

private:
    FileWriterPersistentManager& m_Persistent;
    int64_t m_NextPathID;
    std::vector<std::pair<int64_t, MonoScript*> > m_Scripts;
    bool m_ClassFieldsRead = false;
    ScriptClassFields m_ClassFields;
    std::string m_ClassFieldsError;
};

/// One scene of the build after the first: its objects go in "level<N>", its
/// assets in "sharedassets<N>.assets". Both files name
/// "globalgamemanagers.assets" as their first external, the level its shared
/// assets as the second. Game objects are written in the order made, each
/// followed by its components; every one made active unless set inactive.
class SceneWriter
{
public:
    SceneWriter(const std::string& name, int buildIndex, FileWriterPersistentManager& persistent, GameScripts& scripts);
    /// Destroys what the scene made: its game objects with their components,
    /// its assets and level managers.
    ~SceneWriter();
    SceneWriter(const SceneWriter&) = delete;
    SceneWriter& operator=(const SceneWriter&) = delete;

    const std::string& GetName() const { return m_Name; }
    int GetBuildIndex() const { return m_BuildIndex; }

    // The scene's assets.

    /// The two shaders of the render fixtures, made on first use: an unlit one
    /// and a diffuse one lit by directional lights, both with a "_Color".
    Shader* UnlitShader();
    Shader* DiffuseShader();
    /// A shader of the scene's own: its text and its programs (blob entries), each
    /// GLSL 4.10 program with its legacy twin (legacyCode[i], when given and not
    /// empty, is the twin of program i).
    Shader* AddShaderWithPrograms(const std::string& assetName, const std::string& text,
                                  const std::vector<std::vector<uint8_t> >& programs,
                                  const std::vector<std::string>& legacyCode = {});
    Orvel::Material* AddMaterial(const char* name, Shader* shader, const ColorRGBAf& color);
    /// A material whose shader the build lacks: its reference names a path ID
    /// of the shared assets that holds no object (a shader left out of the build).
    Orvel::Material* AddMaterialWithMissingShader(const char* name, const ColorRGBAf& color);
    /// A unit cube, a sphere of diameter 1, a square ground of side size.
    Mesh* Cube();
    Mesh* Sphere();
    Mesh* Ground(float size);
    /// Any other asset, written in the shared assets.
    void AddAsset(Object& asset);
    /// An asset of the shared assets that the scene's load loads though
    /// nothing references it (listed in the preload table).
    void AddPreloadedAsset(Object& asset);
    /// A shader of the scene's own, its passes running the one GLSL program
    /// glsl (both stages) and its legacy twin, written in the shared assets.
    Shader* AddOwnShader(const std::string& name, const std::string& text, const char* glsl);
    /// Bytes that assets of the scene read from its resource file
    /// ("sharedassets<N>.resource", beside the shared assets): where they lie.
    StreamedResource AddResourceBytes(const std::vector<uint8_t>& bytes);
    /// Files of the scene beside the serialized ones (data the player reads by
    /// path): write is called with the data folder when the scene is written.
    void AddDataFiles(std::function<bool(const std::string& dataFolder)> write);

    // The scene's objects.

    /// A game object with a transform at position, a root unless parent is given.
    Orvel::GameObject& AddGameObject(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f),
                                     Orvel::GameObject* parent = nullptr);
    /// The same with a rect transform, the transform of canvas user interface.
    Orvel::GameObject& AddRectGameObject(const char* name, Orvel::GameObject* parent = nullptr);
    /// A native component of classID added to go.
    Object& AddComponent(Orvel::GameObject& go, int classID);
    /// A script component of className (a class of "Assembly-CSharp.dll").
    DizoDadurized& AddScript(Orvel::GameObject& go, const char* className);
    /// The serialized fields of script's class, stored after the component's
    /// own (ScriptFields.h), in the order the class declares them. The player
    /// reads every serialized field of the class, so a class with fields needs
    /// all of them here: Write refuses fields that are not (and a script of a
    /// class with fields that stores none).
    void SetScriptFields(DizoDadurized& script, const ScriptFields& fields);
    /// The same stored with the type tree of the script's class (a type entry
    /// of its own in the level), so that the player finds each field by name
    /// and a field the tree lacks keeps the value the class gives it.
    void SetScriptFieldsWithTypeTree(DizoDadurized& script, const ScriptFields& fields);
    /// Fields that are all object references: one per field, null for none.
    void SetScriptReferences(DizoDadurized& script, const std::vector<Object*>& fields);
    /// A filter showing mesh and a renderer drawing material.
    void AddMeshRenderer(Orvel::GameObject& go, Mesh* mesh, Orvel::Material* material);
    /// A perspective camera (60 degrees, 0.3 to 100) clearing to a solid colour.
    Camera& AddCamera(const char* name, const Vector3f& position, const Quaternionf& rotation, const ColorRGBAf& clear);
    /// A white directional light turned down by pitchDegrees about x.
    Light& AddSun(const char* name, float pitchDegrees);
    /// Leaves go inactive in the stored scene.
    void SetInactive(Orvel::GameObject& go);
    /// The first game object made with name so far, or null: for the
    /// references a script's fields store.
    Orvel::GameObject* FindGameObject(const char* name) const;
    /// A level game manager of the scene (its lightmap or render settings),
    /// written in the level before the game objects.
    void AddLevelManager(Object& manager);

    // Canvas user interface.

    /// A root canvas drawn over every camera's image (screen space, overlay):
    /// a game object with a rect transform, which the canvas sizes to the screen.
    UI::Canvas& AddOverlayCanvas(const char* name);
    /// An element of a canvas under parent: a game object with a rect
    /// transform and a canvas renderer. Its rectangle spans anchorMin to
    /// anchorMax of the parent's (fractions of its size), grown by sizeDelta,
    /// moved by anchoredPosition, pivot in its middle.
    Orvel::GameObject& AddCanvasElement(const char* name, Orvel::GameObject& parent, const Vector2f& anchorMin,
                                        const Vector2f& anchorMax, const Vector2f& anchoredPosition = Vector2f(0.0f, 0.0f),
                                        const Vector2f& sizeDelta = Vector2f(0.0f, 0.0f));
    /// A text element of a canvas: an element (as above) with the script
    /// "CanvasText" (Scripts/Canvas/CanvasText.cs), which lays its text out in
    /// a system font of fontSize pixels.
    Orvel::GameObject& AddCanvasText(const char* name, Orvel::GameObject& parent, const Vector2f& anchorMin,
                                     const Vector2f& anchorMax, int fontSize = 96);

    /// Writes "level<N>" and "sharedassets<N>.assets" into dataFolder, and the
    /// resource file when the scene has one.
    bool Write(const std::string& dataFolder);
    /// The scene's resource file in the data folder ("sharedassets<N>.resource"),
    /// or empty when no asset of the scene reads from one.
    std::string GetResourceFileName() const;

private:
    Orvel::GameObject& AddGameObjectWith(int transformClassID, const char* name, const Vector3f& position,
                                         Orvel::GameObject* parent);
    /// Whether behaviour may be stored with fields (none when null): false,
    /// after saying why, when they are not its class's fields in its order.
    bool CheckStoredFields(DizoDadurized& behaviour, const ScriptFields* fields, bool byName);

    std::string m_Name;
    int m_BuildIndex;
    FileWriterPersistentManager& m_Persistent;
    GameScripts& m_Scripts;
    std::vector<Object*> m_Assets;
    std::vector<Object*> m_PreloadedAssets;
    std::map<Shader*, const char*> m_ShaderPrograms;
    std::map<Shader*, std::string> m_LegacyPrograms;
    std::map<Shader*, std::vector<uint8_t> > m_ShaderBlobs;
    Shader* m_Unlit = nullptr;
    Shader* m_Diffuse = nullptr;
    std::vector<Orvel::GameObject*> m_GameObjects;
    std::set<Orvel::GameObject*> m_Inactive;
    struct StoredFields
    {
        ScriptFields fields;
        bool withTypeTree;
    };
    std::map<DizoDadurized*, StoredFields> m_ScriptFields;
    std::vector<Object*> m_LevelManagers;
    std::vector<int> m_WrittenPreloads;
    std::vector<uint8_t> m_ResourceBytes;
    std::vector<std::function<bool(const std::string&)> > m_DataFileWriters;
};

/// Looking down from height and distance back at the origin: the rotation about x.
Quaternionf LookDownAtOrigin(float height, float distance);

/// The transform of root's descendant at path, names of game objects joined
/// by "/" ("Shoulder/Arm"); null when there is none. For the references a
/// scene stores in its scripts' fields.
Transform* FindTransform(Orvel::GameObject& root, const std::string& path);
}

/// The generator function of every scene of the scene table.
#define SAMPLE_SCENE(Name) void Write##Name##Scene(SampleData::SceneWriter& scene);
#include "Tests/SampleGame/Scenes/SceneTable.inc"
#undef SAMPLE_SCENE
