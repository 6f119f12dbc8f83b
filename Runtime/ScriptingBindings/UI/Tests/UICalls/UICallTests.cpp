// The canvas, canvas group, canvas renderer and rect transform utility calls
// as scripts make them, with the scripting runtime started: the registration
// order, the null-reference rule over every instance call, the canvas and
// renderer answers, the stream calls on the class library's lists and the
// pixel snapping reached from script.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/UI/Tests/UITestSupport.h"

// Drives the UI internal calls through the Mono runtime and compares the answers with native
// state. Most tests build native canvases and elements, wrap them, and invoke static methods of
// the managed fixture class CanvasUICalls.Calls, which answer with a line of text. The stream
// calls are invoked directly on CanvasRenderer, and the result there is the text of the raised
// exception. Managed objects obtained through Make stay pinned until TearDown, so raw pointers to
// them may sit in native containers. The two registration tests need no scene: they record names
// and function pointers while the calls are being registered.
void RegisterModuleICalls_UI();

namespace
{
// Fixture for the tests that need both a 1920 x 1080 UI screen and the managed runtime. Its
// helpers come in two kinds: static ones that invoke and return text, and Make with its callers
// List and Channel, which pin what they return and so need the instance.
class UICallTest : public UIScreenTest
{
protected:
    // This hides the static function of the base class, so the base version has to be called by
    // hand.
    static void SetUpTestSuite()
    {
        UITest::SetUpTestSuite();
        // The map from native classes to scripting classes is rebuilt once the base suite is set
        // up; Wrap depends on scripting knowing the UI classes. Without a scripting manager the
        // step is skipped, and SetUp then decides whether the tests can run.
        if (ScriptingManager* scripting = GetScriptingManagerPtr())
            scripting->RebuildClassIDToScriptingClass();
    }
    UICallTest() : UIScreenTest(1920, 1080) {}

    void SetUp() override
    {
        // Checked ahead of the base set-up: a fatal failure here returns at once, and the test
        // framework then leaves out the test body.
        ASSERT_TRUE(ManagedRuntimeStarted());
        UIScreenTest::SetUp();
    }

