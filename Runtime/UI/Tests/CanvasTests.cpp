/*
 * Exercises the canvas component on its own and in hierarchies: its defaults and stored form,
 * clamping setters, parent lookup, alpha, instruction gathering, batch scheduling and cached mesh
 * bounds. Most tests build a small tree of GameObjects, change one property and look at the lists
 * that connect canvases: a root sits in the manager's list, a nested canvas in its parent's
 * m_NestedCanvases. Rebuilding goes in two steps, tracked by dirty flags: UpdateBatchOrder gathers
 * handles and instructions in drawing order, and UpdateBatches schedules jobs that turn them into
 * batches. Those jobs read data the canvas owns, so code that changes it must first complete the
 * batches' fence.
 */
#include "Runtime/UI/Tests/UITestSupport.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Rendering/Camera.h"

using UI::Canvas;

namespace
{
// Job body that counts its own runs. The data must point to a std::atomic<int> that outlives the
// job; the increment is atomic because jobs can run on other threads.
void CountJob(void* data)
{
    ++*static_cast<std::atomic<int>*>(data);
}

// NaN fails every ordered comparison, so it shows whether a setter's clamp catches it or lets it
// through.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

class CanvasTest : public UITest
{
protected:
    /// The field names of a type-tree description, in order.
    static std::vector<std::string> FieldNames(const std::string& description)
    {
        // Takes the first word of a line as the field name and drops the rest, such as type and
        // flags. Reading with >> skips the indentation, so fields of nested types appear in the
        // same flat list as their owner.
        std::vector<std::string> names;
        std::istringstream lines(description);
        std::string line;
        while (std::getline(lines, line))
        {
            std::istringstream words(line);
            std::string name;
            words >> name;
            names.push_back(name);
        }
        return names;
    }

    // Dereferences the manager unchecked, so it may be called only while the canvas manager
    // exists.
    UI::CanvasManager& Manager() { return *UI::GetCanvasManager(); }
};
}

TEST_F(CanvasTest, ACanvasMadeByCodeIsAnEnabledWorldSpaceCanvas)
{
    Canvas* canvas = NewObject<Canvas>(ClassTraits_Canvas::kClassID);
    EXPECT_EQ(Canvas::kWorldSpace, canvas->m_RenderMode);
    EXPECT_EQ(100.0f, canvas->m_PlaneDistance);
    EXPECT_EQ(1.0f, canvas->m_ScaleFactor);
    EXPECT_EQ(100.0f, canvas->m_ReferencePixelsPerUnit);
    EXPECT_TRUE(canvas->m_ReceivesEvents);
    EXPECT_TRUE(canvas->GetEnabled());
    EXPECT_TRUE(canvas->m_CachedMeshBoundsDirty);
    // The bounds start out invalid and marked dirty together, so the first request has to compute
    // them instead of returning an empty box.
    EXPECT_FALSE(canvas->m_CachedMeshBounds.IsValid());
    EXPECT_EQ(nullptr, canvas->GetParentCanvas());

    int version = 0;
    const std::string description = DescribeObject(*canvas, &version);
    EXPECT_EQ(2, version);
    const std::vector<std::string> names = FieldNames(description);
    // The order matters, since it is the order in which the fields are stored. m_FileID and
    // m_PathID are no fields of the canvas itself: they are the two parts of the m_Camera
    // reference, listed right after it.
    const std::vector<std::string> expected = {"m_RenderMode",   "m_Camera",          "m_FileID",
                                               "m_PathID",       "m_PlaneDistance",   "m_PixelPerfect",
                                               "m_ReceivesEvents", "m_OverrideSorting", "m_OverridePixelPerfect",
                                               "m_SortingLayerID", "m_SortingOrder",  "m_TargetDisplay"};
    // Skips the fields that come before the canvas's own. If m_RenderMode were missing, the range
    // would be empty and the comparison would fail.
    std::vector<std::string> own(std::find(names.begin(), names.end(), "m_RenderMode"), names.end());
    EXPECT_EQ(expected, own) << description;
    EXPECT_NE(std::string::npos, description.find("m_Camera Type:PPtr<Camera>")) << description;
    EXPECT_NE(std::string::npos, description.find("MetaFlag:2048")) << description;
    // The two narrow types are part of the stored layout: widening either one would change the
    // size of the written data.
    EXPECT_NE(std::string::npos, description.find("m_SortingOrder Type:SInt16")) << description;
    EXPECT_NE(std::string::npos, description.find("m_TargetDisplay Type:SInt8")) << description;
}

