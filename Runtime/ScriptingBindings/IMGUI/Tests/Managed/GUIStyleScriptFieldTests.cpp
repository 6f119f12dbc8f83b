#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/IMGUI/GUIStyleScriptTransfers.h"
#include "Runtime/IMGUI/Tests/GUIStyleJSONValues.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/Serialization/JSONUtility.h"
#include "Runtime/Mono/Tests/Support/ScriptSerializationTestSupport.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Serialize/Tests/ByteStreamBuilder.h"

// Script fields of the GUI's value classes, RectOffset and GUIStyle, with the
// scripting runtime started: the GUI gives them their commands, and they keep
// their stored forms through every transfer kind.

using namespace ScriptSerializationTest;

// The native values of the test assembly's wrappers (reached through the
// program's own exported symbols); styles make theirs through their own
// internal calls.
extern "C" void* OrvelTestNewNativeValue(int kind)
{
    switch (kind)
    {
    case kTestNativeGradient: return new GradientNEW();
    case kTestNativeRectOffset: return new RectOffset();
    default: return nullptr;
    }
}

extern "C" void OrvelTestDeleteNativeValue(int kind, void* value)
{
    switch (kind)
    {
    case kTestNativeGradient: delete static_cast<GradientNEW*>(value); break;
    case kTestNativeRectOffset: delete static_cast<RectOffset*>(value); break;
    default: break;
    }
}

namespace
{
/// A GUI module that names the test assembly's style class.
class StyleModule : public IIMGUI
{
public:
    int QueryGUIDisplayTarget(MonoClass*) override { return 0; }
    void AddGUIScript(void*) override {}
    MonoClass* GetGUIStyleScriptingClass() override { return TestClass("OrvelEngine", "GUIStyle"); }
};

struct ScopedStyleModule
{
    ScopedStyleModule() { SetIIMGUI(&module); }
    ~ScopedStyleModule() { SetIIMGUI(nullptr); }
    StyleModule module;
};

int StylesDeserialized()
{
    return *static_cast<int*>(scripting_object_unbox(InvokeStatic("OrvelEngine", "GUIStyle", "DeserializedCount")));
}

/// The GUI's script transfers installed, as the GUI module does when it starts.
class GUIStyleScriptFieldTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        InstallGUIStyleScriptTransfers();
    }
    void TearDown() override
    {
        RemoveGUIStyleScriptTransfers();
        GameObjectTest::TearDown();
    }
};
}

TEST_F(GUIStyleScriptFieldTest, NullWrappersAreWrittenAsDefaultsAndStayNull)
{
    MonoObject* object = NewCase("Wrappers");
    const std::vector<uint8_t> bytes = Write(object);
    // After the default curve's 16 bytes, a zero offset.
    ASSERT_GE(bytes.size(), 32u);
    EXPECT_EQ(std::vector<uint8_t>(16, 0), std::vector<uint8_t>(bytes.begin() + 16, bytes.begin() + 32));
    EXPECT_EQ(nullptr, FieldOf<MonoObject*>(object, "offset"));
    EXPECT_EQ(nullptr, FieldOf<MonoObject*>(object, "style"));
}

TEST_F(GUIStyleScriptFieldTest, ValuesRoundTripAndStylesAreToldInIndexOrder)
{
    ScopedStyleModule module;
    MonoObject* source = NewCase("Wrappers");
    MonoObject* offset = NewConstructedScriptingObject(TestClass("OrvelEngine", "RectOffset"));
    NativeSlot<RectOffset>(offset)->m_Left = 3;
    NativeSlot<RectOffset>(offset)->m_Bottom = -4;
    StoreScriptingObjectReference(&FieldOf<MonoObject*>(source, "offset"), offset);
    MonoClass* styleClass = TestClass("OrvelEngine", "GUIStyle");
    MonoArray* styles = scripting_array_new(styleClass, 8, 3);
    for (int i = 0; i < 3; ++i)
    {
        MonoObject* style = NewConstructedScriptingObject(styleClass);
        NativeSlot<GUIStyle>(style)->m_FontSize = 10 + i;
        NativeSlot<GUIStyle>(style)->m_Name = "style";
        NativeSlot<GUIStyle>(style)->m_Hover.m_Background = 0;
        Scripting::SetScriptingArrayObjectElementImpl(styles, i, style);
    }
    StoreScriptingObjectReference(&FieldOf<MonoArray*>(source, "styles"), styles);
    const std::vector<uint8_t> bytes = Write(source);

    MonoObject* target = NewCase("Wrappers");
    const int before = StylesDeserialized();
    EXPECT_EQ(bytes.size(), Read(target, bytes));
    // The single style and the three of the array.
    EXPECT_EQ(before + 4, StylesDeserialized());
    MonoObject* readOffset = FieldOf<MonoObject*>(target, "offset");
    ASSERT_NE(nullptr, readOffset);
    EXPECT_EQ(3, NativeSlot<RectOffset>(readOffset)->m_Left);
    EXPECT_EQ(-4, NativeSlot<RectOffset>(readOffset)->m_Bottom);
    MonoArray* readStyles = FieldOf<MonoArray*>(target, "styles");
    ASSERT_NE(nullptr, readStyles);
    ASSERT_EQ(3, scripting_array_length(readStyles));
    for (int i = 0; i < 3; ++i)
    {
        MonoObject* style = *Scripting::GetScriptingArrayObjectElementImpl(readStyles, i);
        EXPECT_EQ(10 + i, NativeSlot<GUIStyle>(style)->m_FontSize);
        EXPECT_EQ("style", std::string(NativeSlot<GUIStyle>(style)->m_Name.c_str()));
    }
}

