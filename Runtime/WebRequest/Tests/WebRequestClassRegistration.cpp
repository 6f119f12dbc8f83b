// The classes the web request tests create: the object model's own, the time
// manager whose frames the completion callbacks wait for, the textures a served
// image becomes, and the text asset, asset bundle and manifest that a bundle
// download loads. Installed before main, so that the tests' object-model start-
// up registers them and this program needs no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// TimeManager (5), Texture (27), Texture2D (28), TextAsset (49), AssetBundle
// (142) and AssetBundleManifest (290).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterWebRequestCoreClasses, 5, 27, 28, 49, 142, 290)

void RegisterWebRequestClasses()
{
    RegisterObjectModelClasses();
    RegisterWebRequestCoreClasses();
}

const bool gInstalled = (TestClassRegistration() = &RegisterWebRequestClasses, true);
}