TEST_F(CanvasTest, AStoredRenderModeOutsideTheThreeIsClampedWithAWarning)
{
    Canvas* source = NewObject<Canvas>(ClassTraits_Canvas::kClassID);
    // One tree serves every case, because the layout depends on the fields and not on the values
    // in them.
    const TypeTree tree = GenerateTypeTree(*source);
    const struct
    {
        // Values below the range read as the lowest mode and values above it as the highest: -7
        // becomes kScreenSpaceOverlay, 3 and INT32_MAX become kWorldSpace. The in-range 1 is the
        // control case, which must pass unchanged and without a warning.
        int stored, read;
        bool warned;
    } cases[] = {{-7, Canvas::kScreenSpaceOverlay, true}, {3, Canvas::kWorldSpace, true},
                 {INT32_MAX, Canvas::kWorldSpace, true}, {1, Canvas::kScreenSpaceCamera, false}};
    for (const auto& c : cases)
    {
        // Written straight to the field, so the out-of-range number reaches the bytes as it is.
        source->m_RenderMode = c.stored;
        const std::vector<uint8_t> bytes = WriteObject(*source);
        // Both ways of reading are covered: the direct one, which must also consume exactly the
        // bytes written, and the one guided by a type tree. The clamp has to work in either.
        for (const bool typeTree : {false, true})
        {
            // A new capture for each read, so the count of warnings belongs to that read alone.
            LogCapture log;
            Canvas* read = NewObject<Canvas>(ClassTraits_Canvas::kClassID);
            if (typeTree)
                ReadObjectSafe(tree, bytes, *read);
            else
                EXPECT_EQ(bytes.size(), ReadObject(bytes, *read));
            EXPECT_EQ(c.read, read->m_RenderMode) << c.stored << " " << typeTree;
            EXPECT_EQ(c.warned ? 1 : 0, log.Count("render mode")) << c.stored << " " << typeTree;
        }
    }
}

TEST_F(CanvasTest, ACameraRootWithoutItsCameraCountsAsOverlay)
{
    Orvel::GameObject& go = NewCanvasObject("Root");
    Canvas& canvas = CanvasOf(go);
    Camera* camera = NewObject<Camera>(ClassTraits_Camera::kClassID);
    canvas.m_RenderMode = Canvas::kScreenSpaceCamera;
    canvas.SetCamera(PPtr<Camera>(camera));
    EXPECT_EQ(Canvas::kScreenSpaceCamera, canvas.GetRenderMode());
    // Destroying the camera leaves the reference in place but with nothing behind it.
    // GetRenderMode then answers overlay, while the stored m_RenderMode keeps the camera mode; the
    // fallback is worked out on request and not written back.
    DestroySingleObject(camera);
    EXPECT_EQ(Canvas::kScreenSpaceOverlay, canvas.GetRenderMode());
    EXPECT_EQ(Canvas::kScreenSpaceCamera, canvas.m_RenderMode);
    // A reference that was never set gives the same answer as one whose camera is gone.
    canvas.m_Camera = PPtr<Camera>();
    EXPECT_EQ(Canvas::kScreenSpaceOverlay, canvas.GetRenderMode());
}

TEST_F(CanvasTest, ScaleFactorAndPixelsPerUnitAreClampedOnTheRoot)
{
    Orvel::GameObject& root = NewCanvasObject("Root");
    Orvel::GameObject& child = NewCanvasObject("Child", &root);
    Canvas& canvas = CanvasOf(root);
    ASSERT_EQ(&canvas, CanvasOf(child).GetParentCanvas());

    Heard().clear();
    // The call on the child reaches the root, whose factor becomes the lower limit, 0.0001. Root
    // and child each hear of the changed dimensions exactly once.
    CanvasOf(child).SetScaleFactor(-3.0f);
    EXPECT_EQ(0.0001f, canvas.m_ScaleFactor);
    EXPECT_EQ(1, CountHeard("Root", "OnRectTransformDimensionsChange"));
    EXPECT_EQ(1, CountHeard("Child", "OnRectTransformDimensionsChange"));
    Heard().clear();
    // 0 clamps to 0.0001, which is already the value, and NaN leaves the factor untouched. Neither
    // changes anything, so no message may be sent.
    canvas.SetScaleFactor(0.0f);
    canvas.SetScaleFactor(kNaN);
    EXPECT_EQ(0.0001f, canvas.m_ScaleFactor);
    EXPECT_TRUE(Heard().empty());

    canvas.SetReferencePixelsPerUnit(-1.0f);
    EXPECT_EQ(0.0001f, canvas.m_ReferencePixelsPerUnit);
    // The pixels per unit share the lower limit of 0.0001, but unlike the scale factor they take
    // over a NaN.
    canvas.SetReferencePixelsPerUnit(kNaN);
    EXPECT_TRUE(std::isnan(canvas.m_ReferencePixelsPerUnit));

    // The setter and CheckConsistency have different lower limits. 0.0005 is above the setter's
    // 0.0001 and stays, then the consistency pass raises it to its own minimum of 0.001.
    canvas.SetScaleFactor(0.0005f);
    EXPECT_EQ(0.0005f, canvas.m_ScaleFactor);
    canvas.CheckConsistency();
    EXPECT_EQ(0.001f, canvas.m_ScaleFactor);
}