    static MonoObject* Wrap(Object* object) { return Scripting::ScriptingWrapperFor(object); }
    // The arguments follow the rule of mono_runtime_invoke: an object is passed as its own
    // pointer, a value such as an int or float as the address of a variable that lives until the
    // call returns.
    static std::string Call(const char* method, std::vector<void*> arguments = {})
    {
        return InvokeStaticString("CanvasUICalls", "Calls", method, arguments);
    }
    /// The object a fixture method makes, pinned for the rest of the test:
    /// the tests hold it in containers the collector does not scan.
    MonoObject* Make(const char* method, std::vector<void*> arguments = {})
    {
        MonoObject* made = InvokeStatic("CanvasUICalls", "Calls", method, arguments);
        // A null result gets no handle, so the caller may still receive null and has to check
        // where that matters.
        if (made != nullptr)
            m_Pinned.push_back(mono_gchandle_new(made, true));
        return made;
    }
    void TearDown() override
    {
        // The handles are released before the base class tears the scene down. A handle left over
        // would keep its object alive and fixed in place for the rest of the process.
        for (uint32_t handle : m_Pinned)
            mono_gchandle_free(handle);
        m_Pinned.clear();
        UIScreenTest::TearDown();
    }
    static MonoString* String(const char* text) { return mono_string_new(mono_domain_get(), text); }
    /// Invokes a (private) static method of CanvasRenderer; the exception's
    /// "Type: message", or "" when none was raised.
    static std::string Renderer(const char* method, std::vector<void*> arguments)
    {
        MonoClass* klass = TestClass("OrvelEngine", "CanvasRenderer");
        // The lookup goes by name and argument count, so a wrong number of arguments shows up as a
        // missing method and not as a bad call.
        MonoMethod* target = klass ? mono_class_get_method_from_name(klass, method, (int)arguments.size()) : nullptr;
        EXPECT_NE(nullptr, target) << method;
        if (target == nullptr)
            return "missing";
        MonoObject* exception = nullptr;
        // The receiver is null because the methods are static. An exception is handed back through
        // the last argument instead of unwinding through native code.
        mono_runtime_invoke(target, nullptr, arguments.data(), &exception);
        if (exception == nullptr)
            return "";
        MonoClass* type = mono_object_get_class(exception);
        MonoObject* inner = nullptr;
        // This runs the exception's ToString, whose first line usually starts with the full type
        // name again. The result therefore reads like "NullReferenceException:
        // System.NullReferenceException: ...", and tests should compare the prefix or search
        // inside it instead of matching the whole text.
        MonoString* message = mono_object_to_string(exception, &inner);
        std::string text = message != nullptr ? mono_string_to_utf8_checked_std(message) : std::string();
        // Cutting at the first line break drops the stack trace. With no line break, find gives
        // npos and substr keeps the whole text.
        return std::string(mono_class_get_name(type)) + ": " + text.substr(0, text.find('\n'));
    }
    static std::string mono_string_to_utf8_checked_std(MonoString* string)
    {
        // Mono allocates this buffer for the caller, so it is copied into the std::string before
        // mono_free. The string must not be null; Renderer checks that before calling.
        char* utf8 = mono_string_to_utf8(string);
        std::string text(utf8);
        mono_free(utf8);
        return text;
    }
    MonoObject* List(const char* kind, int capacity)
    {
        // The address of the by-value parameter is enough for an int argument, since the
        // invocation has finished before this function returns.
        return Make("NewList", {String(kind), &capacity});
    }
    MonoObject* Channel(const char* kind, int n) { return Make("ChannelList", {String(kind), &n}); }
    static std::string Describe(MonoObject* list, int n) { return Call("Describe", {list, &n}); }
    // Reads the list's internal change counter at the byte offset given by the list layout.
    // Comparing it before and after a call tells whether the list was modified, and a step of
    // exactly 1 that the call counted as one modification however many elements it wrote.
    static int32_t Version(MonoObject* list)
    {
        return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list) + MonoGetListLayout().version);
    }
    // The backing array, not a copy. Comparing this pointer before and after a call shows whether
    // the list kept its storage or was given a new array.
    static MonoArray* Items(MonoObject* list) { return GetScriptingListItems(list); }

    /// An overlay root at scale 1 sized to the 1920 x 1080 screen.
    UI::Canvas& NewOverlayCanvas(const char* name = "Canvas")
    {
        Orvel::GameObject& go = NewCanvasObject(name);
        UI::Canvas& canvas = CanvasOf(go);
        canvas.m_RenderMode = UI::Canvas::kScreenSpaceOverlay;
        canvas.m_ScaleFactor = 1.0f;
        // The mode and scale are written straight into the fields, so the rectangle has to be
        // brought up to date by hand. Without this the element positions that later tests compute
        // from the screen size would have no basis.
        canvas.UpdateCanvasRectTransform(true);
        return canvas;
    }
    // Makes a child that has a canvas renderer plus the classes asked for. With a size of 100 x
    // 100 its rectangle is (-50, -50, 100, 100), and under an overlay root it sits around the
    // screen centre (960, 540), so it covers x from 910 to 1010.
    Orvel::GameObject& NewElement(const char* name, Orvel::GameObject& parent, const std::vector<int>& classes = {})
    {
        std::vector<int> components = {ClassTraits_CanvasRenderer::kClassID};
        components.insert(components.end(), classes.begin(), classes.end());
        Orvel::GameObject& go = NewUIObject(name, &parent, components);
        RectOf(go).SetSizeDelta(Vector2f(100, 100));
        return go;
    }

    // Handles created by Make, one for each non-null object; TearDown frees them and empties the
    // list.
    std::vector<uint32_t> m_Pinned;
};

