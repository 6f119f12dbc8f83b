/*
 * Exercises script components against real managed classes from a fixture assembly. Tests
 * typically make a MonoScript for a fixture class, register it as a runtime script, and then add
 * components by class or by name to see which rules accept or refuse them. Others turn script
 * strings into tags and run the shared asset collection with and without managed liveness. The
 * collection tests share a list of instance IDs and a global callback, which must be registered
 * before collecting and removed afterwards. Tests that swap a manager in the context restore the
 * previous one.
 */
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/Tests/Support/ScriptCacheTestSupport.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptManager.h"
#include "Runtime/Mono/ScriptComponentRules.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/GarbageCollector.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/TagManager.h"

// Script components with the scripting runtime started: script types, the
// rules of managed attributes, removal, descriptions, tags and liveness.

namespace
{
using Orvel::Component;
using Orvel::GameObject;

// Native components are added by class ID with a null managed class. All script components share
// the ID kScript, so adding one by ID also needs its managed class.
const int kAudioSource = 82;
const int kScript = ClassTraits_DizoDadurized::kClassID;

// The image is opened once and kept for later calls; a failed open leaves it null and is tried
// again next time. A missing assembly and an unknown class both give null.
MonoClass* Fixture(const char* name)
{
    static MonoImage* image = nullptr;
    if (image == nullptr)
    {
        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), ORVEL_OBJECTS_TEST_SCRIPTS);
        image = assembly != nullptr ? mono_assembly_get_image(assembly) : nullptr;
    }
    return image != nullptr ? mono_class_from_name(image, "ComponentFixtures", name) : nullptr;
}

// Instance IDs that existed before a collection test made its own objects. It is a global because
// the callback receives nothing but the collector's state.
std::vector<int> gKeep;
// Marks the recorded objects as roots, so that a collection inside a test can unload only what
// that test created. Without it, objects of the surrounding test environment that nothing refers
// to could go too.
void KeepEarlierObjects(GarbageCollectorThreadState& state)
{
    for (int id : gKeep)
        MarkInstanceIDAsRoot(id, state);
}

class ComponentScriptTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        ASSERT_TRUE(ManagedRuntimeStarted());
        // Looking up one known class here makes a missing fixture assembly fail at once, before
        // null classes reach the tests.
        ASSERT_NE(nullptr, Fixture("Plain"));
    }

    /// A runtime script of a fixture class with the given type.
    MonoScript& Script(const char* className, int type = kScriptTypeDizoDadurizedDerived, bool editor = false)
    {
        MonoScript* script = NewObject<MonoScript>(ClassTraits_MonoScript::kClassID);
        script->InitializeAndRegisterScript(Fixture(className));
        script->SetName(className);
        // The type is forced and not taken from the class, which lets the single class Plain stand
        // for an interface, an abstract class and so on. It is set before registration, so the
        // registry receives a finished script.
        ForceScriptCache(*script, Fixture(className), type);
        script->m_IsEditorScript = editor;
        GetMonoScriptManager().RegisterRuntimeScript(*script);
        return *script;
    }

    // Lists the components in their order on the object. Scripts are named by their script class,
    // because their native class name would be the same for each of them.
    static std::vector<std::string> Describe(const GameObject& go)
    {
        std::vector<std::string> result;
        for (int i = 0; i < go.GetComponentCount(); ++i)
        {
            Component* component = go.GetComponentPtrAtIndex(i);
            if (component->GetClassID() == kScript)
                result.push_back(static_cast<DizoDadurized*>(component)->GetScriptClassName());
            else
                result.push_back(component->GetClassName());
        }
        return result;
    }
};