TEST_F(CanvasTest, SortingLayersOfOverlayCanvasesStayDefault)
{
    Orvel::GameObject& go = NewCanvasObject("Root");
    Canvas& canvas = CanvasOf(go);
    canvas.m_RenderMode = Canvas::kScreenSpaceCamera;
    // Set directly, because the setter replaces an unknown layer ID with 0. Switching to overlay
    // has to clear it, as overlay canvases stay on the default layer.
    canvas.m_SortingLayerID = 5;
    canvas.SetRenderMode(Canvas::kScreenSpaceOverlay);
    EXPECT_EQ(Canvas::kScreenSpaceOverlay, canvas.m_RenderMode);
    EXPECT_EQ(0, canvas.m_SortingLayerID);
    EXPECT_EQ("Default", canvas.GetSortingLayerName());

    // In overlay mode the setter does nothing at all. Asking for 0 while the field holds 5 tells
    // an ignored call from one that stored the default.
    canvas.m_SortingLayerID = 5;
    canvas.SetSortingLayerID(0);
    EXPECT_EQ(5, canvas.m_SortingLayerID);

    canvas.SetRenderMode(Canvas::kWorldSpace);
    canvas.SetSortingLayerName("No such layer");
    EXPECT_EQ(0, canvas.m_SortingLayerID);
    // A non-zero value first, so the 0 afterwards must come from the setter's fallback for the
    // unknown ID 12345.
    canvas.m_SortingLayerID = 5;
    canvas.SetSortingLayerID(12345);
    EXPECT_EQ(0, canvas.m_SortingLayerID);
}

TEST_F(CanvasTest, NestedCanvasesTakeSortingOnlyWhenTheyOverrideIt)
{
    Orvel::GameObject& root = NewCanvasObject("Root");
    Orvel::GameObject& child = NewCanvasObject("Child", &root);
    Canvas& parent = CanvasOf(root);
    Canvas& nested = CanvasOf(child);
    // Without an override the child is listed only with its parent, and the manager knows only the
    // root. Its render order is 1, directly after the root's 0.
    EXPECT_EQ(std::vector<Canvas*>{&parent}, Manager().m_Canvases);
    EXPECT_EQ(std::vector<Canvas*>{&nested}, parent.m_NestedCanvases);
    EXPECT_EQ(1, Manager().GetRenderOrder(&nested));

    // Order and display are ignored on a nested canvas that does not override sorting; both fields
    // stay 0.
    nested.SetSortingOrder(7);
    EXPECT_EQ(0, nested.m_SortingOrder);
    nested.SetTargetDisplay(3);
    EXPECT_EQ(0, nested.m_TargetDisplay);

    // Overriding moves the canvas from its parent's list to the manager's, where it is sorted like
    // a root. Only from then on is the order of 7 accepted.
    nested.SetOverrideSorting(true);
    nested.SetSortingOrder(7);
    EXPECT_EQ(7, nested.m_SortingOrder);
    EXPECT_EQ(7, nested.GetSortingOrder());
    EXPECT_TRUE(parent.m_NestedCanvases.empty());
    EXPECT_EQ((std::vector<Canvas*>{&parent, &nested}), Manager().m_Canvases);
    EXPECT_EQ(&nested, nested.GetOrderOverrideCanvas());

    // Dropping the override undoes the move between the lists, and the order read back returns
    // from 7 to 0 without another call to the setter.
    nested.SetOverrideSorting(false);
    EXPECT_EQ(std::vector<Canvas*>{&parent}, Manager().m_Canvases);
    EXPECT_EQ(std::vector<Canvas*>{&nested}, parent.m_NestedCanvases);
    EXPECT_EQ(0, nested.GetSortingOrder());
}