// The registration order: canvas group, canvas renderer, canvas, rect transform utility.
const char* const kUIInternalCalls[] = {
    "OrvelEngine.CanvasGroup::get_alpha", "OrvelEngine.CanvasGroup::set_alpha",
    "OrvelEngine.CanvasGroup::get_interactable", "OrvelEngine.CanvasGroup::set_interactable",
    "OrvelEngine.CanvasGroup::get_blocksRaycasts", "OrvelEngine.CanvasGroup::set_blocksRaycasts",
    "OrvelEngine.CanvasGroup::get_ignoreParentGroups", "OrvelEngine.CanvasGroup::set_ignoreParentGroups",
    "OrvelEngine.CanvasRenderer::INTERNAL_CALL_SetColor", "OrvelEngine.CanvasRenderer::INTERNAL_CALL_GetColor",
    "OrvelEngine.CanvasRenderer::GetAlpha", "OrvelEngine.CanvasRenderer::SetAlpha",
    "OrvelEngine.CanvasRenderer::get_isMask", "OrvelEngine.CanvasRenderer::set_isMask",
    "OrvelEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping", "OrvelEngine.CanvasRenderer::DisableRectClipping",
    "OrvelEngine.CanvasRenderer::get_hasRectClipping", "OrvelEngine.CanvasRenderer::get_hasPopInstruction",
    "OrvelEngine.CanvasRenderer::set_hasPopInstruction", "OrvelEngine.CanvasRenderer::get_materialCount",
    "OrvelEngine.CanvasRenderer::set_materialCount", "OrvelEngine.CanvasRenderer::SetMaterial",
    "OrvelEngine.CanvasRenderer::GetMaterial", "OrvelEngine.CanvasRenderer::get_popMaterialCount",
    "OrvelEngine.CanvasRenderer::set_popMaterialCount", "OrvelEngine.CanvasRenderer::SetPopMaterial",
    "OrvelEngine.CanvasRenderer::GetPopMaterial", "OrvelEngine.CanvasRenderer::SetTexture",
    "OrvelEngine.CanvasRenderer::SetMesh", "OrvelEngine.CanvasRenderer::Clear",
    "OrvelEngine.CanvasRenderer::SplitUIVertexStreamsInternal", "OrvelEngine.CanvasRenderer::SplitIndiciesStreamsInternal",
    "OrvelEngine.CanvasRenderer::CreateUIVertexStreamInternal", "OrvelEngine.CanvasRenderer::get_relativeDepth",
    "OrvelEngine.CanvasRenderer::get_cull", "OrvelEngine.CanvasRenderer::set_cull",
    "OrvelEngine.CanvasRenderer::get_absoluteDepth", "OrvelEngine.CanvasRenderer::get_hasMoved",
    "OrvelEngine.Canvas::get_renderMode", "OrvelEngine.Canvas::set_renderMode", "OrvelEngine.Canvas::get_isRootCanvas",
    "OrvelEngine.Canvas::get_worldCamera", "OrvelEngine.Canvas::set_worldCamera",
    "OrvelEngine.Canvas::INTERNAL_get_pixelRect", "OrvelEngine.Canvas::get_scaleFactor",
    "OrvelEngine.Canvas::set_scaleFactor", "OrvelEngine.Canvas::get_referencePixelsPerUnit",
    "OrvelEngine.Canvas::set_referencePixelsPerUnit", "OrvelEngine.Canvas::get_overridePixelPerfect",
    "OrvelEngine.Canvas::set_overridePixelPerfect", "OrvelEngine.Canvas::get_pixelPerfect",
    "OrvelEngine.Canvas::set_pixelPerfect", "OrvelEngine.Canvas::get_planeDistance",
    "OrvelEngine.Canvas::set_planeDistance", "OrvelEngine.Canvas::get_renderOrder",
    "OrvelEngine.Canvas::get_overrideSorting", "OrvelEngine.Canvas::set_overrideSorting",
    "OrvelEngine.Canvas::get_sortingOrder", "OrvelEngine.Canvas::set_sortingOrder",
    "OrvelEngine.Canvas::get_targetDisplay", "OrvelEngine.Canvas::set_targetDisplay",
    "OrvelEngine.Canvas::get_sortingLayerID", "OrvelEngine.Canvas::set_sortingLayerID",
    "OrvelEngine.Canvas::get_cachedSortingLayerValue", "OrvelEngine.Canvas::get_sortingLayerName",
    "OrvelEngine.Canvas::set_sortingLayerName", "OrvelEngine.Canvas::GetDefaultCanvasMaterial",
    "OrvelEngine.Canvas::GetDefaultCanvasTextMaterial",
    "OrvelEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
    "OrvelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint",
    "OrvelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect",
};

// The observer is a plain function pointer with no room for context, so the recorded calls have to
// live in shared static storage. It keeps its contents between tests, which is why a user clears
// it first.
std::map<std::string, const void*>& RecordedFunctions()
{
    static std::map<std::string, const void*> functions;
    return functions;
}
// A name registered twice keeps the later function.
void RecordFunction(const char* name, const void* function) { RecordedFunctions()[name] = function; }
}

// Comparing the whole sequence catches a missing, extra, renamed or moved entry in one step. A new
// call therefore has to be added to kUIInternalCalls at the place where it is registered, and the
// count below raised with it.
TEST(UICallRegistration, TheModuleRegistersTheFourGroupsInTheirOrder)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    const std::vector<std::string> names = registrationtests::RecordRegistration(&RegisterModuleICalls_UI);
    EXPECT_EQ(std::vector<std::string>(std::begin(kUIInternalCalls), std::end(kUIInternalCalls)), names);
    // 8 canvas group, 30 canvas renderer, 30 canvas and 3 utility calls make 71.
    EXPECT_EQ(71u, names.size());
    // Matching the table is not enough: a name must also belong to a method the class library
    // declares as an internal call, or no script could reach it.
    for (const std::string& name : names)
        EXPECT_TRUE(registrationtests::IsDeclaredInternalCall(name)) << name;
}