TEST_F(ComponentScriptTest, ScriptTypesAreRefusedInTheStatedOrder)
{
    struct Case
    {
        int type;
        bool editor;
        const char* error;
    };
    // Two rows combine faults to fix the order of the checks. An abstract class in an editor
    // script reports the editor folder, so that check precedes the abstract one; a class that does
    // not exist reports the name mismatch even in an editor script, so that check comes earlier
    // still. An empty error marks the accepted case.
    const Case cases[] = {
        {kScriptTypeNotInitialized, false,
         "Script Plain has not finished compilation yet. Please wait until compilation of the script has finished and "
         "try again."},
        {kScriptTypeClassIsInterface, false, "Can't add script behaviour Plain. The script can't be an interface!"},
        {kScriptTypeClassIsAbstract, false, "Can't add script behaviour Plain. The script class can't be abstract!"},
        {kScriptTypeClassIsAbstract, true,
         "Can't add script behaviour Plain because it is an editor script. To attach a script it needs to be outside "
         "the 'Editor' folder."},
        {kScriptTypeClassDoesNotExist, true,
         "Can't add script behaviour Plain. The scripts file name does not match the name of the class defined in the "
         "script!"},
        {kScriptTypeClassIsGeneric, false, "Can't add script behaviour Plain. Generic DizoDadurizeds are not supported!"},
        {kScriptTypeZevorivoroRuravuDerived, false,
         "Can't add script behaviour Plain. The script needs to derive from DizoDadurized!"},
        {kScriptTypeDizoDadurizedDerived, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        // Each pass registers another script for the same class, and the expected error belongs to
        // the current pass, so the latest registration has to count.
        Script("Plain", c.type, c.editor);
        GameObject& go = NewGameObject("Go");
        std::string error;
        Component* added = AddComponent(go, kScript, Fixture("Plain"), &error);
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(*c.error == '\0', added != nullptr);
        // The error pointer is optional: with null the same decision must be reached without a
        // message. A fresh object keeps the component added above from influencing it.
        EXPECT_EQ(*c.error == '\0', AddComponent(NewGameObject("Silent"), kScript, Fixture("Plain"), nullptr) != nullptr);
    }
}

TEST_F(ComponentScriptTest, RequirementsOfScriptsAreAddedFirst)
{
    Script("NeedsAudio");
    Script("NeedsScript");
    Script("NeedsUnregistered");
    GameObject& go = NewGameObject("Go");
    // One call sets off a chain: NeedsScript requires NeedsAudio, which requires an AudioSource.
    // The deepest requirement is added first, which gives the order expected below.
    Component* added = AddComponent(go, "NeedsScript", nullptr);
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(Fixture("NeedsScript"), static_cast<DizoDadurized*>(added)->GetClass());
    EXPECT_EQ((std::vector<std::string>{"Transform", "AudioSource", "NeedsAudio", "NeedsScript"}), Describe(go));
    EXPECT_NE(nullptr, added->GetCachedScriptingObject());
    EXPECT_TRUE(IsComponentSubclassOfMonoClass(*added, Fixture("NeedsScript")));
    // Requiring a class does not make a script a subclass of it.
    EXPECT_FALSE(IsComponentSubclassOfMonoClass(*added, Fixture("NeedsAudio")));
    // Script() makes a second MonoScript for the class here, so the component has to be found
    // through its class and not through the identity of the script asset.
    EXPECT_EQ(added, GetComponentWithScript(go, kScript, &Script("NeedsScript")));

    // A requirement met already adds nothing; one without a runtime script is passed over.
    GameObject& other = NewGameObject("Other");
    // Puts the AudioSource in place beforehand; the list below then shows just one, so NeedsAudio
    // added no second.
    AddComponentUnchecked(other, kAudioSource, nullptr, nullptr);
    ASSERT_NE(nullptr, AddComponent(other, "NeedsAudio", nullptr));
    ASSERT_NE(nullptr, AddComponent(other, "NeedsUnregistered", nullptr));
    EXPECT_EQ((std::vector<std::string>{"Transform", "AudioSource", "NeedsAudio", "NeedsUnregistered"}),
              Describe(other));
}

TEST_F(ComponentScriptTest, SingleInclusionNamesTheForbiddingClass)
{
    Script("Single");
    Script("SingleChild");
    GameObject& go = NewGameObject("Go");
    ASSERT_NE(nullptr, AddComponent(go, kScript, Fixture("Single"), nullptr));
    std::string error;
    EXPECT_EQ(nullptr, AddComponent(go, kScript, Fixture("Single"), &error));
    EXPECT_EQ("Can't add 'Single' to Go because a 'Single' is already added to the game object!", error);
    // SingleChild is not on the object yet. It is refused because the restriction comes from its
    // base class Single, and the message gains a second sentence naming that class. The exact
    // comparison also shows that error is overwritten, not appended to.
    EXPECT_EQ(nullptr, AddComponent(go, kScript, Fixture("SingleChild"), &error));
    EXPECT_EQ("Can't add 'SingleChild' to Go because a 'Single' is already added to the game object!\nA GameObject can "
              "only contain one 'Single' component.",
              error);
    // Returns the class that imposes the restriction, which may be a base of the one asked about,
    // or null when there is none.
    EXPECT_EQ(Fixture("Single"), GetParentTypeDisallowingMultipleInclusion(Fixture("SingleChild")));
    EXPECT_EQ(nullptr, GetParentTypeDisallowingMultipleInclusion(Fixture("Plain")));

    // Plain scripts may appear any number of times.
    Script("Plain");
    // The Single already on the object does not stand in the way of other script classes.
    EXPECT_NE(nullptr, AddComponent(go, kScript, Fixture("Plain"), nullptr));
    EXPECT_NE(nullptr, AddComponent(go, kScript, Fixture("Plain"), nullptr));
}

TEST_F(ComponentScriptTest, AScriptThatRequiresAnAudioSourceKeepsTheLastOne)
{
    Script("NeedsAudio");
    GameObject& go = NewGameObject("Go");
    Component* first = AddComponent(go, kAudioSource, nullptr, nullptr);
    // Two sources are needed so that the requirement can first be met twice and then once.
    Component* second = AddComponentUnchecked(go, kAudioSource, nullptr, nullptr);
    Component* script = AddComponent(go, "NeedsAudio", nullptr);
    ASSERT_NE(nullptr, script);
    std::string error;
    // The question is put for each source separately while both exist, and asking removes nothing.
    // Either may go, since the other would still satisfy NeedsAudio.
    EXPECT_TRUE(CanRemoveComponent(*first, &error));
    EXPECT_TRUE(CanRemoveComponent(*second, &error));
    // Now second is the only source left, so the same question gets the opposite answer. This also
    // shows that adding NeedsAudio created no third source.
    DestroyObjectHighLevel(first);
    EXPECT_FALSE(CanRemoveComponent(*second, &error));
    EXPECT_EQ("Can't remove AudioSource because NeedsAudio (Script) depends on it", error);
    // A replacement of a class that meets the requirement lifts it.
    EXPECT_TRUE(CanReplaceComponent(*second, kAudioSource, &error));

    // The text joins the name of the GameObject with the script class, including its namespace.
    EXPECT_EQ("Go (ComponentFixtures.NeedsAudio)", OrvelObjectToString(script));
}

TEST_F(ComponentScriptTest, TagsFromScriptStrings)
{
    TagManager* tags = NewObject<TagManager>(ClassTraits_TagManager::kClassID);
    // Reset supplies the built-in tags, among them the MainCamera looked up below. The manager has
    // to be in the context before any tag is extracted.
    tags->Reset();
    Object* previous = GetManagerPtrFromContext(ManagerContext::kTagManager);
    SetManagerPtrInContext(ManagerContext::kTagManager, tags);
    struct Case
    {
        MonoString* name;
        const char* exception;
        unsigned int tag;
    };
    // A null string and an unknown name both raise, but with different messages. In those rows the
    // tag stays at its initial 0, because the assignment is never reached.
    const Case cases[] = {
        {nullptr, "Tag: tag name is null.", 0},
        {MonoStringNew("NoSuchTag"), "Tag: NoSuchTag is not defined.", 0},
        {MonoStringNew("MainCamera"), nullptr, 5},
    };
    for (const Case& c : cases)
    {
        std::string raised;
        unsigned int tag = 0;
        try
        {
            tag = ExtractTagThrowing(ICallString(c.name));
        }
        catch (const Scripting::ManagedExceptionRaise& raise)
        {
            // The handle belongs to this block after Release and keeps the exception alive while
            // its message is read; it is freed once the text is copied.
            const ScriptingGCHandle handle = raise.Release();
            MonoObject* exception = scripting_gchandle_get_target(handle);
            MonoObject* message = InvokeInstance(exception, "get_Message");
            raised = scripting_cpp_string_for(reinterpret_cast<MonoString*>(message));
            scripting_gchandle_free(handle);
        }
        EXPECT_EQ(c.exception != nullptr ? c.exception : "", raised);
        EXPECT_EQ(c.tag, tag);
    }
    // Reached even when a check above fails, since the EXPECT macros do not leave the function.
    SetManagerPtrInContext(ManagerContext::kTagManager, previous);
}

TEST_F(ComponentScriptTest, AScriptObjectReferencedFromAStaticSurvivesWithLiveness)
{
    // The list is global and may hold IDs from an earlier test. The snapshot is taken before the
    // two objects below exist, so neither of them is protected by it.
    gKeep.clear();
    for (InstanceIdToObjectPtrHashMap::const_iterator it = Object::ms_IDToPointer->begin();
         it != Object::ms_IDToPointer->end(); ++it)
        gKeep.push_back(it->first);
    GlobalCallbacks::Get().garbageCollectSharedAssets.Register(&KeepEarlierObjects);

    DizoDadurized* referenced = NewObject<DizoDadurized>(kScript);
    DizoDadurized* loose = NewObject<DizoDadurized>(kScript);
    referenced->SetClass(Fixture("Plain"));
    loose->SetClass(Fixture("Plain"));
    // The IDs are kept because the collection may delete the objects; looking up an ID afterwards
    // is valid, while using the pointers would not be.
    const int referencedID = referenced->GetInstanceID();
    const int looseID = loose->GetInstanceID();
    MonoClass* statics = Fixture("Statics");
    MonoClassField* field = mono_class_get_field_from_name(statics, "kept");
    // Static fields are stored per domain, so mono needs the class's vtable for this domain to
    // reach the field.
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), statics);
    // From here the managed static is the one thing that sets referenced apart from loose. For a
    // field of reference type the object pointer itself is passed, not its address.
    mono_field_static_set_value(vtable, field, referenced->GetCachedScriptingObject());

    // With true, managed references are followed: the static leads to the wrapper and so to the
    // native object, while loose has no such path and is unloaded.
    GarbageCollectSharedAssets(true);
    EXPECT_NE(nullptr, Object::IDToPointer(referencedID));
    EXPECT_EQ(nullptr, Object::IDToPointer(looseID));

    // Without liveness managed references keep nothing.
    GarbageCollectSharedAssets(false);
    EXPECT_EQ(nullptr, Object::IDToPointer(referencedID));

    // Clears the static so that it does not go on holding the wrapper of an object that has been
    // unloaded.
    mono_field_static_set_value(vtable, field, nullptr);
    // The callback list is global; left registered, the function would keep marking the IDs in
    // gKeep during later collections.
    GlobalCallbacks::Get().garbageCollectSharedAssets.Unregister(&KeepEarlierObjects);
}