TEST_F(CanvasTest, ADisabledCanvasInBetweenIsSkipped)
{
    Orvel::GameObject& top = NewCanvasObject("Top");
    Orvel::GameObject& middle = NewCanvasObject("Middle", &top);
    // Disabled before the bottom canvas exists, so the bottom one must look past it when it first
    // searches for a parent. The disabled canvas itself reports no parent and stands in no nested
    // list.
    CanvasOf(middle).SetEnabled(false);
    Orvel::GameObject& bottom = NewCanvasObject("Bottom", &middle);
    EXPECT_EQ(&CanvasOf(top), CanvasOf(bottom).GetParentCanvas());
    EXPECT_EQ(nullptr, CanvasOf(middle).GetParentCanvas());
    EXPECT_EQ(std::vector<Canvas*>{&CanvasOf(bottom)}, CanvasOf(top).m_NestedCanvases);

    // Enabling the middle one moves the bottom canvas below it.
    CanvasOf(middle).SetEnabled(true);
    EXPECT_EQ(&CanvasOf(middle), CanvasOf(bottom).GetParentCanvas());
    EXPECT_EQ(std::vector<Canvas*>{&CanvasOf(middle)}, CanvasOf(top).m_NestedCanvases);
    EXPECT_EQ(std::vector<Canvas*>{&CanvasOf(bottom)}, CanvasOf(middle).m_NestedCanvases);
    EXPECT_EQ(std::vector<Canvas*>{&CanvasOf(top)}, Manager().m_Canvases);
}

// Damaged scene data can list a canvas on a GameObject while the canvas's own
// GameObject link is empty (and so the canvas inactive): the search for a parent
// goes on above the GameObject it was listed on.
TEST_F(CanvasTest, AnInactiveCanvasWithoutItsGameObjectLinkInBetweenIsSkipped)
{
    Orvel::GameObject& top = NewCanvasObject("Top");
    Orvel::GameObject& middle = NewCanvasObject("Middle", &top);
    Canvas& unlinked = CanvasOf(middle);
    unlinked.SetEnabled(false);
    // Clears only the canvas's own link; the GameObject still lists the component. A search that
    // continued from the canvas's link would find nothing above it and would miss Top.
    unlinked.SetGameObjectInternal(nullptr);
    Orvel::GameObject& bottom = NewCanvasObject("Bottom", &middle);
    EXPECT_EQ(&CanvasOf(top), CanvasOf(bottom).GetParentCanvas());
    EXPECT_EQ(std::vector<Canvas*>{&CanvasOf(bottom)}, CanvasOf(top).m_NestedCanvases);
    // Restored so that the later clean-up meets a properly linked component again.
    unlinked.SetGameObjectInternal(&middle);
}

// A child that could not be loaded stays an empty entry of its father's list
// (the player's loads run no consistency pass to drop it): the canvas's
// transform handler and its gathering walk the list past it.
TEST_F(CanvasTest, TheTransformHandlerAndTheGatheringSkipAnEmptyChildEntry)
{
    Orvel::GameObject& root = NewCanvasObject("Root");
    Orvel::GameObject& plain = NewUIObject("Plain", &root, {});
    Orvel::GameObject& child = NewUIObject("Child", &root, {ClassTraits_CanvasRenderer::kClassID});
    Transform& transform = root.GetComponentTransform();
    // Empty entries go into three kinds of list: the canvas's own, that of an object without a
    // renderer, and that of an object with one. The walks must pass all three without following
    // the null.
    transform.m_Children.push_back(nullptr);
    plain.GetComponentTransform().m_Children.push_back(nullptr);
    child.GetComponentTransform().m_Children.push_back(nullptr);
    Canvas& canvas = CanvasOf(root);
    canvas.OnTransformChanged(Transform::kChangedParent | Transform::kChangedSiblingOrder);
    canvas.UpdateBatchOrder();
    // Only Child has a renderer, so exactly one handle is gathered: Plain and the empty entries
    // add nothing.
    ASSERT_EQ(1u, canvas.GetCanvasData().handles.size());
    EXPECT_EQ(&RendererOf(child).m_MainHandle, canvas.GetCanvasData().handles[0]);
    // Each null was pushed last, so pop_back removes exactly that entry and leaves the real
    // children in place.
    child.GetComponentTransform().m_Children.pop_back();
    plain.GetComponentTransform().m_Children.pop_back();
    transform.m_Children.pop_back();
}

