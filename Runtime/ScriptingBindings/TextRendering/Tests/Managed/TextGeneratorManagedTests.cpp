/*
 * Runs static methods of fixture script classes through Mono and compares what they return with
 * expected values and with the native objects' own state. Tests build fonts or components
 * natively, pass their wrappers through Invoke, and read the result back as text or as an unboxed
 * value. The fixture's SetUp starts the scripting runtime before any script call, and the default
 * GUI font is reset before and after a test because it outlives a single one.
 */
#include <string>

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextRendering/GUIText.h"
#include "Runtime/TextRendering/Tests/FontTestSupport.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"

// The text generator, font and GUI text calls as scripts make them, with the
// scripting runtime started and dynamic fonts over the DejaVu files.

using namespace fonttests;

namespace
{
// A null string becomes "<null>", so it can't pass for an empty one where a test expects "". Mono
// hands back a separately allocated UTF-8 buffer, which is copied and then released with
// mono_free.
std::string ManagedText(MonoObject* value)
{
    if (value == nullptr)
        return "<null>";
    char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(value));
    std::string text(utf8);
    mono_free(utf8);
    return text;
}

class TextScriptTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        // A fatal failure here leaves SetUp at once, and gtest then skips the test body, so no
        // script call is made without a runtime.
        ASSERT_TRUE(ManagedRuntimeStarted());
        ResetDefaultGUIFont();
    }
    void TearDown() override
    {
        TextMeshGenerator::Flush();
        ResetDefaultGUIFont();
        FontTest::TearDown();
    }

    // Looks the method up by name and parameter count, so count must match both the script's
    // signature and the arguments array. The target object is null, which limits this to static
    // methods. Objects go into the array as they are, value types as pointers to their storage. A
    // missing method or a thrown exception is recorded as a failure without stopping the test, so
    // callers must cope with a null result.
    MonoObject* Invoke(const char* className, const char* method, void** arguments, int count)
    {
        MonoClass* klass = FixtureAssemblyClass(ORVEL_TEXT_TEST_SCRIPTS, "TextFixtures", className);
        MonoMethod* target = klass != nullptr ? mono_class_get_method_from_name(klass, method, count) : nullptr;
        EXPECT_NE(nullptr, target) << className << "." << method;
        MonoObject* exception = nullptr;
        MonoObject* result = target != nullptr ? mono_runtime_invoke(target, nullptr, arguments, &exception) : nullptr;
        EXPECT_EQ(nullptr, exception) << className << "." << method;
        return result;
    }
    std::string Text(const char* className, const char* method, Object* object)
    {
        void* arguments[] = {Scripting::ScriptingWrapperFor(object)};
        return ManagedText(Invoke(className, method, arguments, 1));
    }
    int Int(const char* className, const char* method, Object* object)
    {
        void* arguments[] = {Scripting::ScriptingWrapperFor(object)};
        MonoObject* result = Invoke(className, method, arguments, 1);
        // Mono boxes an int result, so it is read through unboxing. A null result gives -1, which
        // BestFit's lower bound of 10 rejects.
        return result != nullptr ? *static_cast<int*>(mono_object_unbox(result)) : -1;
    }
};
}

TEST_F(TextScriptTest, PopulateCountsAndArrays)
{
    Font* font = NewDynamicFont(16);
    EXPECT_EQ("True 24 6 1 24 6 1", Text("GeneratorCalls", "Hello", font));
    EXPECT_EQ("255 0 128 255", Text("GeneratorCalls", "Colour", font));
    const int bestFit = Int("GeneratorCalls", "BestFit", font);
    EXPECT_GE(bestFit, 10);
    EXPECT_LE(bestFit, 40);
    // The range alone would accept a size that changes between calls, so the second call has to
    // match the first exactly.
    EXPECT_EQ(bestFit, Int("GeneratorCalls", "BestFit", font)) << "the same answer every time";
}