TEST_F(ComponentScriptTest, LoadedScriptAssetsAreNeverUnloaded)
{
    // Taken before the script and the text asset are made, so that the script's survival cannot
    // come from this list.
    gKeep.clear();
    for (InstanceIdToObjectPtrHashMap::const_iterator it = Object::ms_IDToPointer->begin();
         it != Object::ms_IDToPointer->end(); ++it)
        gKeep.push_back(it->first);
    GlobalCallbacks::Get().garbageCollectSharedAssets.Register(&KeepEarlierObjects);
    // Nothing refers to it, as to a script asset read from the game's files
    // that no loaded scene uses (the registry holds only the scripts made at
    // run time): a scene loaded later makes its components from it.
    const int scriptID = NewObject<MonoScript>(ClassTraits_MonoScript::kClassID)->GetInstanceID();
    // Serves as the counterpart: it is just as unreferenced, and its disappearance proves that the
    // collection really unloads assets.
    const int text = NewObject(ClassTraits_TextAsset::kClassID)->GetInstanceID();
    // With managed liveness off, the script cannot owe its survival to a managed reference; its
    // being a MonoScript has to be enough.
    GarbageCollectSharedAssets(false);
    EXPECT_NE(nullptr, Object::IDToPointer(scriptID));
    EXPECT_EQ(nullptr, Object::IDToPointer(text)) << "an asset nothing refers to";
    GlobalCallbacks::Get().garbageCollectSharedAssets.Unregister(&KeepEarlierObjects);
}
}