// The isMask pair does not look at the renderer: called with a null receiver
// it answers false and changes nothing, where every other call raises.
TEST(UICallRegistration, IsMaskAnswersFalseWithoutAReceiver)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    // Clearing first makes sure that the pointers looked up below come from this registration.
    RecordedFunctions().clear();
    SetInternalCallObserver(&RecordFunction);
    ExportCanvasRendererBindings();
    // The observer is taken out again at once, so that later registrations are not written into
    // the map.
    SetInternalCallObserver(nullptr);
    // These signatures have to match the native functions, because the casts below switch off type
    // checking. The setter takes its flag as an unsigned char, the one-byte form of a managed
    // bool.
    typedef bool (*IsMaskGetter)(MonoObject*);
    typedef void (*IsMaskSetter)(MonoObject*, unsigned char);
    // Looking up a missing name with operator[] inserts a null pointer, so a call that was not
    // registered ends at the assertions below and is not jumped to.
    IsMaskGetter getter = reinterpret_cast<IsMaskGetter>(const_cast<void*>(RecordedFunctions()["OrvelEngine.CanvasRenderer::get_isMask"]));
    IsMaskSetter setter = reinterpret_cast<IsMaskSetter>(const_cast<void*>(RecordedFunctions()["OrvelEngine.CanvasRenderer::set_isMask"]));
    ASSERT_NE(nullptr, getter);
    ASSERT_NE(nullptr, setter);
    // Setting true first gives the getter something to get wrong: it must still answer false. The
    // managed method cannot be used here, as it would refuse the null receiver before reaching
    // native code.
    setter(nullptr, 1);
    EXPECT_FALSE(getter(nullptr));
}

// The fixture method makes the instance calls and answers with their number and the names of those
// that did not raise a null reference. The 63 are the 71 registered calls less the static ones: 3
// stream calls, 2 default materials and 3 utility calls.
TEST_F(UICallTest, NullAndDestroyedObjectsRaiseTheNullReferenceExceptionExceptIsMask)
{
    // 63 instance calls. A null receiver is refused by the managed call
    // itself, isMask's too (its native half is checked above); a destroyed
    // object by every native half but the isMask pair's.
    EXPECT_EQ("63: ", Call("CallsWithoutNullReference", {nullptr, nullptr, nullptr}));
    // After destruction both halves of the isMask pair are expected in the list and nothing else;
    // another name here means that a native call no longer checks its object.
    const std::string onlyIsMask = "63: CanvasRenderer.isMask CanvasRenderer.isMask=";

    Orvel::GameObject& canvasObject = NewOverlayCanvas().GetGameObject();
    // The element is a child of the canvas object, so destroying that one object further down
    // takes the canvas, the group and the renderer together.
    Orvel::GameObject& element = NewElement("Element", canvasObject, {ClassTraits_CanvasGroup::kClassID});
    MonoObject* canvas = Wrap(&CanvasOf(canvasObject));
    MonoObject* group = Wrap(&GroupOf(element));
    MonoObject* renderer = Wrap(&RendererOf(element));
    // A null wrapper would repeat the null receiver case above instead of testing a live object.
    ASSERT_NE(nullptr, canvas);
    ASSERT_NE(nullptr, group);
    ASSERT_NE(nullptr, renderer);
    // The live objects answer every call without an exception.
    const std::string live = Call("CallsWithoutNullReference", {canvas, group, renderer});
    // Only the start is compared, since the full list of live calls is long. The parenthesis check
    // after it covers the rest: the fixture's text must not contain one when no call raised
    // something unexpected.
    EXPECT_EQ(0u, live.find("63: Canvas.renderMode ")) << live;
    EXPECT_EQ(std::string::npos, live.find('(')) << live;
    // The managed wrappers outlive their native objects, so the same three pointers now stand for
    // destroyed ones.
    DestroyObjectHighLevel(&canvasObject);
    EXPECT_EQ(onlyIsMask, Call("CallsWithoutNullReference", {canvas, group, renderer}));
}