TEST_F(GUIStyleScriptFieldTest, StylesGetNoCommandWithoutTheGUIModule)
{
    std::vector<std::string> names = CommandNames(BuildQueue("Wrappers").commands);
    EXPECT_EQ((std::vector<std::string>{"curve", "offset", "gradient", "offsets", "curves"}), names);
    ScopedStyleModule module;
    names = CommandNames(BuildQueue("Wrappers").commands);
    EXPECT_EQ((std::vector<std::string>{"curve", "offset", "gradient", "style", "styles", "offsets", "curves"}), names);
    RemoveGUIStyleScriptTransfers();
    names = CommandNames(BuildQueue("Wrappers").commands);
    EXPECT_EQ((std::vector<std::string>{"curve", "gradient", "curves"}), names);
}

TEST_F(GUIStyleScriptFieldTest, StylesAreVisitedAsNineReferencesAndToldEachTime)
{
    ScopedStyleModule module;
    MonoObject* object = NewCase("Remapped");
    MonoObject* style = NewConstructedScriptingObject(TestClass("OrvelEngine", "GUIStyle"));
    GUIStyle& native = *NativeSlot<GUIStyle>(style);
    GUIStyleState* states[] = {&native.m_Normal,   &native.m_Hover,   &native.m_Active,   &native.m_Focused,
                               &native.m_OnNormal, &native.m_OnHover, &native.m_OnActive, &native.m_OnFocused};
    for (int i = 0; i < 8; ++i)
        states[i]->m_Background = 100 + i;
    native.m_Font = 108;
    StoreScriptingObjectReference(&FieldOf<MonoObject*>(object, "style"), style);
    for (bool readBack : {false, true})
    {
        RecordingFunctor functor;
        functor.answers.push_back({108, 208});
        const int told = StylesDeserialized();
        RemapScript(object, readBack, functor);
        // The single reference and the box's come first; the array is empty.
        const std::vector<int> styleVisits(functor.visits.begin() + 2, functor.visits.end());
        EXPECT_EQ((std::vector<int>{100, 101, 102, 103, 104, 105, 106, 107, 108}), styleVisits);
        EXPECT_EQ(readBack ? 208 : 108, native.m_Font);
        EXPECT_EQ(told + 1, StylesDeserialized());
    }
}