TEST_F(CanvasTest, CheckConsistencyAddsARectTransform)
{
    Orvel::GameObject& go = NewGameObject("Plain");
    // Adding the component unchecked skips the step that would bring a RectTransform along, which
    // leaves the canvas on a plain Transform. The assertion below confirms this state before
    // CheckConsistency repairs it.
    ASSERT_NE(nullptr, AddComponentUnchecked(go, ClassTraits_Canvas::kClassID, nullptr, nullptr));
    ASSERT_EQ(nullptr, go.QueryComponentExactTypeImplementation(ClassTraits_RectTransform::kClassID));
    CanvasOf(go).CheckConsistency();
    EXPECT_NE(nullptr, go.QueryComponentExactTypeImplementation(ClassTraits_RectTransform::kClassID));
}

TEST_F(CanvasTest, MarkingParentsStopsAfterTheFirstWithInstructions)
{
    Orvel::GameObject& a = NewCanvasObject("A");
    Orvel::GameObject& b = NewCanvasObject("B", &a);
    Orvel::GameObject& c = NewCanvasObject("C", &b);
    // Building the hierarchy can leave flags behind, so they are cleared to make later marks
    // attributable to the calls under test.
    for (Orvel::GameObject* go : {&a, &b, &c})
        CanvasOf(*go).GetCanvasData().dirtyFlags = 0;
    // The walk starts at the parent, so a root marks nothing, not even itself.
    UI::MarkParentCanvasDirtyAsNeeded(&CanvasOf(a));
    EXPECT_EQ(0, CanvasOf(a).GetCanvasData().dirtyFlags);

    // B's list is empty, A's is not: both are marked, C itself is not.
    CanvasOf(a).GetCanvasData().instructions.push_back(UI::UIInstruction());
    UI::MarkParentCanvasDirtyAsNeeded(&CanvasOf(c));
    EXPECT_EQ(0, CanvasOf(c).GetCanvasData().dirtyFlags);
    EXPECT_EQ(UI::CanvasData::kOrderDirty, CanvasOf(b).GetCanvasData().dirtyFlags);
    EXPECT_EQ(UI::CanvasData::kOrderDirty, CanvasOf(a).GetCanvasData().dirtyFlags);

    // A non-empty B stops the walk there.
    CanvasOf(a).GetCanvasData().dirtyFlags = 0;
    // B still carries its mark from the previous walk, so only A's flag can show where this one
    // stopped.
    CanvasOf(b).GetCanvasData().instructions.push_back(UI::UIInstruction());
    UI::MarkParentCanvasDirtyAsNeeded(&CanvasOf(c));
    EXPECT_EQ(0, CanvasOf(a).GetCanvasData().dirtyFlags);
    // A null canvas is accepted and ends the walk at once.
    UI::MarkParentCanvasDirtyAsNeeded(nullptr);
}

TEST_F(CanvasTest, AlphaMultipliesTheGroupsUpToTheParentCanvas)
{
    Orvel::GameObject& root = NewUIObject("Root", nullptr, {ClassTraits_Canvas::kClassID, ClassTraits_CanvasGroup::kClassID});
    Orvel::GameObject& between = NewUIObject("Between", &root, {ClassTraits_CanvasGroup::kClassID});
    Orvel::GameObject& nested = NewUIObject("Nested", &between, {ClassTraits_Canvas::kClassID, ClassTraits_CanvasGroup::kClassID});
    GroupOf(root).SetAlpha(0.4f);
    GroupOf(between).SetAlpha(0.5f);
    ASSERT_EQ(&CanvasOf(root), CanvasOf(nested).GetParentCanvas());
    // The groups from the nested canvas up to and including the parent canvas's own are
    // multiplied: 1 * 0.5 * 0.4 = 0.2. The root has only its own group, which gives 0.4.
    EXPECT_FLOAT_EQ(0.2f, CanvasOf(nested).CalculateCanvasAlpha());
    EXPECT_FLOAT_EQ(0.4f, CanvasOf(root).CalculateCanvasAlpha());

    // A group that ignores its parents stops the walk with its own factor.
    GroupOf(nested).SetIgnoreParentGroups(true);
    // The nested group's own alpha is still 1, and the factors 0.5 and 0.4 above it no longer
    // count.
    EXPECT_FLOAT_EQ(1.0f, CanvasOf(nested).CalculateCanvasAlpha());
    GroupOf(nested).SetAlpha(0.5f);
    EXPECT_FLOAT_EQ(0.5f, CanvasOf(nested).CalculateCanvasAlpha());

    // A disabled group counts as absent.
    GroupOf(nested).SetEnabled(false);
    GroupOf(between).SetEnabled(false);
    // With both lower groups disabled only the root's 0.4 is left. The nested group's ignore
    // setting goes with it, otherwise the walk would have stopped at 1 or 0.5.
    EXPECT_FLOAT_EQ(0.4f, CanvasOf(nested).CalculateCanvasAlpha());
}