TEST_F(UICallTest, CanvasCallsAnswerFromTheRightCanvas)
{
    UI::Canvas& root = NewOverlayCanvas("Root");
    Orvel::GameObject& nestedObject = NewCanvasObject("Nested", &root.GetGameObject());
    UI::Canvas& nested = CanvasOf(nestedObject);
    ASSERT_EQ(&root, nested.GetParentCanvas());
    MonoObject* wrapper = Wrap(&nested);
    UI::CanvasManager& manager = *UI::GetCanvasManager();
    // Taken after both canvases exist, because the number itself is the expected render order of a
    // canvas that is not in the list.
    const int listed = (int)manager.GetCanvases().size();
    // Without override sorting the nested canvas refuses the order and is not
    // listed: its render order is the number of listed canvases.
    int order = 70000;
    EXPECT_EQ("0 " + std::to_string(listed) + " False", Call("SortingAndOrder", {wrapper, &order}));
    nested.SetOverrideSorting(true);
    // With override sorting on, the order is accepted but keeps just its low 16 bits: 70000 -
    // 65536 = 4464. The canvas is now listed, so its render order comes from the manager.
    EXPECT_EQ("4464 " + std::to_string(manager.GetRenderOrder(&nested)) + " False",
              Call("SortingAndOrder", {wrapper, &order}));
    // The native field is checked as well, so a getter and setter that agree with each other but
    // miss the canvas would still fail.
    EXPECT_EQ(4464, nested.m_SortingOrder);
    EXPECT_EQ("null", Call("WorldCameraSetToNull", {wrapper}));
    EXPECT_EQ("True True", Call("DefaultMaterials"));
}

TEST_F(UICallTest, RendererDepthsColourAndMovement)
{
    Orvel::GameObject& loose = NewUIObject("Loose", nullptr, {ClassTraits_CanvasRenderer::kClassID});
    // A renderer under no canvas has no place in any batch and answers -1 for both depths.
    EXPECT_EQ("-1 -1", Call("Depths", {Wrap(&RendererOf(loose))}));

    UI::Canvas& canvas = NewOverlayCanvas();
    NewElement("First", canvas.GetGameObject());
    Orvel::GameObject& element = NewElement("Second", canvas.GetGameObject());
    UI::CanvasRenderer& renderer = RendererOf(element);
    MonoObject* wrapper = Wrap(&renderer);
    // The depths come from the handle that batching fills in, so the batches are built and their
    // jobs completed before the handle is read.
    canvas.UpdateBatches(true);
    canvas.CompleteBatchJobs();
    ASSERT_TRUE(renderer.m_MainHandle.IsAttached());
    EXPECT_EQ(std::to_string(renderer.m_MainHandle.instructionIndex) + " " +
                  std::to_string(renderer.m_MainHandle.eventIndex),
              Call("Depths", {wrapper}));
    // Both indices must be at least 0; otherwise the comparison above could pass with the -1
    // values of a renderer that was not batched.
    EXPECT_LE(0, renderer.m_MainHandle.instructionIndex);
    EXPECT_LE(0, renderer.m_MainHandle.eventIndex);

    EXPECT_EQ("0.1 0.2 0.3 0.25 0.25", Call("AlphaKeepsTheColour", {wrapper}));

    MonoClass* klass = TestClass("OrvelEngine", "CanvasRenderer");
    MonoMethod* hasMoved = mono_class_get_method_from_name(klass, "get_hasMoved", 0);
    ASSERT_NE(nullptr, hasMoved);
    // One bit is set at a time. The mask 0x407 is 0x400 + 0x4 + 0x2 + 0x1, so the first four
    // values must report movement and the last three, 0x8, 0x40 and 0x800, must not.
    for (uint16_t bits : {0x1, 0x2, 0x4, 0x400, 0x8, 0x40, 0x800})
    {
        renderer.m_DirtyFlags = bits;
        MonoObject* exception = nullptr;
        MonoObject* moved = mono_runtime_invoke(hasMoved, wrapper, nullptr, &exception);
        ASSERT_EQ(nullptr, exception);
        // A bool returned through mono_runtime_invoke arrives boxed and has to be unboxed before
        // it can be read.
        EXPECT_EQ((bits & 0x407) != 0, *static_cast<bool*>(mono_object_unbox(moved))) << bits;
    }
    // The loop leaves 0x800 behind; clearing it keeps a made-up flag from reaching the tear-down.
    renderer.m_DirtyFlags = 0;
}

