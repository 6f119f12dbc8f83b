/*
 * Checks how a GUIText element is laid out, drawn, measured, given a font and material, and
 * stored. The fixture puts a recording graphics device in place, and the drawing tests read back
 * the view matrix the element set and apply it to the generated text mesh to find where the text
 * landed. That position is compared with numbers worked out from the camera rectangle and, where
 * the element can report it, with its own screen rectangle. The device is shared by all tests and
 * the default fonts are remembered between lookups, so the fixture clears both around each test.
 * The last test sends one element through both byte orders and the type tree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextRendering/GUIText.h"
#include "Runtime/TextRendering/Tests/FontTestSupport.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"

using namespace fonttests;

namespace
{
/// The atlas device that also keeps its matrices and every view matrix it is given.
class GUITextDevice : public AtlasRecordingDevice
{
public:
    // Drawing code saves the current matrix and sets it again afterwards, so view alone would end
    // up holding the restored one. The list keeps the order, which lets DrawnView find the matrix
    // in between.
    void SetViewMatrix(const Matrix4x4f& matrix) override
    {
        view = matrix;
        views.push_back(matrix);
    }
    void SetProjectionMatrix(const Matrix4x4f& matrix) override { projection = matrix; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override { world = matrix; }
    const Matrix4x4f& GetViewMatrix() const override { return view; }
    const Matrix4x4f& GetProjectionMatrix() const override { return projection; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return projection; }
    const Matrix4x4f& GetWorldMatrix() const override { return world; }

    Matrix4x4f view = Matrix4x4f::identity, projection = Matrix4x4f::identity, world = Matrix4x4f::identity;
    std::vector<Matrix4x4f> views;
};

class GUITextTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        SetGfxDevice(&m_Device);
        // The device outlives the test, so matrices recorded by an earlier one have to go before
        // anything is drawn.
        m_Device.views.clear();
        m_Device.view = m_Device.projection = m_Device.world = Matrix4x4f::identity;
        m_Time = static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic()));
        m_Time->Reset();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        // A screen manager that already exists is used as it is. The flag makes TearDown release
        // one just when this test created it.
        if (GetScreenManagerPtr() == nullptr)
        {
            InitScreenManager();
            m_OwnScreen = true;
        }
        // Fixes the screen at the size of the 1024 by 768 camera rectangles most drawing tests
        // use.
        GetHeadlessScreenManagerPtr()->SetSize(1024, 768);
        // A default font found by an earlier test would otherwise be handed out here in place of
        // the one this test registers.
        ResetDefaultGUIFont();
        ResetDefaultFont();
    }
    void TearDown() override
    {
        // The generators are held in a list outside the fixture, so they are flushed while the
        // fonts and the recording device they were made with are still in place.
        TextMeshGenerator::Flush();
        // Game objects take their components with them.
        for (int id : m_GameObjects)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectHighLevel(go, true);
        ResetDefaultGUIFont();
        ResetDefaultFont();
        if (m_OwnScreen)
            ReleaseScreenManager();
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        // The recording device is swapped out before the base class takes down its own part.
        SetGfxDevice(&device);
        FontTest::TearDown();
    }

    /// A static font of size 10 with pixel scale 1 and a material: letters advance 5, lines 12 apart.
    Font* FixtureFont()
    {
        Font* font = NewFont();
        font->m_FontSize = 10;
        font->m_LineSpacing = 12.0f;
        font->m_PixelScale = 1.0f;
        std::vector<CharacterInfo> glyphs;
        // Covers the printable ASCII characters 33 to 126; the space is added after the loop with
        // an advance of 3. "Hello world" is thus 10 * 5 + 3 = 53 wide.
        for (unsigned int c = 33; c < 127; ++c)
        {
            CharacterInfo info = Entry(c, 5.0f);
            // The negative height makes the glyph run from y 8 down to -2.
            info.vert = Rectf(0.0f, 8.0f, 4.0f, -10.0f);
            glyphs.push_back(info);
        }
        glyphs.push_back(Entry(' ', 3.0f));
        font->m_CharacterRects = glyphs;
        // Has to follow the assignment of the rects, so that glyph lookups work from the new
        // table.
        font->CacheRects();
        font->m_DefaultMaterial = PPtr<Object>(NewMaterial());
        return font;
    }
    Orvel::Material* NewMaterial()
    {
        Orvel::Material* material = static_cast<Orvel::Material*>(Produce(ClassTraits_Material::kClassID));
        return material;
    }
    GUIText& NewText(Font* font, const Vector3f& position, const char* text = "Hello")
    {
        // Made directly through Object::Produce and recorded by ID below, because TearDown
        // destroys game objects together with their components. The returned reference is valid as
        // long as its game object lives.
        Orvel::GameObject* go = static_cast<Orvel::GameObject*>(
            Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        AddComponentUnchecked(*go, ClassTraits_Transform::kClassID, (MonoScript*)nullptr, nullptr);
        GUIText* element = static_cast<GUIText*>(
            AddComponentUnchecked(*go, ClassTraits_GUIText::kClassID, (MonoScript*)nullptr, nullptr));
        m_GameObjects.push_back(go->GetInstanceID());
        // The position is in fractions of the screen: the tests expect 0.5 to land at pixel 512 of
        // 1024.
        go->QueryComponent<Transform>()->SetPosition(position);
        element->SetFont(PPtr<Font>(font));
        element->SetText(text);
        return *element;
    }
    /// The view matrix the element drew with (the one set before the saved matrices came back).
    Matrix4x4f DrawnView() const
    {
        // A draw leaves the drawing matrix and then the restored one at the end of the list, so
        // the last but one is wanted. With fewer than two entries nothing was drawn, and identity
        // comes back.
        return m_Device.views.size() >= 2 ? m_Device.views[m_Device.views.size() - 2] : Matrix4x4f::identity;
    }
    /// The centre of the element's laid-out block under matrix.
    static Vector3f BlockCentre(const GUIText& element, const Matrix4x4f& matrix)
    {
        // Measures the mesh of the last generator in the list, so it is called straight after the
        // element is drawn. With no generator or mesh it gives -1 in each coordinate, which lies
        // outside the ranges the tests accept.
        const std::vector<TextMeshGenerator*>& generators = TextMeshGenerator::GetGenerators();
        if (generators.empty() || generators.back()->m_Mesh == nullptr)
            return Vector3f(-1.0f, -1.0f, -1.0f);
        (void)element;
        const AABB& box = generators.back()->m_Mesh->GetLocalAABB();
        // Two opposite corners are moved and averaged, so a matrix that flips y still gives the
        // right centre, although the corners change places.
        const Vector3f a = matrix.MultiplyPoint3(box.GetCenter() - box.GetExtent());
        const Vector3f b = matrix.MultiplyPoint3(box.GetCenter() + box.GetExtent());
        return (a + b) * 0.5f;
    }

    /// One device for the whole binary: what materials set up on it outlives a test.
    static GUITextDevice& SharedDevice()
    {
        // Created on first use and not deleted, so that materials can go on referring to it until
        // the process ends.
        static GUITextDevice* device = new GUITextDevice();
        return *device;
    }

    GUITextDevice& m_Device = SharedDevice();
    TimeManager* m_Time = nullptr;
    std::vector<int> m_GameObjects;
    bool m_OwnScreen = false;
};
}

// The first half reads the element before Reset is called. The second gives six fields values
// other than their defaults, so that Reset has to put them back and cannot pass by leaving them
// alone.
TEST_F(GUITextTest, ConstructorAndResetDefaults)
{
    GUIText* element = static_cast<GUIText*>(Produce(ClassTraits_GUIText::kClassID));

    EXPECT_TRUE(element->GetText().empty());
    EXPECT_EQ(0, element->GetFontSize());
    EXPECT_EQ(0, element->GetFontStyle());
    EXPECT_TRUE(element->GetRichText());
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), element->GetColor());
    element->SetPixelCorrect(false);
    element->SetAnchor(5);
    element->SetAlignment(2);
    element->SetLineSpacing(3.0f);
    element->SetTabSize(9.0f);
    element->SetPixelOffset(Vector2f(4.0f, 5.0f));
    element->Reset();
    EXPECT_TRUE(element->GetPixelCorrect());
    EXPECT_EQ(0, element->GetAnchor());
    EXPECT_EQ(0, element->GetAlignment());
    EXPECT_EQ(1.0f, element->GetLineSpacing());
    EXPECT_EQ(4.0f, element->GetTabSize());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), element->GetPixelOffset());
}

// Anchor 4 puts the block's centre on the position, 0.5 * 1024 = 512 and 0.5 * 768 = 384.
// Alignment moves lines inside the block, so all three values must give the same centre, within a
// pixel for rounding.
TEST_F(GUITextTest, PixelCorrectTextIsCentredOnItsScreenPositionForEveryAlignment)
{
    Font* font = FixtureFont();
    const Rectf camera(0.0f, 0.0f, 1024.0f, 768.0f);
    for (short alignment = 0; alignment < 3; ++alignment)
    {
        SCOPED_TRACE(alignment);
        GUIText& element = NewText(font, Vector3f(0.5f, 0.5f, 0.0f), "Hello world");
        element.SetAnchor(4);
        element.SetAlignment(alignment);
        Matrix4x4f savedView;
        // A view other than identity shows that the old matrix really comes back, not merely a
        // default one.
        savedView.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
        m_Device.view = savedView;
        m_Device.views.clear();
        element.RenderGUIElement(camera);
        // DrawnView needs two recorded matrices, the drawing one and the restored one, so the test
        // stops here without them.
        ASSERT_GE(m_Device.views.size(), 2u);
        const Vector3f centre = BlockCentre(element, DrawnView());
        EXPECT_NEAR(512.0f, centre.x, 1.0f);
        EXPECT_NEAR(384.0f, centre.y, 1.0f);
        EXPECT_TRUE(CompareApproximately(savedView, m_Device.view)) << "the matrices are restored";

        const Rectf rect = element.GetScreenRect(camera);
        EXPECT_GT(rect.height, 0.0f);
        EXPECT_NEAR(512.0f, rect.x + rect.width * 0.5f, 1.0f);
        EXPECT_NEAR(384.0f, rect.y + rect.height * 0.5f, 1.0f);
    }
}

TEST_F(GUITextTest, ViewportTextScalesWithPixelScaleAndLossyScale)
{
    Font* font = FixtureFont();
    font->m_PixelScale = 2.0f;
    GUIText& element = NewText(font, Vector3f(0.25f, 0.75f, 0.0f));
    element.SetPixelCorrect(false);
    // The font's pixel scale of 2 times 0.05 gives 0.1 viewport units for a layout unit; the
    // second round doubles the transform's scale and so expects 0.2.
    const float expected[] = {2.0f * 0.05f, 2.0f * 0.05f * 2.0f};
    for (int i = 0; i < 2; ++i)
    {
        element.GetGameObject().QueryComponent<Transform>()->SetLocalScale(Vector3f(1.0f + i, 1.0f + i, 1.0f));
        m_Device.views.clear();
        element.RenderGUIElement(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
        const Matrix4x4f view = DrawnView();
        // Subtracting the moved origin takes the element's position out of the result and leaves
        // the scale alone.
        const Vector3f origin = view.MultiplyPoint3(Vector3f(0.0f, 0.0f, 0.0f));
        const Vector3f onePixel = view.MultiplyPoint3(Vector3f(1.0f, 1.0f, 0.0f));
        EXPECT_NEAR(expected[i], onePixel.x - origin.x, 1e-5f);
        EXPECT_NEAR(-expected[i], onePixel.y - origin.y, 1e-5f) << "layout y points down";
    }
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    m_Device.projection = Matrix4x4f::identity;
    m_Device.views.clear();
    element.RenderGUIElement(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
    EXPECT_TRUE(CompareApproximately(Matrix4x4f::identity, m_Device.projection)) << "restored afterwards";
}

// With pixel correct off the screen rectangle follows the viewport layout:
// centred on the element's position (anchor 4), of positive height, and
// growing with the font's pixel scale and the transform's lossy scale as the
// drawn text does.
TEST_F(GUITextTest, ViewportTextCoversARectangleCentredOnItsPositionThatScalesWithIt)
{
    Font* font = FixtureFont();
    font->m_PixelScale = 0.1f; // 0.005 viewport units a font pixel: 5.12 screen pixels across
    GUIText& element = NewText(font, Vector3f(0.25f, 0.75f, 0.0f), "Hello world");
    element.SetPixelCorrect(false);
    element.SetAnchor(4);
    const Rectf camera(0.0f, 0.0f, 1024.0f, 768.0f);
    Transform& transform = *element.GetGameObject().QueryComponent<Transform>();
    Rectf rects[2];
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        transform.SetLocalScale(Vector3f(1.0f + i, 1.0f + i, 1.0f));
        const Rectf rect = element.GetScreenRect(camera);
        rects[i] = rect;
        EXPECT_GT(rect.width, 0.0f);
        EXPECT_GT(rect.height, 0.0f) << "a negative height is moved into y";
        // The position is 0.25 * 1024 = 256 and 0.75 * 768 = 576. The tolerances are just over one
        // font pixel, 0.005 * 1024 = 5.12 across and 0.005 * 768 = 3.84 down.
        EXPECT_NEAR(256.0f, rect.x + rect.width * 0.5f, 5.2f);
        EXPECT_NEAR(576.0f, rect.y + rect.height * 0.5f, 3.9f);
        // Where the text is drawn: its block's centre in viewport units, in pixels.
        m_Device.views.clear();
        element.RenderGUIElement(camera);
        const Vector3f centre = BlockCentre(element, DrawnView());
        // The view matrix works in viewport units here, so the centre is multiplied by the
        // camera's size before the comparison. The tolerance grows with the scale, because a font
        // pixel does: at scale 2 it is 10.24 by 7.68 screen pixels.
        EXPECT_NEAR(centre.x * 1024.0f, rect.x + rect.width * 0.5f, 5.2f * (1.0f + i));
        EXPECT_NEAR(centre.y * 768.0f, rect.y + rect.height * 0.5f, 3.9f * (1.0f + i));
    }
    // Compares the two rounds, so the check holds whatever the text's exact width is.
    EXPECT_FLOAT_EQ(2.0f * rects[0].width, rects[1].width);
    EXPECT_FLOAT_EQ(2.0f * rects[0].height, rects[1].height);
    // Twice the pixel scale, twice the size.
    transform.SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
    // The transform is back at scale 1, so the doubling can come from the font alone.
    font->m_PixelScale = 0.2f;
    const Rectf doubled = element.GetScreenRect(camera);
    EXPECT_FLOAT_EQ(2.0f * rects[0].width, doubled.width);
    EXPECT_FLOAT_EQ(2.0f * rects[0].height, doubled.height);
}

TEST_F(GUITextTest, EmptyTextDrawsNothingAndCoversNothing)
{
    GUIText& element = NewText(FixtureFont(), Vector3f(0.5f, 0.5f, 0.0f), "");
    element.RenderGUIElement(Rectf(0.0f, 0.0f, 1024.0f, 768.0f));
    // SetUp has emptied the list, so an empty list means that the draw returned before setting any
    // view matrix.
    EXPECT_TRUE(m_Device.views.empty());
    EXPECT_EQ(Rectf(0.0f, 0.0f, 0.0f, 0.0f), element.GetScreenRect(Rectf(0.0f, 0.0f, 1024.0f, 768.0f)));
}

TEST_F(GUITextTest, FontAndMaterialFallBackToTheFontsMaterialAndTheDefaultFont)
{
    Font* font = FixtureFont();
    GUIText& element = NewText(font, Vector3f(0.5f, 0.5f, 0.0f));
    // The element has no material of its own yet, so it reports the font's. Setting one overrides
    // that, and setting null brings the stored ID back to 0.
    EXPECT_EQ(font->m_DefaultMaterial.GetInstanceID(), element.GetMaterial()->GetInstanceID());
    Orvel::Material* own = NewMaterial();
    element.SetMaterial(own);
    EXPECT_EQ(own, element.GetMaterial());
    element.SetMaterial(nullptr);
    EXPECT_EQ(0, element.GetMaterialInstanceID());

    // Without a font of its own the element uses the built-in one, looked up once and logged once when missing.
    element.SetFont(PPtr<Font>());
    // An ID of 0 under the name makes the lookup fail. Two requests with one message show that the
    // failure is remembered too.
    GetBuiltinResourceManager().RegisterResource(128, "Arial.ttf", 0);
    {
        LogCapture log;
        EXPECT_EQ(nullptr, element.GetFont());
        EXPECT_EQ(nullptr, element.GetFont());
        EXPECT_EQ(1, log.Count("Couldn't load default font!"));
    }
    // Without this the remembered failure would hide the font registered next.
    ResetDefaultGUIFont();
    Font* builtin = FixtureFont();
    builtin->m_DefaultMaterial = PPtr<Object>();
    GetBuiltinResourceManager().RegisterResource(128, "Arial.ttf", builtin->GetInstanceID());
    {
        LogCapture log;
        Font* got = nullptr;
        Orvel::Material* material = nullptr;
        // A default font without a material counts as not found: the font pointer comes back null
        // as well.
        element.GetFontAndMaterial(got, material);
        EXPECT_EQ(nullptr, got);
        EXPECT_EQ(1, log.Count("Couldn't load default font material!"));
    }
    ResetDefaultGUIFont();
    builtin->m_DefaultMaterial = PPtr<Object>(NewMaterial());
    EXPECT_EQ(builtin, element.GetFont());
    EXPECT_EQ(builtin->m_DefaultMaterial.GetInstanceID(), element.GetMaterial()->GetInstanceID());
}

TEST_F(GUITextTest, AReferenceToAnotherClassResolvesToNone)
{
    Font* font = FixtureFont();
    GUIText& element = NewText(font, Vector3f(0.5f, 0.5f, 0.0f));
    Orvel::Material* material = NewMaterial();
    PPtr<Font> wrong;
    // Setting the bare ID gets round the type of the reference, so it can name a material where a
    // font is expected, as stored data might.
    wrong.SetInstanceID(material->GetInstanceID());
    element.SetFont(wrong);
    // The fallback is registered as the fixture font, so getting that font back proves the
    // mismatched reference was dropped.
    GetBuiltinResourceManager().RegisterResource(128, "Arial.ttf", font->GetInstanceID());
    EXPECT_EQ(font, element.GetFont()) << "the default font, not the material";
}

namespace
{
// Font and material are compared by instance ID, so neither has to be loaded. Callers add a
// SCOPED_TRACE, since a failure reported from here would not tell which copy differs.
void ExpectSameGUIText(const GUIText& a, const GUIText& b)
{
    EXPECT_EQ(a.GetText(), b.GetText());
    EXPECT_EQ(a.GetAnchor(), b.GetAnchor());
    EXPECT_EQ(a.GetAlignment(), b.GetAlignment());
    EXPECT_EQ(a.GetPixelOffset(), b.GetPixelOffset());
    EXPECT_EQ(a.GetLineSpacing(), b.GetLineSpacing());
    EXPECT_EQ(a.GetTabSize(), b.GetTabSize());
    EXPECT_EQ(a.GetFontReference().GetInstanceID(), b.GetFontReference().GetInstanceID());
    EXPECT_EQ(a.GetMaterialInstanceID(), b.GetMaterialInstanceID());
    EXPECT_EQ(a.GetFontSize(), b.GetFontSize());
    EXPECT_EQ(a.GetFontStyle(), b.GetFontStyle());
    EXPECT_EQ(a.GetColor(), b.GetColor());
    EXPECT_EQ(a.GetPixelCorrect(), b.GetPixelCorrect());
    EXPECT_EQ(a.GetRichText(), b.GetRichText());
}
}

TEST_F(GUITextTest, WrittenFormReadsBackInBothByteOrdersAndThroughTheTypeTree)
{
    // Apart from the font and material, which stay unset, each value set here differs from its
    // default, so a field lost on the way shows up in the comparison.
    GUIText* element = static_cast<GUIText*>(Produce(ClassTraits_GUIText::kClassID));
    element->Reset();
    element->SetText("Score: 12");
    element->SetAnchor(4);
    element->SetAlignment(1);
    element->SetPixelOffset(Vector2f(3.0f, -2.0f));
    element->SetLineSpacing(1.5f);
    element->SetTabSize(2.0f);
    element->SetFontSize(32);
    element->SetFontStyle(3);
    element->SetColor(ColorRGBA32(255, 0, 0, 200));
    element->SetPixelCorrect(false);
    element->SetRichText(false);

    int version = 0;
    const std::string description = DescribeObject(*element, &version);
    EXPECT_EQ(3, version);
    const char* const fields[] = {"Base Type:GUIText",        "m_Enabled Type:UInt8",     "m_Text Type:string",
                                  "m_Anchor Type:SInt16",     "m_Alignment Type:SInt16",  "m_PixelOffset Type:Vector2f",
                                  "m_LineSpacing Type:float", "m_TabSize Type:float",     "m_Font Type:PPtr<Font>",
                                  "m_Material Type:PPtr<Material>", "m_FontSize Type:int", "m_FontStyle Type:int",
                                  "m_Color Type:ColorRGBA",   "m_PixelCorrect Type:bool", "m_RichText Type:bool"};
    size_t at = 0;
    // Each search starts where the last field was found, which checks the order as well as the
    // presence. After a miss the start stays put, so one missing field does not fail those behind
    // it.
    for (const char* field : fields)
    {
        const size_t found = description.find(field, at);
        EXPECT_NE(std::string::npos, found) << field << " in order in\n" << description;
        if (found != std::string::npos)
            at = found;
    }
    const size_t offset = description.find("m_PixelOffset");
    const size_t text = description.find("m_Text Type:string");
    // The first check finds the flag somewhere after m_Text. The second requires it between
    // m_Alignment and m_PixelOffset; if it is missing, find gives npos, the largest value, and the
    // comparison fails.
    EXPECT_NE(std::string::npos, description.find("MetaFlag:2048", text));
    EXPECT_LT(description.find("MetaFlag:2048", description.find("m_Alignment")), offset);

    const std::vector<uint8_t> little = WriteObject(*element);
    GUIText* fromLittle = static_cast<GUIText*>(Produce(ClassTraits_GUIText::kClassID));
    // The reader returns how much it consumed, so equal sizes mean that no byte was left over or
    // read past the end.
    EXPECT_EQ(little.size(), ReadObject<false>(little, *fromLittle));
    {
        SCOPED_TRACE("fromLittle");
        ExpectSameGUIText(*element, *fromLittle);
    }

    const std::vector<uint8_t> big = WriteStruct<true>(*element);
    // Guards the swapped round trip: were both streams the same, reading the second one back would
    // prove nothing about byte order.
    EXPECT_NE(little, big);
    GUIText* fromBig = static_cast<GUIText*>(Produce(ClassTraits_GUIText::kClassID));
    EXPECT_EQ(big.size(), ReadObject<true>(big, *fromBig));
    {
        SCOPED_TRACE("fromBig");
        ExpectSameGUIText(*element, *fromBig);
    }

    GUIText* fromTree = static_cast<GUIText*>(Produce(ClassTraits_GUIText::kClassID));
    // Reads the same unswapped stream, this time guided by a type tree generated from the element
    // that wrote it, so the stored and current layouts agree.
    EXPECT_EQ(little.size(), ReadObjectSafe(GenerateTypeTree(*element), little, *fromTree));
    {
        SCOPED_TRACE("fromTree");
        ExpectSameGUIText(*element, *fromTree);
    }
}
