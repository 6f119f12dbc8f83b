// Fuzz entry of the Projector reader. The first input byte picks the form:
// the streamed form, the type-tree reader with the current layout, or an older
// layout with "m_IsOrthoGraphic" and "m_OrthoGraphicSize" and a version-1
// layer mask. The rest is the stored data. Properties: no crash or hang; after
// CheckConsistency the frustum's sizes and angle are never within 1e-8 of zero
// (NaN aside) and the near and far planes are apart; the projection and the
// render settings can be computed.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Used as selector byte and as index into the trees, so a new layout belongs before
// kProjectorLayoutCount and changes which layout larger bytes select.
enum ProjectorLayout
{
    kProjectorStreamed,
    kProjectorTree,
    kProjectorOldTree,
    kProjectorLayoutCount
};

struct ProjectorFuzzFixture
{
    Projector* projector = nullptr;
    TypeTree trees[kProjectorLayoutCount];
};

// Searches only the root's direct children and returns a default iterator if none has the name.
TypeTreeIterator ProjectorField(const TypeTree& tree, const char* name)
{
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        if (std::string(child.Name()) == name)
            return child;
    }
    return TypeTreeIterator();
}

ProjectorFuzzFixture& GetProjectorFuzzFixture()
{
    // The pointer doubles as the initialized flag. The fixture is never deleted, so it stays valid
    // until the process ends.
    static ProjectorFuzzFixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    Projector::InitializeClass();
    new PersistentManagerDouble();
    fixture = new ProjectorFuzzFixture();
    fixture->projector = static_cast<Projector*>(
        Object::Produce(ClassTraits_Projector::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    fixture->projector->Reset();
    GenerateTypeTree(*fixture->projector, &fixture->trees[kProjectorTree]);
    TypeTree& old = fixture->trees[kProjectorOldTree];
    // Must follow GenerateTypeTree, as it copies the finished current layout, and precede the
    // edits, as it would overwrite them.
    old = fixture->trees[kProjectorTree];
    // Looks the field up by its current name; once renamed, it is no longer found under that name.
    old.AssignNameString(ProjectorField(old, "m_Orthographic"), "m_IsOrthoGraphic");
    old.AssignNameString(ProjectorField(old, "m_OrthographicSize"), "m_OrthoGraphicSize");
    old.GetNode(ProjectorField(old, "m_IgnoreLayers").GetIndex()).m_Version = 1;
    return *fixture;
}

void CheckProjector(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "Projector read property broken: %s\n", what);
    abort();
}

bool AwayFromZeroOrNaN(float value)
{
    // NaN needs its own test because any ordered comparison with it is false. Infinity passes,
    // while -1e-9 fails because its magnitude is below the limit.
    return std::isnan(value) || std::fabs(value) >= 1e-8f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProjectorFuzzFixture& fixture = GetProjectorFuzzFixture();
    if (size == 0)
        return 0;
    // With three layouts, a byte of 5 selects 2, the old tree.
    const ProjectorLayout layout = (ProjectorLayout)(data[0] % kProjectorLayoutCount);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    Projector& projector = *fixture.projector;
    // The projector is shared between inputs, so it returns to its defaults before each read.
    projector.Reset();
    FuzzEntrySupport::ReadObject(projector, layout == kProjectorStreamed, fixture.trees[layout], bytes);
    projector.CheckConsistency();
    CheckProjector(AwayFromZeroOrNaN(projector.m_FieldOfView), "field of view away from zero");
    CheckProjector(AwayFromZeroOrNaN(projector.m_AspectRatio), "aspect away from zero");
    CheckProjector(AwayFromZeroOrNaN(projector.m_OrthographicSize), "orthographic size away from zero");
    const float near = projector.m_NearClipPlane, far = projector.m_FarClipPlane;
    // Orthographic projectors and planes that are not finite are left out. The slack relative to
    // far allows for rounding: near 1000000 neighbouring floats are 0.0625 apart, so adding 0.01
    // has no effect. For small planes it stays strict: 10 and 9.995 give 10.01 against about
    // 10.005 and would fail.
    if (!projector.m_Orthographic && std::isfinite(near) && std::isfinite(far))
        CheckProjector(near >= 0.01f && !(near + 0.01f > far + 1e-3f * std::fabs(far)), "perspective planes apart");
    ProjectorRenderSettings settings;
    projector.SetupProjectorSettings(nullptr, settings);
    // The settings are computed without a material, so no passes may be reported.
    CheckProjector(settings.passCount == 0 && settings.material == nullptr, "no material, no passes");
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    ProjectorFuzzFixture& fixture = GetProjectorFuzzFixture();
    auto write = [folder](const std::string& name, ProjectorLayout layout, const dynamic_array<uint8_t>& stored) {
        dynamic_array<uint8_t> seed(kMemTempAlloc);
        seed.push_back((uint8_t)layout);
        seed.insert(seed.end(), stored.begin(), stored.end());
        FuzzEntrySupport::WriteSeed(folder, name, seed);
    };
    Projector& projector = *fixture.projector;
    projector.Reset();
    projector.m_Orthographic = true;
    projector.m_OrthographicSize = 3.0f;
    projector.m_IgnoreLayers.m_Bits = 0x30u;
    const dynamic_array<uint8_t> stored = FuzzEntrySupport::WriteStreamed(projector);
    write("projector-streamed", kProjectorStreamed, stored);
    write("projector-tree", kProjectorTree, stored);
    dynamic_array<uint8_t> cut(stored);
    // Shrinking keeps the leading bytes, so the type-tree reader runs out of data partway.
    cut.resize_uninitialized(cut.size() / 2);
    write("projector-truncated", kProjectorTree, cut);

    TypeTreeValueWriter old(fixture.trees[kProjectorOldTree]);
    // The old field names exist only in the old tree. The size -0.0 is within the forbidden
    // distance of zero, and the near plane lies beyond the far plane, so CheckConsistency has to
    // correct both.
    old.Set("m_IsOrthoGraphic", 1).Set("m_OrthoGraphicSize", -0.0f).Set("m_IgnoreLayers.m_Bits", (int64_t)0x21)
        .Set("m_NearClipPlane", 10.0f).Set("m_FarClipPlane", 9.995f);
    write("projector-old-names", kProjectorOldTree, old.Write());

    projector.Reset();
    // A NaN near plane makes the fuzz entry skip the plane check, the infinite aspect ratio passes
    // as it is, and the field of view of -1e-9 has to be moved away from zero.
    projector.m_NearClipPlane = std::numeric_limits<float>::quiet_NaN();
    projector.m_FarClipPlane = -5.0f;
    projector.m_FieldOfView = -1e-9f;
    projector.m_AspectRatio = std::numeric_limits<float>::infinity();
    write("projector-odd-values", kProjectorStreamed, FuzzEntrySupport::WriteStreamed(projector));
    // Leaves the shared projector at its defaults instead of with NaN and infinity.
    projector.Reset();
}