TEST_F(UICallTest, SplittingFillsSixListsInVertexOrder)
{
    // The capacities cover the three cases for 4 vertices: 2 is too small and must grow, 4 fits
    // exactly, and 100 has room to spare.
    MonoObject* positions = List("Vector3", 2);
    MonoObject* normals = List("Vector3", 2);
    MonoObject* colors = List("Color32", 2);
    MonoObject* uv0 = List("Vector2", 2);
    MonoObject* uv1 = List("Vector2", 100);
    MonoObject* tangents = List("Vector4", 4);
    int four = 4;
    MonoObject* verts = Make("Vertices", {&four});
    // A reused array keeps what it held past the count.
    for (int k = 0; k < 6; ++k)
        static_cast<Vector2f*>(scripting_array_element_ptr(Items(uv1), k, sizeof(Vector2f)))->x = 7.0f;
    // Both arrays are remembered before the call, to show afterwards that a list with enough room
    // is filled in place.
    MonoArray* reused = Items(uv1);
    MonoArray* exact = Items(tangents);
    const int32_t version = Version(positions);
    // The colours and both uv lists come before the normals in the argument list. Two lists of the
    // same kind, such as uv0 and uv1 or positions and normals, could be swapped without a type
    // error, which is why the channels hold different values.
    EXPECT_EQ("", Renderer("SplitUIVertexStreamsInternal", {verts, positions, colors, uv0, uv1, normals, tangents}));
    // Describe answers "count/capacity:" followed by as many elements as asked for.
    EXPECT_EQ("4/4: (0,0,0) (1,2,3) (2,4,6) (3,6,9)", Describe(positions, 4));
    EXPECT_EQ("4/4: (0,0,-1) (0,1,-1) (0,2,-1) (0,3,-1)", Describe(normals, 4));
    EXPECT_EQ("4/4: (0,10,20,255) (1,10,20,255) (2,10,20,255) (3,10,20,255)", Describe(colors, 4));
    EXPECT_EQ("4/4: (0,1) (0.5,1) (1,1) (1.5,1)", Describe(uv0, 4));
    // Six elements are read from a list of four: the last two still have the x of 7 written above,
    // which shows that nothing past the count was touched.
    EXPECT_EQ("4/100: (0,0) (0,1) (0,2) (0,3) (7,0) (7,0)", Describe(uv1, 6));
    EXPECT_EQ("4/4: (1,0,0,-1) (1,0,1,-1) (1,0,2,-1) (1,0,3,-1)", Describe(tangents, 4));
    // Four elements were written, yet the version moves by one, so an enumerator over the list is
    // invalidated as after a single change.
    EXPECT_EQ(version + 1, Version(positions));
    EXPECT_EQ(reused, Items(uv1));
    EXPECT_EQ(exact, Items(tangents));
    EXPECT_EQ(4u, mono_array_length_safe(Items(positions)));
}

TEST_F(UICallTest, IndicesCountTheVertices)
{
    int six = 6;
    MonoObject* verts = Make("Vertices", {&six});
    MonoObject* fresh = List("int", 0);
    EXPECT_EQ("", Renderer("SplitIndiciesStreamsInternal", {verts, fresh}));
    // The list started with no room and ends with a capacity equal to the count, 6, without spare
    // space.
    EXPECT_EQ("6/6: 0 1 2 3 4 5", Describe(fresh, 6));

    MonoObject* large = List("int", 100);
    MonoArray* items = Items(large);
    const int32_t version = Version(large);
    EXPECT_EQ("", Renderer("SplitIndiciesStreamsInternal", {verts, large}));
    EXPECT_EQ("6/100: 0 1 2 3 4 5", Describe(large, 6));
    // Room for 100 is plenty for 6 indices, so the array must be the same one and the capacity
    // stays 100.
    EXPECT_EQ(items, Items(large));
    EXPECT_EQ(version + 1, Version(large));
}

TEST_F(UICallTest, VerticesAreAssembledFromTheIndexedElements)
{
    int n = 3;
    std::vector<MonoObject*> inputs = {Channel("Vector3", n), Channel("Color32", n), Channel("Vector2", n),
                                       Channel("Uv1", n),     Channel("Normal", n),  Channel("Vector4", n)};
    MonoArray* order = mono_array_new(mono_domain_get(), mono_get_int32_class(), 3);
    // The order 0, 0, 1 repeats one element and leaves element 2 unused, so copying the inputs
    // straight across would give a different result.
    mono_array_set(order, int32_t, 0, 0);
    mono_array_set(order, int32_t, 1, 0);
    mono_array_set(order, int32_t, 2, 1);
    MonoObject* indices = Make("Indices", {order});
    MonoObject* verts = List("UIVertex", 1);
    // The output list comes first and the index list last; the six channels between them keep the
    // order used for splitting.
    EXPECT_EQ("", Renderer("CreateUIVertexStreamInternal",
                           {verts, inputs[0], inputs[1], inputs[2], inputs[3], inputs[4], inputs[5], indices}));
    int zero = 0, one = 1;
    const std::string first = Call("VertexText", {&zero});
    const std::string second = Call("VertexText", {&one});
    // The result has one vertex for each index. The output list had room for 1 and grows to 3.
    EXPECT_EQ("3/3: " + first + " " + first + " " + second, Describe(verts, 3));
    EXPECT_EQ(3u, mono_array_length_safe(Items(verts)));

    EXPECT_EQ("4 6 0 1 2 3 4 5 True", Call("SplitQuad"));
}