TEST_F(CanvasTest, AZeroAlphaSchedulesTheJobsWithoutInstructions)
{
    Orvel::GameObject& root = NewUIObject("Root", nullptr, {ClassTraits_Canvas::kClassID, ClassTraits_CanvasGroup::kClassID});
    NewUIObject("Element", &root, {ClassTraits_CanvasRenderer::kClassID});
    Canvas& canvas = CanvasOf(root);
    canvas.UpdateBatches(false);
    EXPECT_EQ(1, UI::GetLastScheduledUIJobs().instructionCount);
    EXPECT_FALSE(UI::GetLastScheduledUIJobs().isScreenSpace);
    EXPECT_EQ(&canvas.GetBatches(), UI::GetLastScheduledUIJobs().batches);

    GroupOf(root).SetAlpha(0.0f);
    // Nothing else requests a rebuild here as far as the test is concerned, so the flag is set by
    // hand to make sure UpdateBatches does its work.
    canvas.GetCanvasData().dirtyFlags |= UI::CanvasData::kBatchesDirty;
    // Cleared first, so that finding it set afterwards proves the rebuild invalidated the cached
    // bounds.
    canvas.m_CachedMeshBoundsDirty = false;
    const int calls = UI::GetLastScheduledUIJobs().callCount;
    canvas.UpdateBatches(false);
    // An invisible canvas still goes through scheduling once, but with 0 instructions in place of
    // the earlier 1.
    EXPECT_EQ(calls + 1, UI::GetLastScheduledUIJobs().callCount);
    EXPECT_EQ(0, UI::GetLastScheduledUIJobs().instructionCount);
    EXPECT_EQ(0.0f, UI::GetLastScheduledUIJobs().alpha);
    EXPECT_TRUE(canvas.m_CachedMeshBoundsDirty);
}

TEST_F(CanvasTest, GatheringPutsThePopInstructionAfterTheSubtree)
{
    Orvel::GameObject& root = NewCanvasObject("Root");
    Orvel::GameObject& main = NewUIObject("Main", &root, {ClassTraits_CanvasRenderer::kClassID});
    Orvel::GameObject& child = NewUIObject("Child", &main, {ClassTraits_CanvasRenderer::kClassID});
    // A renderer with a pop instruction takes two places in the order, one before its children and
    // one after them.
    RendererOf(main).SetHasPopInstruction(true);
    Canvas& canvas = CanvasOf(root);
    canvas.UpdateBatchOrder();
    UI::CanvasData& data = canvas.GetCanvasData();
    // The order is Main at 0, Child at 1 and Main's pop handle at 2. If the pop came before Child,
    // its effect would end before the subtree was drawn.
    ASSERT_EQ(3u, data.handles.size());
    EXPECT_EQ(&RendererOf(main).m_MainHandle, data.handles[0]);
    EXPECT_EQ(&RendererOf(child).m_MainHandle, data.handles[1]);
    EXPECT_EQ(&RendererOf(main).m_PopHandle, data.handles[2]);
    EXPECT_EQ(2, RendererOf(main).m_PopHandle.instructionIndex);
    // Gathering clears the order flag and leaves the batch flag set, since the batches still have
    // to be rebuilt from the new order.
    EXPECT_EQ(UI::CanvasData::kBatchesDirty, data.dirtyFlags);
}

