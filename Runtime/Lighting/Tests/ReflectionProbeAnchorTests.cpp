// The reflection probe manager is what finds a renderer's anchor probe: it
// installs the renderers' anchor lookup while it exists and takes it away
// when it is cleaned up.

#include <gtest/gtest.h>

#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Lighting/ReflectionSample.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Renderers/BaseRenderer.h"

namespace
{
class BaseRendererTest : public GameObjectTest
{
};
}

TEST_F(BaseRendererTest, TheReflectionProbeManagerInstallsTheAnchorLookupWhileItExists)
{
    FindProbeFromAnchorFunc* previous = GetFindProbeFromAnchorFunc();
    const bool hadManager = GetReflectionProbes() != nullptr;
    ReflectionProbes::InitializeClass();
    FindProbeFromAnchorFunc* expected = &FindProbeFromAnchor;
    EXPECT_EQ(expected, GetFindProbeFromAnchorFunc());
    ReflectionProbes::CleanupClass();
    EXPECT_EQ(nullptr, GetFindProbeFromAnchorFunc());
    if (hadManager)
        ReflectionProbes::InitializeClass();
    SetFindProbeFromAnchorFunc(previous);
}
