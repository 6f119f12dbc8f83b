/*
 * Invokes static C# helper methods through Mono and compares the strings or values they return
 * with the state left on the native side. The fixture replaces both global device pointers with a
 * recording device before each test body. Tests that need a settings manager install a fresh one,
 * and teardown puts the earlier pointers back. Each test builds its engine objects, passes their
 * wrappers as arguments, then reads the objects, the device's recordings or a log recorder. One
 * test outside the fixture watches registration itself and compares the names it sees with the
 * binding table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/MatrixStack.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Lighting/LensFlare.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Rendering/GraphicsDrawBindings.h"
#include "Runtime/ScriptingBindings/Rendering/ScriptingPassState.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/ScriptingBindings/Rendering/Tests/Started/GraphicsCallFixture.h"
#include "Runtime/Textures/Texture2D.h"

// The renderer, property-block, settings, Graphics, GL and Screen calls of the
// Graphics group, called from C# against real engine objects and a device
// that records what reaches it.

namespace
{
/// Records the immediate-mode, clear and matrix calls with their arguments.
class ImmediateRecordingDevice : public RecordingGfxDevice
{
public:
    // One texture coordinate call as it reached the device. Both entry points append to the same
    // vector, so the order between a single-unit call and an every-unit call is kept.
    struct TexCoord
    {
        int unit; // -1: every unit
        float x, y, z;
    };
    std::vector<int> begins;
    std::vector<TexCoord> texCoords;
    std::vector<unsigned> clears;

    // Keeps only the primitive type. A begin the binding refuses leaves the vector empty, and that
    // is how the refusals are checked.
    void ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns*) override { begins.push_back(type); }
    // Calls the one-argument Record that the base device supplies, not the two-argument observer
    // function declared further down.
    void ImmediateEnd() override { Record("ImmediateEnd"); }
    void ImmediateTexCoord(int unit, float x, float y, float z) override { texCoords.push_back({unit, x, y, z}); }
    void ImmediateTexCoordAll(float x, float y, float z) override { texCoords.push_back({-1, x, y, z}); }
    // Only the flags are kept. Colour, depth and stencil value are dropped, so a test cannot check
    // them through this device.
    void Clear(unsigned flags, const ColorRGBAf&, float, unsigned) override { clears.push_back(flags); }
    // View and projection are held here so that the getters return exactly what was last set.
    // Pushing and popping matrices can then be checked by reading them back. The world matrix is
    // left to the base class.
    void SetViewMatrix(const Matrix4x4f& matrix) override { m_View = matrix; }
    void SetProjectionMatrix(const Matrix4x4f& matrix) override { m_Projection = matrix; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }

private:
    // Both matrices start as identity. The push and pop test relies on this when it expects 1 at
    // (0, 0) of the projection after the pop, without ever having set a projection itself.
    Matrix4x4f m_View = Matrix4x4f().SetIdentity();
    Matrix4x4f m_Projection = Matrix4x4f().SetIdentity();
};

// Lives at namespace scope because the registration observer is a plain function pointer and
// carries no state of its own. It keeps its content between uses, so the test clears it first.
std::vector<std::string> gRecorded;
void Record(const char* name, const void*)
{
    gRecorded.push_back(name);
}

// Builds the expected names from the binding table itself: the entry macro keeps each row's name
// and drops its function, and including the entry list expands it once per row, in table order.
std::vector<std::string> GraphicsTableNames()
{
    std::vector<std::string> names;
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Rendering/GraphicsBindings.inc"
#define ORVEL_ICALL_ENTRY(name, function) names.push_back(name);
#include "Runtime/ScriptingBindings/Core/InternalCallEntries.h"
#undef ORVEL_ICALL_TABLE
    return names;
}

/// Whether the engine assembly declares managedName as an internal call that is bound.
bool IsBoundExtern(const std::string& managedName)
{
    // Splits a name such as "OrvelEngine.Renderer::get_enabled" into the type
    // "OrvelEngine.Renderer" and the method "get_enabled". The type is then cut at its last dot
    // into namespace "OrvelEngine" and class "Renderer", the two parts Mono looks a class up by.
    const size_t colons = managedName.find("::");
    const std::string type = managedName.substr(0, colons);
    const size_t dot = type.rfind('.');
    // The image is reached through a class known to live in the engine assembly, so each lookup is
    // confined to that assembly.
    MonoImage* image = mono_class_get_image(TestClass("OrvelEngine", "Object"));
    MonoClass* klass = mono_class_from_name(image, type.substr(0, dot).c_str(), type.substr(dot + 1).c_str());
    if (klass == nullptr)
        return false;
    const std::string method = managedName.substr(colons + 2);
    void* iterator = nullptr;
    // Mono advances the iterator on each call and returns null after the last method, which ends
    // the loop.
    while (MonoMethod* candidate = mono_class_get_methods(klass, &iterator))
    {
        uint32_t implementation = 0;
        mono_method_get_flags(candidate, &implementation);
        // 0x1000 is the InternalCall bit of a method's implementation flags. Only the name is
        // compared, so among overloads the first one carrying this bit decides the answer, and an
        // ordinary managed method of the same name is passed over.
        if (method == mono_method_get_name(candidate) && (implementation & 0x1000u) != 0)
            return mono_lookup_internal_call(candidate) != nullptr;
    }
    return false;
}

// Arguments follow Mono's invoke convention: a value type is passed as a pointer to its storage,
// an object as the object pointer itself. Locals whose addresses are passed must therefore live
// until the call returns.
MonoObject* Call(const char* className, const char* method, std::vector<void*> arguments = {})
{
    return InvokeStatic("GraphicsTableCalls", className, method, std::move(arguments));
}

// For helpers that return a string. The cast is unchecked, so calling this for a method that
// returns a boxed value would misread the object; those go through Call and Unbox.
std::string CallString(const char* className, const char* method, std::vector<void*> arguments = {})
{
    return MonoStringToCpp(reinterpret_cast<MonoString*>(Call(className, method, std::move(arguments))));
}

using graphicscalltest::Logged;
using graphicscalltest::Unbox;

// Gives each test a recording device in place of the global one, along with factories for engine
// objects and managers. Whatever a test installs through these helpers is noted in the private
// members and undone in TearDown.
class GraphicsTableTest : public graphicscalltest::GraphicsCallTest
{
protected:
    void SetUp() override
    {
        GraphicsCallTest::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so the failure has
        // to be asked for here before going on.
        if (HasFatalFailure())
            return;
        // GetGfxDevice yields a reference, so the device's existence is tested first; null records
        // that there was none.
        m_SavedDevice = IsGfxDevice() ? &GetGfxDevice() : nullptr;
        SetGfxDevice(&m_Device);
        SetRealGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The global pointers must let go of m_Device here, because it is a member and dies with
        // the fixture right after teardown. Managers go back before the base class cleans up, so
        // the context no longer refers to the test's own ones by then.
        SetRealGfxDevice(nullptr);
        SetGfxDevice(m_SavedDevice);
        for (const auto& slot : m_SavedManagers)
            SetManagerPtrInContext(slot.first, slot.second);
        if (m_SavedQuality != nullptr)
            SetQualitySettingsPtr(m_SavedQuality);
        GraphicsCallTest::TearDown();
    }

    // Produces an object by class ID and resets it to its defaults, which many expectations build
    // on. The downcast is unchecked: classID must belong to T.
    template<class T>
    T* New(int classID)
    {
        T* object = static_cast<T*>(Produce(classID));
        object->Reset();
        return object;
    }
    // Gives the shader and the material the same name. The name matters because the C# helpers
    // report materials by it, as in "First Material[1]".
    Orvel::Material* NamedMaterial(const char* name)
    {
        Orvel::Material* material = MakeMaterial(MakeShader(MaterialTests::PlainShaderText(name)));
        material->SetName(name);
        return material;
    }
    // Replaces one manager slot of the context. The old pointer is noted before the slot is
    // overwritten, so TearDown can restore it, including when it was null.
    template<class T>
    T& InstallManager(int slot, int classID)
    {
        m_SavedManagers.push_back({slot, GetManagerPtrFromContext(slot)});
        T* manager = New<T>(classID);
        SetManagerPtrInContext(slot, manager);
        return *manager;
    }
    // Quality settings are reached through their own pointer functions instead of a context slot,
    // hence a separate field for the saved value.
    QualitySettings& InstallQualitySettings()
    {
        m_SavedQuality = GetQualitySettingsPtr();
        QualitySettings* quality = New<QualitySettings>(QualitySettings::GetClassIDStatic());
        SetQualitySettingsPtr(quality);
        return *quality;
    }

    // gtest builds a new fixture object for each test, so recordings start empty and matrices
    // start as identity every time.
    ImmediateRecordingDevice m_Device;

private:
    GfxDevice* m_SavedDevice = nullptr;
    QualitySettings* m_SavedQuality = nullptr;
    std::vector<std::pair<int, Object*> > m_SavedManagers;
};
}

// ---------------------------------------------------------------------------
// Registration.

TEST(GraphicsTableRegistration, TheGroupRegistersItsWholeTableInOrderAndEveryNameIsABoundExtern)
{
    // The observer is set just before the export and removed straight after it, so the list holds
    // this group's registrations and no later ones.
    gRecorded.clear();
    SetInternalCallObserver(&Record);
    ExportGraphicsBindings();
    SetInternalCallObserver(nullptr);
    // Fatal on purpose, since the fixed index and back() below need a filled list. Adding or
    // removing a table row changes this count, and a change ahead of the renderer rows also shifts
    // the index 87.
    ASSERT_EQ(391u, gRecorded.size());
    EXPECT_EQ(GraphicsTableNames(), gRecorded);
    EXPECT_EQ("OrvelEngine.Renderer::get_enabled", gRecorded[87]) << "the renderer rows follow the mesh rows";
    EXPECT_EQ("OrvelEngine.GeometryUtility::INTERNAL_CALL_TestPlanesAABB", gRecorded.back());
    // Names are collected and compared with an empty list, so one failure shows all the unbound
    // names together instead of stopping at the first.
    std::vector<std::string> unbound;
    for (const std::string& name : gRecorded)
        if (!IsBoundExtern(name))
            unbound.push_back(name);
    EXPECT_EQ(std::vector<std::string>(), unbound);
}

// ---------------------------------------------------------------------------
// Renderer and property block.

TEST_F(GraphicsTableTest, SharedMaterialSlotsAndTheirReferenceForms)
{
    // The helper's answer is the first shared material followed by the array's length. A reset
    // renderer has no slots, so it reads as null and 0, and setting the shared material then
    // creates slot 0.
    LineRenderer* renderer = New<LineRenderer>(ClassTraits_LineRenderer::kClassID);
    Orvel::Material* first = NamedMaterial("First");
    Orvel::Material* second = NamedMaterial("Second");

    EXPECT_EQ("null Material[0]", CallString("Renderers", "SharedMaterials", {W(renderer)}));
    Call("Renderers", "SetSharedMaterial", {W(renderer), W(first)});
    ASSERT_EQ(1, renderer->GetMaterialCount());
    EXPECT_EQ(first->GetInstanceID(), renderer->GetMaterial(0).GetInstanceID());
    EXPECT_EQ("First Material[1]", CallString("Renderers", "SharedMaterials", {W(renderer)}));

    renderer->SetMaterialCount(2);
    Call("Renderers", "SetSharedMaterial", {W(renderer), W(second)});
    EXPECT_EQ(2, renderer->GetMaterialCount()) << "slot 0 replaced, the count kept";
    EXPECT_EQ(second->GetInstanceID(), renderer->GetMaterial(0).GetInstanceID());

    // A destroyed material stores 0 (the native-object form).
    MonoObject* firstWrapper = W(first);
    // The array mixes a live material with one whose wrapper has lost its native pointer, to see
    // that the second still takes up a slot. Elements are stored with mono_array_setref because
    // the collector has to be told about references written into managed arrays.
    MonoArray* materials = scripting_array_new(mono_object_get_class(firstWrapper), sizeof(MonoObject*), 2);
    mono_array_setref(materials, 0, W(second));
    mono_array_setref(materials, 1, firstWrapper);
    // Clearing the cached pointer makes the wrapper look like that of a destroyed object while the
    // native material stays alive. It is put back right after the call, so wrapper and material
    // are paired again before the fixture cleans up.
    Scripting::SetCachedPtrOnScriptingWrapper(firstWrapper, nullptr);
    Call("Renderers", "SetSharedMaterials", {W(renderer), materials});
    Scripting::SetCachedPtrOnScriptingWrapper(firstWrapper, first);
    ASSERT_EQ(2, renderer->GetMaterialCount());
    EXPECT_EQ(second->GetInstanceID(), renderer->GetMaterial(0).GetInstanceID());
    EXPECT_EQ(0, renderer->GetMaterial(1).GetInstanceID());

    // SetSubsetIndex grows the slots to index + 1.
    int index = 4, subset = 1;
    Call("Renderers", "SetSubsetIndex", {W(renderer), &index, &subset});
    EXPECT_EQ(5, renderer->GetMaterialCount());
    EXPECT_EQ(1, renderer->GetSubsetIndex(4));
}

TEST_F(GraphicsTableTest, ShadowModesAndLineColours)
{
    LineRenderer* line = New<LineRenderer>(ClassTraits_LineRenderer::kClassID);
    bool yes = true;
    EXPECT_EQ("1 True True", CallString("Renderers", "CastShadows", {W(line), &yes}));
    // Read from the renderer after the helper has returned, so this is the mode the script leaves
    // behind, not the 1 that opens its string.
    EXPECT_EQ(3, line->GetShadowCastingMode());
    bool no = false;
    EXPECT_EQ("0 False True", CallString("Renderers", "CastShadows", {W(line), &no}));

    struct Case
    {
        float r, g, b, a;
        ColorRGBA32 expected;
    };
    // Channels are clamped to 0..1, scaled by 255 and rounded to the nearest byte. For example 1.5
    // becomes 255, -0.1 becomes 0 and 0.2 becomes 51. The values 0.999 (254.745, stored as 255)
    // and 0.5 (127.5, stored as 128) would come out one lower if the fraction were cut off.
    const Case cases[] = {
        {1.5f, 0.2f, -0.1f, 0.999f, ColorRGBA32(255, 51, 0, 255)},
        {-1.0f, 0.5f, 2.0f, 0.0f, ColorRGBA32(0, 128, 255, 0)},
    };
    for (const Case& c : cases)
    {
        // The cases are const, while Mono takes arguments as pointers to non-const data, so each
        // channel is copied first.
        float r = c.r, g = c.g, b = c.b, a = c.a;
        Call("Renderers", "SetColors", {W(line), &r, &g, &b, &a});
        EXPECT_EQ(c.expected.r, line->m_Parameters.m_StartColor.r);
        EXPECT_EQ(c.expected.g, line->m_Parameters.m_StartColor.g);
        EXPECT_EQ(c.expected.b, line->m_Parameters.m_StartColor.b);
        EXPECT_EQ(c.expected.a, line->m_Parameters.m_StartColor.a);
        // The end colour's alpha stays 255 even in the second case, where the start colour's alpha
        // is 0, so the two colours are not mixed up.
        EXPECT_EQ(255, line->m_Parameters.m_EndColor.a);
    }
}

TEST_F(GraphicsTableTest, PropertyBlocksCopyToRenderersAndNullClears)
{
    // One property name is shared by both helpers. The renderer is inspected natively afterwards,
    // because a cleared block must leave no property sheet at all, not merely an empty one.
    LineRenderer* renderer = New<LineRenderer>(ClassTraits_LineRenderer::kClassID);
    int name = 1000;
    EXPECT_EQ("9 0 True", CallString("Renderers", "CopyBlock", {W(renderer), &name}))
        << "the copy replaces the destination's own properties; no renderer properties clear it";
    EXPECT_EQ(nullptr, renderer->GetCustomProperties()) << "SetPropertyBlock(null) cleared them";
    EXPECT_EQ("0 0 4 0 True True 0.5 4 False True", CallString("Blocks", "Defaults", {&name}))
        << "absent: float 0, vector zero, matrix identity, texture null";
}

TEST_F(GraphicsTableTest, BadArgumentsRaiseBeforeAnyChange)
{
    // Two renderers are needed: a live one with two material slots for the argument checks, and
    // one whose wrapper has no native object for the last exception. The helper joins the four
    // outcomes with " | " in the order it tries them.
    LineRenderer* renderer = New<LineRenderer>(ClassTraits_LineRenderer::kClassID);
    renderer->SetMaterialCount(2);
    LineRenderer* gone = New<LineRenderer>(ClassTraits_LineRenderer::kClassID);
    MonoObject* goneWrapper = W(gone);
    Scripting::SetCachedPtrOnScriptingWrapper(goneWrapper, nullptr);
    EXPECT_EQ("System.NullReferenceException: material array is null"
              " | System.NullReferenceException: dest property block is null"
              " | System.ArgumentException: positions is null"
              " | System.NullReferenceException: ",
              CallString("Renderers", "BadArguments", {W(renderer), goneWrapper}));
    // Reconnected before the checks. The two material slots and the reset renderer's two vertices
    // show that none of the refused calls changed anything.
    Scripting::SetCachedPtrOnScriptingWrapper(goneWrapper, gone);
    EXPECT_EQ(2, renderer->GetMaterialCount());
    EXPECT_EQ(2, gone->GetVertexCount());
}

TEST_F(GraphicsTableTest, ADisposedBlockRaisesGetRefInsteadOfFreeingTwice)
{
    EXPECT_EQ("ok | System.NullReferenceException: GetRef | System.ArgumentException: texture is null",
              CallString("Blocks", "DisposeTwice"));
    Texture2D* texture = New<Texture2D>(ClassTraits_Texture2D::kClassID);
    // The texture ID is the key under which the texture is entered in the ID map, so it has to be
    // a real, non-zero one.
    ASSERT_NE(0u, texture->GetTextureID());
    // The map is static and exists only once the texture class has been initialised, which may not
    // have happened yet when this test runs.
    if (Texture::s_TextureIDMap == nullptr)
        Texture::InitializeClass();
    Texture::AddToTextureIDMap(texture->GetTextureID(), texture); // as its upload does
    EXPECT_EQ("System.ArgumentException: texture is null True", CallString("Blocks", "TextureBeforeBlock", {W(texture)}));
    // The map outlives the test, so the entry is removed to keep it from pointing at this texture
    // later.
    Texture::RemoveFromTextureIDMap(texture->GetTextureID());
}

TEST_F(GraphicsTableTest, TrailProjectorLensFlareAndProbes)
{
    // The trail is made as a component on a full game object, since its update reads the object's
    // position. A bare component from New would have no transform to read.
    Orvel::GameObject& trailObject = CreateGameObject("Trail", "Transform", "TrailRenderer", nullptr);
    TrailRenderer* trail = trailObject.QueryComponent<TrailRenderer>();
    trail->UpdateRenderer(); // the first update after a reset records the object's position
    ASSERT_EQ(1, trail->GetPointCount());
    EXPECT_EQ("2.5 True", CallString("Renderers", "Trail", {W(trail)}));
    // The helper cleared the trail: the one point recorded by the update above is gone.
    EXPECT_EQ(0, trail->GetPointCount());
    // Destroyed only after the last use of trail, which is a component of this object and goes
    // with it.
    DestroyObjectHighLevel(&trailObject, true);
    Projector* projector = New<Projector>(ClassTraits_Projector::kClassID);
    Orvel::Material* material = NamedMaterial("Projected");
    EXPECT_EQ("True 6 True", CallString("Renderers", "Projector", {W(projector), W(material)}));
    EXPECT_EQ(material->GetInstanceID(), projector->m_Material.GetInstanceID());
    LensFlare* flare = New<LensFlare>(ClassTraits_LensFlare::kClassID);
    EXPECT_EQ("0.25 0.75 2", CallString("Renderers", "LensFlareColor", {W(flare)}));
}

// ---------------------------------------------------------------------------
// Settings.

TEST_F(GraphicsTableTest, AmbientLightIsTheSkyColourAndQueuedFramesAreClamped)
{
    // Ambient light is stored in the render settings manager, so the test installs its own. The
    // value written by the script is then read natively as the sky colour, which shows that both
    // names reach one field.
    InstallManager<RenderSettings>(ManagerContext::kRenderSettings, ClassTraits_RenderSettings::kClassID);
    float red = 0.75f;
    EXPECT_EQ("0.75 0.5", CallString("Settings", "AmbientLight", {&red}));
    EXPECT_FLOAT_EQ(0.75f, GetRenderSettings().GetAmbientSkyColor().r);

    struct Case
    {
        int value, expected;
    };
    // The accepted range is -1 to 10. One value outside each end is pulled to the limit (11 to 10,
    // -2 to -1), and both limits and a value between them pass unchanged.
    for (const Case& c : {Case{11, 10}, Case{-2, -1}, Case{3, 3}, Case{-1, -1}, Case{10, 10}})
    {
        int value = c.value;
        EXPECT_EQ(c.expected, Unbox<int>(Call("Settings", "MaxQueuedFrames", {&value}))) << c.value;
        // Checked on the device as well, so a clamp applied only to what the script reads back
        // would be caught.
        EXPECT_EQ(c.expected, m_Device.GetMaxBufferedFrames());
    }
}

TEST_F(GraphicsTableTest, QualityLevelsStepThroughTheClampedIndex)
{
    QualitySettings& quality = InstallQualitySettings();
    const int levels = quality.GetQualitySettingsCount();
    // With a single level, stepping up could not reach index 1 and the expected string would be
    // wrong.
    ASSERT_GT(levels, 1);
    EXPECT_EQ("0 1 " + std::to_string(levels), CallString("Settings", "Levels")) << "level 0 decreased stays 0";
}

TEST_F(GraphicsTableTest, LightmapsConvertEveryElementOrNone)
{
    // The helper passes three elements, the second of them null when nullSecond is set, and
    // appends the resulting lightmap count to its outcome.
    LightmapSettings& settings =
        InstallManager<LightmapSettings>(ManagerContext::kLightmapSettings, ClassTraits_LightmapSettings::kClassID);
    Texture2D* texture = New<Texture2D>(ClassTraits_Texture2D::kClassID);
    texture->SetName("Far");
    bool nullSecond = false;
    EXPECT_EQ("ok 3", CallString("Settings", "SetLightmaps", {W(texture), &nullSecond}));
    ASSERT_EQ(3u, settings.GetLightmaps().size());
    EXPECT_EQ(texture->GetInstanceID(), settings.GetLightmaps()[0].m_Lightmap.GetInstanceID());
    // An element without a texture is still stored, with instance ID 0, so positions in the
    // script's array and the native list stay the same.
    EXPECT_EQ(0, settings.GetLightmaps()[1].m_Lightmap.GetInstanceID());
    EXPECT_EQ("Far True", CallString("Settings", "FirstLightmap"));

    // Element 0 is valid and comes before the null one, so the failure arises partway through the
    // array. The count of 3 from the earlier call shows that a partly converted list is never
    // stored.
    nullSecond = true;
    EXPECT_EQ("System.NullReferenceException: Element 1 is null 3", CallString("Settings", "SetLightmaps", {W(texture), &nullSecond}))
        << "the lightmaps stay as they were";
    EXPECT_EQ(0, Unbox<int>(Call("Settings", "ClearLightmaps")));
    EXPECT_TRUE(settings.GetLightmaps().empty());

    struct Case
    {
        int mode;
        const char* expected;
    };
    for (const Case& c : {Case{3, "System.ArgumentException: Invalid value for lightmaps mode 0"},
                          Case{-1, "System.ArgumentException: Invalid value for lightmaps mode 0"},
                          Case{2, "ok 2"}})
    {
        // Starting each case from mode 0 gives the number at the end a meaning: a refused 3 or -1
        // must leave 0, while an accepted 2 reads back as 2.
        settings.SetLightmapsMode(0);
        int mode = c.mode;
        EXPECT_EQ(c.expected, CallString("Settings", "LightmapsMode", {&mode})) << c.mode;
    }
}

TEST_F(GraphicsTableTest, LightProbesCheckTheCoefficientCount)
{
    InstallManager<LightmapSettings>(ManagerContext::kLightmapSettings, ClassTraits_LightmapSettings::kClassID);
    EXPECT_FLOAT_EQ(42.0f, Unbox<float>(Call("Settings", "InterpolatedProbeUntouched"))) << "no probes: nothing written";
    LightProbes* probes = New<LightProbes>(ClassTraits_LightProbes::kClassID);
    // A reset LightProbes object has no probes, so an array of two is refused and an empty one
    // fits. The count is compared for equality, not just for being large enough.
    int two = 2, none = 0;
    EXPECT_EQ("System.ArgumentException: Coefficients array must have the same amount of elements as the probe count. 0 0",
              CallString("Settings", "BakedProbes", {W(probes), &two}));
    EXPECT_EQ("ok 0 0", CallString("Settings", "BakedProbes", {W(probes), &none}));
}

// ---------------------------------------------------------------------------
// Graphics, GL and Screen.

TEST_F(GraphicsTableTest, ImmediateModeMapsItsPrimitivesAndTexCoords)
{
    struct Case
    {
        int mode;
        const char* result;
        int primitive;
    };
    // A primitive of -1 marks a mode that must be refused. The accepted modes are 1, 4, 5 and 7; 0
    // and 2 stand for the gaps between them.
    const Case cases[] = {
        {0, "OrvelEngine.OrvelException: Invalid mode for GL.Begin", -1},
        {2, "OrvelEngine.OrvelException: Invalid mode for GL.Begin", -1},
        {1, "ok", kPrimitiveLines},
        {4, "ok", kPrimitiveTriangles},
        {5, "ok", kPrimitiveTriangleStrip},
        {7, "ok", kPrimitiveQuads},
    };
    for (const Case& c : cases)
    {
        // Emptied for each case, so a refused mode cannot pass or fail on a begin left by an
        // earlier one.
        m_Device.begins.clear();
        int mode = c.mode;
        EXPECT_EQ(c.result, CallString("Drawing", "Begin", {&mode})) << c.mode;
        if (c.primitive < 0)
            EXPECT_TRUE(m_Device.begins.empty());
        else
            EXPECT_EQ(std::vector<int>{c.primitive}, m_Device.begins);
    }
    int unit = 1;
    float x = 0.5f, y = 0.25f;
    // The single-unit call goes first, so it is entry 0 below. Both forms take two components, and
    // the device must receive 0 for the third.
    Call("Drawing", "MultiTexCoord2", {&unit, &x, &y});
    Call("Drawing", "TexCoord2", {&x, &y});
    ASSERT_EQ(2u, m_Device.texCoords.size());
    EXPECT_EQ(1, m_Device.texCoords[0].unit) << "unit 1 only";
    EXPECT_EQ(-1, m_Device.texCoords[1].unit) << "every unit";
    for (const ImmediateRecordingDevice::TexCoord& t : m_Device.texCoords)
    {
        EXPECT_EQ(0.5f, t.x);
        EXPECT_EQ(0.25f, t.y);
        EXPECT_EQ(0.0f, t.z);
    }
}

TEST_F(GraphicsTableTest, PushAndPopRestoreTheThreeMatricesAndTheStackStopsAtSixteen)
{
    // Each matrix gets its own values, so a pop that swapped two of them would show. Translations
    // sit in column 3: row 1 of the view holds 2 and row 2 of the world holds 6.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    Matrix4x4f world;
    world.SetTranslate(Vector3f(4.0f, 5.0f, 6.0f));
    m_Device.SetViewMatrix(view);
    m_Device.SetWorldMatrix(world);
    Call("Drawing", "Push");
    float scale = 3.0f;
    Call("Drawing", "LoadProjection", {&scale});
    EXPECT_EQ(3.0f, m_Device.GetProjectionMatrix().Get(0, 0));
    // View and world are overwritten between push and pop; without that, the later checks would
    // pass even if the pop restored nothing but the projection.
    Matrix4x4f other;
    other.SetTranslate(Vector3f(9.0f, 9.0f, 9.0f));
    m_Device.SetViewMatrix(other);
    m_Device.SetWorldMatrix(other);
    Call("Drawing", "Pop");
    EXPECT_EQ(1.0f, m_Device.GetProjectionMatrix().Get(0, 0));
    EXPECT_EQ(2.0f, m_Device.GetViewMatrix().Get(1, 3));
    EXPECT_EQ(6.0f, m_Device.GetWorldMatrix().Get(2, 3));

    // Created just before the overflow, so the recorder covers the pushes that fill the stacks.
    LogRecorder log;
    // Seventeen pushes are more than the sixteen places, so at least the last one meets full
    // stacks. It must be logged and leave the depth at 16. The fifteen pops then bring it to 16 -
    // 15 = 1.
    for (int i = 0; i < 17; ++i)
        Call("Drawing", "Push");
    EXPECT_EQ(16, g_ViewMatrixStack.GetDepth());
    EXPECT_EQ(16, g_WorldMatrixStack.GetDepth());
    EXPECT_EQ(16, g_ProjectionMatrixStack.GetDepth());
    EXPECT_TRUE(Logged(log, "Matrix stack full depth reached"));
    for (int i = 0; i < 15; ++i)
        Call("Drawing", "Pop");
    EXPECT_EQ(1, g_ViewMatrixStack.GetDepth());
}

TEST_F(GraphicsTableTest, ClearFlagsAndDrawingRefusals)
{
    bool no = false, yes = true;
    Call("Drawing", "Clear", {&no, &yes});
    Call("Drawing", "Clear", {&yes, &no});
    Call("Drawing", "Clear", {&yes, &yes});
    // The second argument contributes 1 and the first contributes 6, so both together give 6 | 1 =
    // 7.
    EXPECT_EQ((std::vector<unsigned>{1, 6, 7}), m_Device.clears);

    LogRecorder log;
    // The braces build a vector holding one null pointer, so the script method receives a null
    // mesh rather than no argument.
    EXPECT_EQ("ok ok", CallString("Drawing", "DrawMeshNow", {nullptr}))
        << "no pass selected: logged, the null mesh never tested";
    EXPECT_TRUE(Logged(log, "DrawMesh requires material.SetPass before!"));
    Call("Drawing", "DrawProceduralIndirectNull");
    // This refusal raises no exception; the log message is the only trace it leaves, and the
    // recorder from above is still listening.
    EXPECT_TRUE(Logged(log, "Graphics.DrawProceduralIndirect with null buffer"));
    Orvel::Material* material = NamedMaterial("Blit");
    EXPECT_EQ("System.ArgumentException: material is null | System.ArgumentException: offsets is null"
              " | System.NullReferenceException: GetRef",
              CallString("Drawing", "BlitBadArguments", {W(material)}));
    EXPECT_EQ("0 0", CallString("Drawing", "RenderBufferWithoutSurface"));
}

TEST_F(GraphicsTableTest, QueuedMeshesTakeTheProbeAnchorAndTheBlock)
{
    Mesh* mesh = New<Mesh>(ClassTraits_Mesh::kClassID);
    Orvel::Material* material = NamedMaterial("Queued");
    // The scene's queue is global and may already hold nodes. The starting count is noted so that
    // the two queued here can be found at before and before + 1.
    IntermediateRenderers& queued = Orvel::GetRendererScene().GetIntermediateRenderers();
    const size_t before = queued.GetSceneNodeCount();
    // 77 belongs to no object made here. Only the instance ID is compared, so the anchor need not
    // exist.
    int anchor = 77, none = 0;
    bool block = true, noBlock = false;
    Call("Drawing", "Queue", {W(mesh), W(material), &anchor, &block});
    Call("Drawing", "Queue", {W(mesh), W(material), &none, &noBlock});
    ASSERT_EQ(before + 2, queued.GetSceneNodeCount());
    // Scene nodes hold a general renderer pointer. The cast is unchecked and relies on this queue
    // containing intermediate renderers.
    IntermediateRenderer* first = static_cast<IntermediateRenderer*>(queued.GetSceneNodes()[before].renderer);
    IntermediateRenderer* second = static_cast<IntermediateRenderer*>(queued.GetSceneNodes()[before + 1].renderer);
    EXPECT_EQ(3, first->GetLayer());
    EXPECT_EQ(material->GetInstanceID(), first->GetMaterial(0).GetInstanceID());
    EXPECT_EQ(3, first->GetReflectionProbeUsage());
    EXPECT_EQ(77, first->GetProbeAnchor().GetInstanceID());
    EXPECT_NE(3, second->GetReflectionProbeUsage()) << "anchor 0 keeps the usage the renderer was made with";
    EXPECT_EQ(0, second->GetProbeAnchor().GetInstanceID());
    const ShaderPropertySheet* copied = first->GetCustomProperties();
    ASSERT_NE(nullptr, copied) << "the block's hash was computed, so the copy was not skipped as unchanged";
    // Properties are grouped by type, and the difference between the end and the begin index of a
    // group is its number of entries: one float here. Its offset, looked up by that begin index,
    // leads to the value 2.
    ASSERT_EQ(1, copied->GetTypeEnd(ShaderPropertySheet::kFloat) - copied->GetTypeBegin(ShaderPropertySheet::kFloat));
    EXPECT_EQ(2.0f, *copied->GetFloatAt(copied->GetValueOffsets()[copied->GetTypeBegin(ShaderPropertySheet::kFloat)]));
    EXPECT_EQ(nullptr, second->GetCustomProperties());
    // Removes the nodes from index before onward, so the global queue keeps nothing that refers to
    // this test's mesh and material.
    queued.Clear(before);
}

TEST_F(GraphicsTableTest, FullScreenComparesWithThePendingRequest)
{
    // The screen manager may already exist when the test runs. It is created only when absent, and
    // released at the end only when it was created here.
    const bool ownScreen = GetScreenManagerPtr() == nullptr;
    if (ownScreen)
        InitScreenManager();
    ScreenManager& screen = GetScreenManager();
    // Puts a known fullscreen request in place. If the screen is actually windowed, comparing with
    // the current mode would treat the later false as no change and leave the request at 1;
    // comparing with the pending request turns it to 0.
    screen.RequestSetFullscreen(true);
    bool yes = true, no = false;
    Call("Drawing", "SetFullScreen", {&yes});
    int width, height, fullscreen, refresh;
    screen.GetRequestedResolution(width, height, fullscreen, refresh);
    EXPECT_EQ(1, fullscreen);
    Call("Drawing", "SetFullScreen", {&no});
    screen.GetRequestedResolution(width, height, fullscreen, refresh);
    EXPECT_EQ(0, fullscreen) << "windowed requested";
    if (ownScreen)
        ReleaseScreenManager();
}

TEST_F(GraphicsTableTest, GeometryUtilityChecksTheCallersPlaneArray)
{
    int six = 6, five = 5;
    EXPECT_EQ("ok 1 True", CallString("Drawing", "Planes", {&six}));
    const std::string shortArray = CallString("Drawing", "Planes", {&five});
    // A find result of 0 means the string begins with the exception type. The message after it is
    // not fixed by the test, which is why the whole string is printed on failure.
    EXPECT_EQ(0u, shortArray.find("System.ArgumentException: ")) << shortArray;
    EXPECT_NE(std::string::npos, shortArray.find(" 0 True")) << "nothing written; no plane rejects the box";
}
