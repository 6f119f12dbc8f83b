// A script with OnRenderImage on a camera's game object: its filter reaches
// the camera through the hooks the bindings install, and leaves it when the
// script is disabled.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/CameraImageFilters.h"

TEST_F(ScriptComponentTest, ImageFiltersOfScriptsReachTheirCamera)
{
    Orvel::GameObject& cameraObject = NewGameObjectWith({20});
    Orvel::Component* camera = cameraObject.QueryComponentExactTypeImplementation(20);
    ASSERT_NE(nullptr, camera);
    DizoDadurized& filter = Loaded(cameraObject, "Filter", true);
    std::vector<ImageFilter> filters = GetImageFilters(*camera);
    ASSERT_EQ(1u, filters.size());
    EXPECT_EQ(&filter, filters[0].behaviour);
    EXPECT_TRUE(filters[0].afterOpaque);
    EXPECT_FALSE(filters[0].transformsToLDR);
    filter.SetEnabled(false);
    EXPECT_TRUE(GetImageFilters(*camera).empty());
}