TEST_F(CanvasTest, NestedCanvasesGetOnePlaceholderAndEventIndexesFollowDrawingOrder)
{
    Orvel::GameObject& root = NewCanvasObject("Root");
    Orvel::GameObject& r0 = NewUIObject("R0", &root, {ClassTraits_CanvasRenderer::kClassID});
    Orvel::GameObject& nestedGo = NewCanvasObject("Nested", &root);
    Orvel::GameObject& n0 = NewUIObject("N0", &nestedGo, {ClassTraits_CanvasRenderer::kClassID});
    Orvel::GameObject& n1 = NewUIObject("N1", &nestedGo, {ClassTraits_CanvasRenderer::kClassID});
    Orvel::GameObject& emptyGo = NewCanvasObject("Empty", &root);
    Orvel::GameObject& r1 = NewUIObject("R1", &root, {ClassTraits_CanvasRenderer::kClassID});
    Canvas& canvas = CanvasOf(root);
    Canvas& nested = CanvasOf(nestedGo);
    Canvas& empty = CanvasOf(emptyGo);
    // Before any gathering the nested canvases stand in the order in which they were created.
    ASSERT_EQ((std::vector<Canvas*>{&nested, &empty}), canvas.m_NestedCanvases);
    // The empty canvas was met first in the list: sorting puts it after the met one.
    canvas.m_NestedCanvases = {&empty, &nested};

    canvas.UpdateBatches(false);
    UI::CanvasData& data = canvas.GetCanvasData();
    // The three instructions are R0, the placeholder for Nested, and R1. Empty draws nothing and
    // gets none, and a placeholder has no renderer handle, so there are only two handles.
    ASSERT_EQ(3u, data.instructions.size());
    EXPECT_TRUE(data.instructions[1].isNestedCanvas);
    EXPECT_EQ(2u, data.handles.size());
    // The depth records where the canvas was met while gathering: 0 for the first one, and -1 for
    // a canvas that got no placeholder.
    EXPECT_EQ(0.0f, nested.m_CanvasDepth);
    EXPECT_EQ(-1.0f, empty.m_CanvasDepth);
    EXPECT_EQ((std::vector<Canvas*>{&nested, &empty}), canvas.m_NestedCanvases);
    // Event indexes run on through the nested canvas: R0 is 0, N0 and N1 are 1 and 2, and R1
    // continues at 3. Numbering each canvas from 0 would make indexes collide.
    EXPECT_EQ(0, RendererOf(r0).m_MainHandle.eventIndex);
    EXPECT_EQ(1, RendererOf(n0).m_MainHandle.eventIndex);
    EXPECT_EQ(2, RendererOf(n1).m_MainHandle.eventIndex);
    EXPECT_EQ(3, RendererOf(r1).m_MainHandle.eventIndex);
    // Although the root's update numbers it, the handle belongs to the nested canvas's data.
    EXPECT_EQ(&nested.GetCanvasData(), RendererOf(n0).m_MainHandle.canvasData);
}

TEST_F(CanvasTest, ANestedCanvasPlaceholderCoversItsRectangle)
{
    Orvel::GameObject& root = NewCanvasObject("Root");
    Orvel::GameObject& nestedGo = NewCanvasObject("Nested", &root);
    static_cast<UI::RectTransform&>(nestedGo.GetComponentTransform()).SetSizeDelta(Vector2f(40, 20));
    nestedGo.GetComponentTransform().SetLocalPosition(Vector3f(100, 50, 0));
    UI::UIInstruction instruction;
    UI::SetNestedCanvasInstruction(CanvasOf(nestedGo), instruction);
    EXPECT_TRUE(instruction.isNestedCanvas);
    EXPECT_FALSE(instruction.canvasBounds.IsValid());
    // The first two entries hold x and y, the last two the same values negated, which swaps
    // minimum and maximum. A 40 x 20 rect centred on (100, 50) spans x 80 to 120 and y 40 to 60,
    // so rectMin is (80, 40, -120, -60) and rectMax is (120, 60, -80, -40).
    const float expectedMin[4] = {80, 40, -120, -60};
    const float expectedMax[4] = {120, 60, -80, -40};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(expectedMin[i], instruction.rectMin[i]) << i;
        EXPECT_FLOAT_EQ(expectedMax[i], instruction.rectMax[i]) << i;
    }
}

TEST_F(CanvasTest, DisablingLeavesTheListsAndDetachesTheRenderers)
{
    Orvel::GameObject& root = NewCanvasObject("Root");
    Orvel::GameObject& element = NewUIObject("Element", &root, {ClassTraits_CanvasRenderer::kClassID});
    Canvas& canvas = CanvasOf(root);
    canvas.UpdateBatches(false);
    // Attachment is confirmed first; without it the detached state checked below could simply be
    // the initial one.
    ASSERT_TRUE(RendererOf(element).m_MainHandle.IsAttached());
    canvas.SetEnabled(false);
    EXPECT_TRUE(Manager().m_Canvases.empty());
    // Disabling must cut the renderer's handle loose, because it refers to canvas data that goes
    // away with the canvas's place in the manager.
    EXPECT_FALSE(RendererOf(element).m_MainHandle.IsAttached());
    EXPECT_EQ(nullptr, RendererOf(element).GetCanvas());
    canvas.SetEnabled(true);
    EXPECT_EQ(std::vector<Canvas*>{&canvas}, Manager().m_Canvases);
}