// The stream calls allocate while they read and write managed lists: many
// rounds with the collector running between them give the same elements.
TEST_F(UICallTest, StreamsStayRightWhileTheCollectorRuns)
{
    int rounds = 2000;
    // The rounds run inside the fixture method, which returns a boxed int that must be 0 if the
    // elements came out right.
    MonoObject* wrong = Make("StressStreams", {&rounds});
    ASSERT_NE(nullptr, wrong);
    EXPECT_EQ(0, *static_cast<int*>(mono_object_unbox(wrong)));
    // There is no check after this last collection; it gives heap damage left by the rounds a
    // chance to surface in this test.
    CollectGarbageThoroughly();
}

// Script arguments are outside data: null lists and indices outside any
// input list are refused before anything is written.
TEST_F(UICallTest, StreamCallsRefuseNullListsAndOutOfRangeIndices)
{
    int n = 3;
    MonoObject* verts = Make("Vertices", {&n});
    // Builds the six channel lists in the order in which the stream calls take them: position,
    // colour, uv0, uv1, normal, tangent. Channel pins them, so the vector may hold the raw
    // pointers.
    auto channels = [&](int count) {
        return std::vector<MonoObject*>{Channel("Vector3", count), Channel("Color32", count), Channel("Vector2", count),
                                        Channel("Uv1", count),     Channel("Normal", count),  Channel("Vector4", count)};
    };
    const std::string nullReference = "NullReferenceException: ";
    // Position 0 is the vertex list and 1 to 6 are the channels; one is null in each round.
    for (int missing = 0; missing < 7; ++missing)
    {
        std::vector<MonoObject*> lists = channels(3);
        lists.insert(lists.begin(), List("UIVertex", 0));
        // Remembered before an entry is set to null, so that the position list can still be
        // examined after the call.
        MonoObject* untouched = lists[1];
        lists[missing] = nullptr;
        std::vector<void*> split(lists.begin(), lists.end());
        EXPECT_EQ(nullReference, Renderer("SplitUIVertexStreamsInternal", split).substr(0, nullReference.size()))
            << missing;
        // In round 1 the position list is the one left out, so its contents say nothing about the
        // call.
        if (missing != 1)
        {
            // The vertex list passed in is empty, so a split that began writing would have cut
            // this list to 0 elements. It still has 3, so the null was found before the first
            // write.
            EXPECT_EQ("3/3:", Describe(untouched, 0)) << missing;
        }
        std::vector<void*> create = split;
        // With no indices at all there is nothing that could be out of range, which leaves the
        // null list as the one reason to refuse.
        create.push_back(Make("Indices", {mono_array_new(mono_domain_get(), mono_get_int32_class(), 0)}));
        EXPECT_EQ(nullReference, Renderer("CreateUIVertexStreamInternal", create).substr(0, nullReference.size()))
            << missing;
    }
    EXPECT_EQ(nullReference, Renderer("SplitIndiciesStreamsInternal", {verts, nullptr}).substr(0, nullReference.size()));
    EXPECT_EQ(nullReference, Renderer("SplitIndiciesStreamsInternal", {nullptr, List("int", 0)}).substr(0, nullReference.size()));

    struct Case
    {
        int32_t index;
        int shortList;  // the input list made shorter (-1: none)
    };
    // 3 elements in every list, or 2 in one of them.
    const Case cases[] = {{-1, -1}, {3, -1}, {INT32_MAX, -1}, {INT32_MIN, -1}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}};
    // The first four cases use an index outside lists of 3: just below, just above and at both
    // ends of the int range. The other six use index 2, valid for 3 elements but past the end of
    // the one list that has 2, so a check against a single list would miss five of them.
    for (const Case& c : cases)
    {
        std::vector<MonoObject*> inputs = channels(3);
        // A full set of short lists is made and one taken from it; the others are simply pinned
        // until TearDown.
        if (c.shortList >= 0)
            inputs[c.shortList] = channels(2)[c.shortList];
        MonoArray* order = mono_array_new(mono_domain_get(), mono_get_int32_class(), 2);
        // The first index is valid, so code that checked while writing would already have stored
        // one vertex when it met the second.
        mono_array_set(order, int32_t, 0, 0);
        mono_array_set(order, int32_t, 1, c.index);
        MonoObject* indices = Make("Indices", {order});
        MonoObject* out = List("UIVertex", 1);
        const int32_t version = Version(out);
        const std::string raised = Renderer("CreateUIVertexStreamInternal",
                                            {out, inputs[0], inputs[1], inputs[2], inputs[3], inputs[4], inputs[5], indices});
        EXPECT_EQ(0u, raised.find("ArgumentOutOfRangeException: ")) << raised;
        // The message has to name the offending index. The space after the number keeps "Index 2 "
        // from matching a longer number such as 20.
        EXPECT_NE(std::string::npos, raised.find("Index " + std::to_string(c.index) + " ")) << raised;
        // An unchanged version and a count of 0 with capacity 1 show that the output list was
        // neither filled nor grown.
        EXPECT_EQ(version, Version(out)) << c.index;
        EXPECT_EQ("0/1:", Describe(out, 0)) << c.index;
    }
}

