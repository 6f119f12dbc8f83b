// Fuzz entry of the canvas and canvas group readers. The first input byte
// picks the class and the reader (the streamed form or the type-tree reader
// with the current layout); the rest is the stored data. After reading, the
// object is made consistent and used as the frame uses it: the canvas sorted
// into a manager's list with its effective settings read and its batches
// updated, the group's alpha taken into the alpha walk.
// Properties: no crash or hang; a group's alpha lies in [0, 1]; a canvas's
// render mode is 0, 1 or 2, its scale factor is at least 0.001 and it is
// listed once sorted.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"

namespace
{
enum Layout
{
    kCanvasStreamed,
    kCanvasTree,
    kGroupStreamed,
    kGroupTree,
    kLayoutCount
};

struct Fixture
{
    UI::Canvas* canvas;
    UI::Canvas* other;
    UI::CanvasGroup* group;
    TypeTree trees[kLayoutCount];
};

Fixture& GetFixture()
{
    static Fixture fixture;
    static bool initialized = false;
    if (initialized)
        return fixture;
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    new PersistentManagerDouble();
    fixture.canvas = static_cast<UI::Canvas*>(
        Object::Produce(ClassTraits_Canvas::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    fixture.other = static_cast<UI::Canvas*>(
        Object::Produce(ClassTraits_Canvas::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    fixture.group = static_cast<UI::CanvasGroup*>(
        Object::Produce(ClassTraits_CanvasGroup::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    GenerateTypeTree(*fixture.canvas, &fixture.trees[kCanvasTree]);
    GenerateTypeTree(*fixture.group, &fixture.trees[kGroupTree]);
    initialized = true;
    return fixture;
}

void Check(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "Canvas read property broken: %s\n", what);
    abort();
}

void UseCanvas(Fixture& fixture)
{
    UI::Canvas& canvas = *fixture.canvas;
    Check(canvas.m_RenderMode >= UI::Canvas::kScreenSpaceOverlay && canvas.m_RenderMode <= UI::Canvas::kWorldSpace,
          "the render mode is one of the three");
    canvas.CheckConsistency();
    Check(canvas.m_ScaleFactor >= 0.001f, "scale factor at least 0.001");
    (void)canvas.GetRenderMode();
    UI::CanvasManager manager;
    manager.AddCanvas(fixture.other);
    manager.AddCanvas(&canvas);
    manager.SortList();
    Check(manager.GetRenderOrder(&canvas) < 2, "the canvas is listed");
    (void)canvas.GetSortingLayerName();
    (void)canvas.GetPixelPerfect();
    (void)canvas.GetTargetDisplay();
    canvas.UpdateBatches(true);
    (void)canvas.EncapsulateChildrenMeshBounds();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fixture& fixture = GetFixture();
    if (size < 1)
        return 0;
    const Layout layout = (Layout)(data[0] % kLayoutCount);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    const bool streamed = layout == kCanvasStreamed || layout == kGroupStreamed;
    if (layout <= kCanvasTree)
    {
        FuzzEntrySupport::ReadObject(*fixture.canvas, streamed, fixture.trees[layout], bytes);
        UseCanvas(fixture);
        return 0;
    }
    UI::CanvasGroup& group = *fixture.group;
    FuzzEntrySupport::ReadObject(group, streamed, fixture.trees[layout], bytes);
    group.CheckConsistency();
    Check(group.m_Alpha >= 0.0f && group.m_Alpha <= 1.0f, "alpha within [0, 1]");
    (void)UI::CalculateNestedAlpha(nullptr, nullptr, group.m_Alpha);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    Fixture& fixture = GetFixture();
    auto write = [folder](const std::string& name, Layout layout, const dynamic_array<uint8_t>& stored) {
        dynamic_array<uint8_t> seed(kMemTempAlloc);
        seed.push_back((uint8_t)layout);
        seed.insert(seed.end(), stored.begin(), stored.end());
        FuzzEntrySupport::WriteSeed(folder, name, seed);
    };
    UI::Canvas& canvas = *fixture.canvas;
    canvas.m_RenderMode = UI::Canvas::kScreenSpaceOverlay;
    canvas.m_SortingOrder = -3;
    canvas.m_TargetDisplay = 2;
    canvas.m_PixelPerfect = true;
    const dynamic_array<uint8_t> canvasBytes = FuzzEntrySupport::WriteStreamed(canvas);
    write("canvas-streamed", kCanvasStreamed, canvasBytes);
    write("canvas-tree", kCanvasTree, canvasBytes);
    canvas.m_RenderMode = UI::Canvas::kScreenSpaceCamera;
    canvas.m_PlaneDistance = -1.0f;
    write("canvas-camera-tree", kCanvasTree, FuzzEntrySupport::WriteStreamed(canvas));
    canvas.m_RenderMode = 7;
    write("canvas-unknown-mode", kCanvasStreamed, FuzzEntrySupport::WriteStreamed(canvas));
    canvas.m_RenderMode = UI::Canvas::kScreenSpaceCamera;

    UI::CanvasGroup& group = *fixture.group;
    group.m_Alpha = 2.0f;
    group.m_IgnoreParentGroups = true;
    const dynamic_array<uint8_t> groupBytes = FuzzEntrySupport::WriteStreamed(group);
    write("group-streamed", kGroupStreamed, groupBytes);
    write("group-tree", kGroupTree, groupBytes);
}