TEST_F(CanvasTest, WritesToTheInstructionsWaitForTheJobsThatReadThem)
{
    // Without workers a scheduled job runs only when its fence is completed.
    ScopedJobQueue queue(0);
    Orvel::GameObject& root = NewCanvasObject("Root");
    Orvel::GameObject& element = NewUIObject("Element", &root, {ClassTraits_CanvasRenderer::kClassID});
    Canvas& canvas = CanvasOf(root);
    canvas.UpdateBatches(false);
    // Counts the extra jobs. As they run only when their fence is completed, each increase shows
    // that the call in between waited for the fence.
    std::atomic<int> ran(0);

    // Gathering.
    ScheduleJobInternal(canvas.GetBatches().fence, &CountJob, &ran, kJobPriorityNormal);
    // Without this flag the order would count as up to date and there would be nothing to write,
    // hence no reason to wait.
    canvas.GetCanvasData().dirtyFlags |= UI::CanvasData::kOrderDirty;
    canvas.UpdateBatchOrder();
    EXPECT_EQ(1, ran.load());
    EXPECT_TRUE(canvas.GetBatches().fence.IsEmpty());

    // A renderer's sync.
    ScheduleJobInternal(canvas.GetBatches().fence, &CountJob, &ran, kJobPriorityNormal);
    // The changed colour gives SyncDirtyElements something to write into the instructions, which
    // is what has to wait for the job.
    RendererOf(element).SetColor(ColorRGBAf(0, 1, 0, 1));
    RendererOf(element).SyncDirtyElements();
    EXPECT_EQ(2, ran.load());

    // Leaving the manager destroys the data.
    ScheduleJobInternal(canvas.GetBatches().fence, &CountJob, &ran, kJobPriorityNormal);
    // The pending job must finish before the data it reads is destroyed, so the third count has to
    // be there as soon as SetEnabled returns.
    canvas.SetEnabled(false);
    EXPECT_EQ(3, ran.load());
    EXPECT_TRUE(canvas.GetBatches().fence.IsEmpty());
}

TEST_F(CanvasTest, MeshBoundsMergeTheNestedCanvasesAndAreCached)
{
    Orvel::GameObject& root = NewCanvasObject("Root");
    Orvel::GameObject& nestedGo = NewCanvasObject("Nested", &root);
    Canvas& canvas = CanvasOf(root);
    Canvas& nested = CanvasOf(nestedGo);
    // The bounds are put directly into the batches, so the merge can be checked without real
    // geometry.
    canvas.GetBatches().bounds = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(10, 10, 0));
    nested.GetBatches().bounds = MinMaxAABB(Vector3f(-5, 2, -1), Vector3f(3, 20, 1));
    // Each axis is merged on its own: the minimum x is min(0, -5) = -5, the minimum y min(0, 2) =
    // 0, and the maximum y max(10, 20) = 20.
    MinMaxAABB bounds = canvas.EncapsulateChildrenMeshBounds();
    EXPECT_EQ(Vector3f(-5, 0, -1), bounds.m_Min);
    EXPECT_EQ(Vector3f(10, 20, 1), bounds.m_Max);
    EXPECT_FALSE(canvas.m_CachedMeshBoundsDirty);

    // Cached until a batch rebuild marks the chain.
    nested.GetBatches().bounds = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(50, 1, 0));
    // The nested box now reaches x = 50, but the answer is still 10 because nothing marked the
    // cache dirty.
    EXPECT_EQ(Vector3f(10, 20, 1), canvas.EncapsulateChildrenMeshBounds().m_Max);
    // Rebuilding the nested canvas marks its parent's cache too. If the mark stayed on the nested
    // canvas, the root would keep returning the old box.
    nested.GetCanvasData().dirtyFlags |= UI::CanvasData::kBatchesDirty;
    nested.UpdateBatches(false);
    EXPECT_TRUE(canvas.m_CachedMeshBoundsDirty);
    // The rebuild of the empty nested canvas left its bounds empty.
    EXPECT_FALSE(nested.GetBatches().bounds.IsValid());
    // Written again because the rebuild has just emptied it; the next request recomputes the merge
    // and finally sees x = 50.
    nested.GetBatches().bounds = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(50, 1, 0));
    EXPECT_EQ(50.0f, canvas.EncapsulateChildrenMeshBounds().m_Max.x);
}