TEST_F(TextScriptTest, ListsAndFailures)
{
    Font* font = NewDynamicFont(16);
    EXPECT_EQ("False 0 0 0 24 6 1", Text("GeneratorCalls", "NullFontKeepsTheRecords", font));
    EXPECT_EQ("24 100 True 24 24", Text("GeneratorCalls", "ListReuse", font));
    EXPECT_EQ("The results list cannot be null|GetRef|The results list cannot be null|GetRef",
              Text("GeneratorCalls", "Failures", font));
}

TEST_F(TextScriptTest, FontGlyphsAndProperties)
{
    Font* font = NewDynamicFont(32);
    EXPECT_EQ("True 79 32 True False 77", Text("FontCalls", "Glyphs", font));

    Font* fixed = NewFont();
    // Fractions are dropped, not rounded: 12.9 is read as 12 and 15.7 as 15 in the string expected
    // below.
    fixed->m_Ascent = 12.9f;
    fixed->m_LineSpacing = 15.7f;
    fixed->m_FontSize = 13;
    fixed->m_CharacterRects = {Entry('a', 5.0f), Entry('b', 6.0f)};
    fixed->CacheRects();
    EXPECT_EQ("False 12 15 13 2", Text("FontCalls", "Properties", fixed));

    void* set[] = {Scripting::ScriptingWrapperFor(fixed), nullptr};
    int count = 3;
    // The int is passed by address, so setting count to 0 later changes the argument of the second
    // call without rebuilding the array.
    set[1] = &count;
    Invoke("FontCalls", "SetCharacterInfo", set, 2);
    ASSERT_EQ(3u, fixed->m_CharacterRects.size());
    EXPECT_EQ(0u, fixed->m_CharacterRects[0].index) << "index -1 takes the entry's position";
    EXPECT_EQ(66u, fixed->m_CharacterRects[1].index);
    count = 0;
    Invoke("FontCalls", "SetCharacterInfo", set, 2);
    // A count of 0 replaces the three entries with none; it does not leave the old list standing.
    EXPECT_TRUE(fixed->m_CharacterRects.empty());

    LogCapture log;
    EXPECT_EQ("", Text("FontCalls", "Names", fixed));
    EXPECT_EQ(1, log.Count("Font.names can only be set for dynamic fonts."));
}

// The glyph list of a dynamic font is what its texture holds now: a rebuild
// that keeps only the glyph just asked for (the others were used in earlier
// frames) leaves that glyph alone in the list scripts read, and scripts hear
// of the rebuild.
TEST_F(TextScriptTest, CharacterInfoOfADynamicFontFollowsATextureRebuild)
{
    // Hooked before the font exists, so that no rebuild during the loop goes unheard.
    Invoke("RebuiltCounter", "Hook", nullptr, 0);
    Font* font = NewDynamicFont(60);
    const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string before;
    char last = 0;
    bool rebuilt = false;
    for (const char* c = alphabet; *c != '\0' && !rebuilt; ++c)
    {
        // Ageing before each request leaves only the new glyph as recently used, which lets a
        // rebuild drop all the earlier ones.
        AgeAllGlyphs(*font);
        before = Text("FontCalls", "InfoIndices", font);
        const size_t count = font->m_CharacterRects.size();
        const char text[] = {*c, '\0'};
        ASSERT_TRUE(Cache(*font, text));
        last = *c;
        // Without a rebuild a new glyph adds exactly one entry, for example 5 becomes 6. Any other
        // size means the list was remade, and the loop stops with the new glyph in last and the
        // earlier list in before.
        rebuilt = font->m_CharacterRects.size() != count + 1;
    }
    // If all 62 characters fitted without a rebuild, the test would fail here instead of passing
    // with nothing exercised.
    ASSERT_TRUE(rebuilt);
    // The first eight characters are the codes of A, B and C, showing that the script's list had
    // been growing in request order until the rebuild.
    EXPECT_EQ("65 66 67", before.substr(0, 8)) << before;
    ASSERT_EQ(1u, font->m_CharacterRects.size());
    EXPECT_EQ(std::to_string((int)last), Text("FontCalls", "InfoIndices", font));
    MonoObject* heard = Invoke("RebuiltCounter", "Count", nullptr, 0);
    ASSERT_NE(nullptr, heard);
    EXPECT_GE(*static_cast<int*>(mono_object_unbox(heard)), 1);
}

