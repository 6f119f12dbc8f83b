/*
 * Drives the text bindings through static methods of a managed fixture assembly and compares what
 * scripts see with the native Font and TextMesh behind them. Arguments go in through Call, and
 * results come back as its return value, as static fields read by StaticField, or as state on the
 * native object. Default font and built-in resource registration live outside the fixture, so
 * set-up and tear-down put them back around each test.
 */
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"

// The text module's script side with the scripting runtime started: the
// texture-rebuilt notification and the text mesh's properties.

namespace
{
MonoClass* Fixture(const char* name)
{
    return FixtureAssemblyClass(ORVEL_TEXT_TEST_SCRIPTS, "TextFixtures", name);
}

// Invokes a static method, hence the null instance. A missing method or a thrown exception is a
// non-fatal failure, so the caller carries on, with null if the method was missing.
MonoObject* Call(const char* className, const char* method, int count, void** arguments)
{
    MonoMethod* target = mono_class_get_method_from_name(Fixture(className), method, count);
    EXPECT_NE(nullptr, target) << className << "." << method;
    MonoObject* exception = nullptr;
    MonoObject* result = target != nullptr ? mono_runtime_invoke(target, nullptr, arguments, &exception) : nullptr;
    EXPECT_EQ(nullptr, exception) << className << "." << method;
    return result;
}

// Mono copies the field's raw value into T, so T must match the field's managed type; a reference
// field is read as MonoObject*.
template<class T>
T StaticField(const char* className, const char* field)
{
    MonoClass* klass = Fixture(className);
    T value{};
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), mono_class_get_field_from_name(klass, field),
                                &value);
    return value;
}

class TextManagedTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_TRUE(ManagedRuntimeStarted());
        ASSERT_NE(nullptr, Fixture("RebuiltCounter"));
        TextRenderingPrivate::ResetDefaultFont();
    }
    void TearDown() override
    {
        TextRenderingPrivate::TextMeshGenerator::Flush();
        // Instance ID 0 takes back the Arial.ttf registration one test makes; the default font is
        // reset after that, so it cannot be looked up again through the old entry.
        GetBuiltinResourceManager().RegisterResource(TextRenderingPrivate::Font::GetClassIDStatic(), "Arial.ttf", 0);
        TextRenderingPrivate::ResetDefaultFont();
        GameObjectTest::TearDown();
    }
    TextRenderingPrivate::Font* NewFont()
    {
        return NewObject<TextRenderingPrivate::Font>(TextRenderingPrivate::Font::GetClassIDStatic());
    }
};
}

TEST_F(TextManagedTest, AFontNoScriptTouchedGetsItsObjectAndOneNotification)
{
    Call("RebuiltCounter", "Hook", 0, nullptr);
    TextRenderingPrivate::Font* font = NewFont();
    // With no wrapper cached beforehand, the one found after the callback must have been made by
    // the notification itself.
    ASSERT_EQ(nullptr, font->GetCachedScriptingObject());
    TextRenderingPrivate::InvokeFontTextureRebuiltCallback(*font);
    EXPECT_EQ(1, StaticField<int>("RebuiltCounter", "count"));
    ASSERT_NE(nullptr, font->GetCachedScriptingObject());
    EXPECT_EQ(font->GetCachedScriptingObject(), StaticField<MonoObject*>("RebuiltCounter", "last"));
}

TEST_F(TextManagedTest, TextMeshPropertiesFromScripts)
{
    TextRenderingPrivate::Font* fallback = NewFont();
    GetBuiltinResourceManager().RegisterResource(TextRenderingPrivate::Font::GetClassIDStatic(), "Arial.ttf",
                                                 fallback->GetInstanceID());
    Orvel::GameObject& go = NewGameObject("Text");
    TextMesh* text = static_cast<TextMesh*>(
        AddComponentUnchecked(go, ClassTraits_TextMesh::kClassID, (MonoScript*)nullptr, nullptr));
    ASSERT_NE(nullptr, text);
    void* wrapper = Scripting::ScriptingWrapperFor(text);

    // Scripts reading the font of a text mesh without one get the default font.
    void* getFont[] = {wrapper};
    EXPECT_EQ(Scripting::ScriptingWrapperFor(fallback), Call("TextMeshCalls", "GetFont", 1, getFont));

    // Colour channels are clamped and rounded into bytes.
    float r = 1.5f, g = -1.0f, b = 0.5f, a = 1.0f;
    // Mono takes reference arguments as the object pointer and value types by address, so wrapper
    // goes in bare and the floats with &.
    void* setColor[] = {wrapper, &r, &g, &b, &a};
    Call("TextMeshCalls", "SetColor", 5, setColor);
    // 1.5 clamps to 255, -1 to 0, 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.
    EXPECT_EQ(ColorRGBA32(255, 0, 128, 255), text->GetColor());
    MonoObject* red = Call("TextMeshCalls", "GetRed", 1, getFont);
    EXPECT_EQ(1.0f, *static_cast<float*>(mono_object_unbox(red)));

    // The anchor is cut to 16 bits; text goes through UTF-8.
    MonoString* value = mono_string_new(mono_domain_get(), "h\xC3\xA9llo");
    // The low 16 bits of 0x10007 are 7, which is what the anchor must read back as.
    int anchor = 0x10007;
    void* setText[] = {wrapper, value, &anchor};
    Call("TextMeshCalls", "SetTextAndAnchor", 3, setText);
    EXPECT_EQ(7, text->GetAnchor());
    EXPECT_EQ("h\xC3\xA9llo", text->GetText());
    MonoObject* back = Call("TextMeshCalls", "GetText", 1, getFont);
    char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(back));
    EXPECT_STREQ("h\xC3\xA9llo", utf8);
    // mono_string_to_utf8 hands over a buffer the caller must release with mono_free.
    mono_free(utf8);
}