TEST_F(UICallTest, RectTransformUtilityFromScript)
{
    UI::Canvas& canvas = NewOverlayCanvas();
    // The numbers below rest on this rectangle: centred on the origin, with half of 1920 and 1080
    // on each side.
    ASSERT_EQ(Rectf(-960, -540, 1920, 1080), RectOf(canvas.GetGameObject()).GetRect());
    Orvel::GameObject& element = NewElement("Element", canvas.GetGameObject());
    MonoObject* transform = Wrap(&element.GetComponentTransform());
    MonoObject* canvasWrapper = Wrap(&canvas);
    float x = 10.3f, y = 20.6f;
    // Each coordinate goes to the nearest whole pixel at scale 1: 10.3 to 10 and 20.6 to 21.
    EXPECT_EQ("10 21", Call("PixelAdjust", {transform, canvasWrapper, &x, &y}));
    // Null objects pass on: the point comes back unchanged, the rectangle is zero.
    EXPECT_EQ("10.3 20.6", Call("PixelAdjust", {nullptr, canvasWrapper, &x, &y}));
    EXPECT_EQ("10.3 20.6", Call("PixelAdjust", {transform, nullptr, &x, &y}));
    EXPECT_EQ("0 0 0 0", Call("PixelAdjustRect", {nullptr, canvasWrapper}));
    // The edges already lie on whole pixels, so snapping leaves the rectangle as it was.
    EXPECT_EQ("-50 -50 100 100", Call("PixelAdjustRect", {transform, canvasWrapper}));
    // The element's left edge is at 960 - 50 = 910, so x = 905 is 5 pixels outside while y stays
    // at the centre.
    float centreX = 960, centreY = 540, outsideX = 960 - 55;
    EXPECT_EQ("True", Call("Contains", {transform, &centreX, &centreY, nullptr}));
    EXPECT_EQ("False", Call("Contains", {transform, &outsideX, &centreY, nullptr}));
    EXPECT_EQ("False", Call("Contains", {nullptr, &centreX, &centreY, nullptr}));
    // Non-finite points and scales: the projected w is NaN, which the
    // degenerate-matrix rule answers with 0 coordinates.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()})
    {
        EXPECT_EQ("0 0", Call("PixelAdjust", {transform, canvasWrapper, &bad, &y})) << bad;
        EXPECT_EQ("0 0", Call("PixelAdjust", {transform, canvasWrapper, &x, &bad})) << bad;
        // The scale is set in the field alone, without updating the canvas rectangle, so the
        // snapping calls meet the bad value directly.
        canvas.m_ScaleFactor = bad;
        EXPECT_EQ("0 0", Call("PixelAdjust", {transform, canvasWrapper, &x, &y})) << bad;
        EXPECT_EQ("0 0 0 0", Call("PixelAdjustRect", {transform, canvasWrapper})) << bad;
        // The containment call is not given a canvas, so the bad scale does not change its answer;
        // a bad point, tested next, lies in no rectangle.
        EXPECT_EQ("True", Call("Contains", {transform, &centreX, &centreY, nullptr})) << bad;
        EXPECT_EQ("False", Call("Contains", {transform, &bad, &centreY, nullptr})) << bad;
        // Restored in each round, so that the point checks of the next one run at a valid scale.
        canvas.m_ScaleFactor = 1.0f;
    }
    // A destroyed element passes on as null too.
    DestroyObjectHighLevel(&element);
    // The canvas is still alive here, so the unchanged point is due to the destroyed element
    // alone.
    EXPECT_EQ("10.3 20.6", Call("PixelAdjust", {transform, canvasWrapper, &x, &y}));
    EXPECT_EQ("False", Call("Contains", {transform, &centreX, &centreY, nullptr}));
}