// A script's new Font(name) makes a font of its own: a fresh, reset object
// with that name and an instance ID, bound to the script's object; without a
// name it is left unnamed.
TEST_F(TextScriptTest, AScriptsNewFontIsAFontObjectOfItsOwn)
{
    MonoString* name = mono_string_new(mono_domain_get(), "Made");
    void* arguments[] = {name};
    MonoObject* made = Invoke("FontCalls", "Create", arguments, 1);
    MonoObject* unnamed = Invoke("FontCalls", "CreateUnnamed", nullptr, 0);
    for (MonoObject* object : {made, unnamed})
    {
        ASSERT_NE(nullptr, object);
        const int instanceID = Scripting::GetInstanceIDFromScriptingWrapper(object);
        EXPECT_NE(0, instanceID);
        // The binding is followed both ways: from the wrapper through its instance ID to the
        // native font, and from the font back to the same wrapper.
        Font* font = dynamic_cast<Font*>(Object::IDToPointer(instanceID));
        ASSERT_NE(nullptr, font);
        EXPECT_STREQ(object == made ? "Made" : "", font->GetName());
        EXPECT_EQ(object, font->GetCachedScriptingObject());
        EXPECT_TRUE(font->m_CharacterRects.empty());
        EXPECT_NE(kDynamicFont, font->m_ConvertCase);
        // The scripts made these fonts, not the fixture's helpers, so the test destroys them
        // itself.
        DestroySingleObject(font);
    }
}

TEST_F(TextScriptTest, DynamicFontsFromTheOperatingSystem)
{
    MonoString* name = mono_string_new(mono_domain_get(), "DejaVu Sans");
    void* arguments[] = {name};
    const std::string answer = ManagedText(Invoke("FontCalls", "DynamicFromOS", arguments, 1));
    // Position 0 means the answer starts with this text; the values after it are not pinned here.
    EXPECT_EQ(0u, answer.find("DejaVu Sans True ")) << answer;
    EXPECT_NE(std::string::npos, answer.find_last_not_of("0 ")) << answer;
}

TEST_F(TextScriptTest, GUITextPropertiesAndItsOwnMaterial)
{
    Font* font = NewDynamicFont(16);
    Orvel::Material* material = static_cast<Orvel::Material*>(Produce(ClassTraits_Material::kClassID));
    // Set before the scripts run, since the element's own material is checked further down against
    // this one.
    font->m_DefaultMaterial = PPtr<Object>(material);
    Orvel::GameObject* go = static_cast<Orvel::GameObject*>(
        Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    AddComponentUnchecked(*go, ClassTraits_Transform::kClassID, (MonoScript*)nullptr, nullptr);
    GUIText* text = static_cast<GUIText*>(
        AddComponentUnchecked(*go, ClassTraits_GUIText::kClassID, (MonoScript*)nullptr, nullptr));
    text->SetFont(PPtr<Font>(font));
    EXPECT_EQ("ORVEL 4 1 32 1 2 8 False 3 -4 1 0 0 1", Text("GUITextCalls", "RoundTrip", text));
    // The last four numbers above, 1 0 0 1, are the same red seen natively: 1 becomes 255 and 0
    // stays 0.
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), text->GetColor());

    void* arguments[] = {Scripting::ScriptingWrapperFor(text)};
    MonoObject* kept = Invoke("GUITextCalls", "MaterialIsKept", arguments, 1);
    ASSERT_NE(nullptr, kept);
    EXPECT_TRUE(*static_cast<bool*>(mono_object_unbox(kept)));
    Orvel::Material* own = text->GetMaterial();
    ASSERT_NE(nullptr, own);
    EXPECT_NE(material, own) << "a copy of the font's material for this element";
    Own(own);
    // The GUI text is a component of this object and goes with it, so neither pointer may be used
    // afterwards.
    DestroyObjectHighLevel(go, true);
}