TEST_F(GUIStyleScriptFieldTest, TheStyleLayout)
{
    ScopedStyleModule module;
    ScriptTree wrappers(NewCase("Wrappers"));
    EXPECT_EQ("GUIStyle", TypeOf(wrappers.At({"style"})));
    EXPECT_EQ("PPtr<Texture2D>", TypeOf(wrappers.At({"style", "m_OnFocused", "m_Background"})));
    EXPECT_EQ("PPtr<Font>", TypeOf(wrappers.At({"style", "m_Font"})));
    std::vector<std::string> names;
    for (TypeTreeIterator child = wrappers.At({"style"}).Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    EXPECT_EQ((std::vector<std::string>{"m_Name", "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal",
                                        "m_OnHover", "m_OnActive", "m_OnFocused", "m_Border", "m_Margin", "m_Padding",
                                        "m_Overflow", "m_Font", "m_FontSize", "m_FontStyle", "m_Alignment",
                                        "m_WordWrap", "m_RichText", "m_TextClipping", "m_ImagePosition",
                                        "m_ContentOffset", "m_FixedWidth", "m_FixedHeight", "m_StretchWidth",
                                        "m_StretchHeight"}),
              names);
    EXPECT_EQ("RectOffset", TypeOf(wrappers.At({"offset"})));
}

TEST_F(GUIStyleScriptFieldTest, StylesReadByNameAreToldAndCreated)
{
    ScopedStyleModule module;
    MonoObject* wrappers = NewCase("Wrappers");
    MonoClass* styleClass = TestClass("OrvelEngine", "GUIStyle");
    MonoArray* styles = scripting_array_new(styleClass, 8, 3);
    StoreScriptingObjectReference(&FieldOf<MonoArray*>(wrappers, "styles"), styles);
    const int told = StylesDeserialized();
    MonoObject* read = NewCase("Wrappers");
    ReadByName(wrappers, read);
    EXPECT_EQ(told + 4, StylesDeserialized());
    ASSERT_NE(nullptr, FieldOf<MonoObject*>(read, "style"));
    ASSERT_NE(nullptr, FieldOf<MonoArray*>(read, "styles"));
    EXPECT_EQ(3, scripting_array_length(FieldOf<MonoArray*>(read, "styles")));
    EXPECT_NE(nullptr, FieldOf<MonoObject*>(read, "curve"));
}

TEST_F(GUIStyleScriptFieldTest, ANullOffsetIsWrittenToJSONAsADefaultAndStaysNull)
{
    const std::string written = InvokeStaticString("JsonCases", "Calls", "NullsAfterWrite");
    EXPECT_NE(std::string::npos, written.find("\"offset\":{\"m_Left\":0,\"m_Right\":0,\"m_Top\":0,\"m_Bottom\":0}"))
        << written;
    EXPECT_EQ("True,True,True,True,True,True", written.substr(written.find('|') + 1));
}

// The stored forms, byte for byte and character for character.

namespace
{
MonoObject* NewStyleFields()
{
    MonoClass* klass = FixtureAssemblyClass(ORVEL_GUI_TEST_SCRIPTS, "GUIFixtures", "StyleFields");
    EXPECT_NE(nullptr, klass);
    MonoObject* object = scripting_object_new(klass);
    Scripting::RuntimeObjectInitLogException(object);
    return object;
}

/// A style whose every stored member differs from a new style's.
GUIStyle DistinctStyle()
{
    GUIStyle style;
    style.m_Name = "btn";
    GUIStyleState* states[] = {&style.m_Normal,   &style.m_Hover,   &style.m_Active,   &style.m_Focused,
                               &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
    for (int i = 0; i < 8; ++i)
        states[i]->m_Background = 100 + i;
    style.m_Normal.m_TextColor = ColorRGBAf(0.5f, 0.25f, 0.125f, 0.75f);
    style.m_Border = RectOffset{1, 2, 3, 4};
    style.m_Margin = RectOffset{5, 6, 7, 8};
    style.m_Padding = RectOffset{9, 10, 11, 12};
    style.m_Overflow = RectOffset{-1, -2, -3, -4};
    style.m_Font = 108;
    style.m_FontSize = 14;
    style.m_FontStyle = 2;
    style.m_Alignment = 4;
    style.m_WordWrap = true;
    style.m_RichText = false;
    style.m_TextClipping = 1;
    style.m_ImagePosition = 3;
    style.m_ContentOffset = Vector2f(1.5f, -2.0f);
    style.m_FixedWidth = 64.0f;
    style.m_FixedHeight = 0.5f;
    style.m_StretchWidth = false;
    style.m_StretchHeight = true;
    return style;
}

/// The fixture's style and offset fields holding new wrappers of the values.
MonoObject* StyleFieldsHolding(const GUIStyle& style, const RectOffset& offset)
{
    MonoObject* object = NewStyleFields();
    MonoObject* styleWrapper = NewConstructedScriptingObject(TestClass("OrvelEngine", "GUIStyle"));
    *NativeSlot<GUIStyle>(styleWrapper) = style;
    StoreScriptingObjectReference(&FieldOf<MonoObject*>(object, "style"), styleWrapper);
    MonoObject* offsetWrapper = NewConstructedScriptingObject(TestClass("OrvelEngine", "RectOffset"));
    *NativeSlot<RectOffset>(offsetWrapper) = offset;
    StoreScriptingObjectReference(&FieldOf<MonoObject*>(object, "offset"), offsetWrapper);
    return object;
}

/// The fixture's native style and offset, both of which must be there.
void ExpectHolds(MonoObject* object, const GUIStyle& style, const RectOffset& offset)
{
    MonoObject* styleWrapper = FieldOf<MonoObject*>(object, "style");
    MonoObject* offsetWrapper = FieldOf<MonoObject*>(object, "offset");
    ASSERT_NE(nullptr, styleWrapper);
    ASSERT_NE(nullptr, offsetWrapper);
    EXPECT_TRUE(Same(style, *NativeSlot<GUIStyle>(styleWrapper)));
    EXPECT_TRUE(Same(offset, *NativeSlot<RectOffset>(offsetWrapper)));
}
}

TEST_F(GUIStyleScriptFieldTest, AStyleFieldKeepsItsBinaryForm)
{
    ScopedStyleModule module;
    const GUIStyle style = DistinctStyle();
    const RectOffset offset{7, 8, 9, 10};
    MonoObject* source = StyleFieldsHolding(style, offset);

    // The name, eight states (a reference as file ID and path ID, a colour),
    // four offsets, the font reference, the text settings with the two pairs of
    // flags each padded to four bytes; then the offset field.
    ByteStreamBuilder expected;
    expected.String("btn").Align();
    for (int i = 0; i < 8; ++i)
    {
        expected.Int(100 + i).Int64(0);
        if (i == 0)
            expected.Float(0.5f).Float(0.25f).Float(0.125f).Float(0.75f);
        else
            expected.Float(0.0f).Float(0.0f).Float(0.0f).Float(1.0f);
    }
    for (int value : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -1, -2, -3, -4})
        expected.Int(value);
    expected.Int(108).Int64(0);
    expected.Int(14).Int(2).Int(4).Byte(1).Byte(0).Align();
    expected.Int(1).Int(3).Float(1.5f).Float(-2.0f).Float(64.0f).Float(0.5f).Byte(0).Byte(1).Align();
    expected.Int(7).Int(8).Int(9).Int(10);
    const std::vector<uint8_t> bytes = Write(source);
    EXPECT_EQ(expected.GetBytes(), bytes);

    MonoObject* target = NewStyleFields();
    const int told = StylesDeserialized();
    EXPECT_EQ(bytes.size(), Read(target, bytes));
    EXPECT_EQ(told + 1, StylesDeserialized());
    ExpectHolds(target, style, offset);
}

TEST_F(GUIStyleScriptFieldTest, AStyleFieldKeepsItsJSONForm)
{
    ScopedStyleModule module;
    const GUIStyle style = DistinctStyle();
    const RectOffset offset{7, 8, 9, 10};
    MonoObject* source = StyleFieldsHolding(style, offset);

    auto state = [](int background, const char* color) {
        return "{\"m_Background\":{\"instanceID\":" + std::to_string(background) + "},\"m_TextColor\":" + color + "}";
    };
    const char* const black = "{\"r\":0.0,\"g\":0.0,\"b\":0.0,\"a\":1.0}";
    const std::string expected =
        "{\"style\":{\"m_Name\":\"btn\",\"m_Normal\":" + state(100, "{\"r\":0.5,\"g\":0.25,\"b\":0.125,\"a\":0.75}") +
        ",\"m_Hover\":" + state(101, black) + ",\"m_Active\":" + state(102, black) + ",\"m_Focused\":" +
        state(103, black) + ",\"m_OnNormal\":" + state(104, black) + ",\"m_OnHover\":" + state(105, black) +
        ",\"m_OnActive\":" + state(106, black) + ",\"m_OnFocused\":" + state(107, black) +
        ",\"m_Border\":{\"m_Left\":1,\"m_Right\":2,\"m_Top\":3,\"m_Bottom\":4}"
        ",\"m_Margin\":{\"m_Left\":5,\"m_Right\":6,\"m_Top\":7,\"m_Bottom\":8}"
        ",\"m_Padding\":{\"m_Left\":9,\"m_Right\":10,\"m_Top\":11,\"m_Bottom\":12}"
        ",\"m_Overflow\":{\"m_Left\":-1,\"m_Right\":-2,\"m_Top\":-3,\"m_Bottom\":-4}"
        ",\"m_Font\":{\"instanceID\":108},\"m_FontSize\":14,\"m_FontStyle\":2,\"m_Alignment\":4,\"m_WordWrap\":true,"
        "\"m_RichText\":false,\"m_TextClipping\":1,\"m_ImagePosition\":3,\"m_ContentOffset\":{\"x\":1.5,\"y\":-2.0},"
        "\"m_FixedWidth\":64.0,\"m_FixedHeight\":0.5,\"m_StretchWidth\":false,\"m_StretchHeight\":true},"
        "\"offset\":{\"m_Left\":7,\"m_Right\":8,\"m_Top\":9,\"m_Bottom\":10}}";
    OrvelStr text;
    JSONUtility::SerializeObject(source, text, false);
    EXPECT_EQ(expected, std::string(text.c_str(), text.size()));

    const int told = StylesDeserialized();
    OrvelStr error;
    MonoObject* target = JSONUtility::DeserializeObject(text, scripting_object_get_class(source), error);
    ASSERT_NE(nullptr, target) << error.c_str();
    EXPECT_EQ(told + 1, StylesDeserialized());
    ExpectHolds(target, style, offset);
}
