// The classes the file area's tests and stress tests create: the object model's
// own, the text asset, the script asset, the asset bundle and its manifest.
// Installed before main, so that the tests' object-model start-up registers
// them and the programs need no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// TextAsset (49), MonoScript (115), AssetBundle (142) and AssetBundleManifest
// (290).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterFilesCoreClasses, 49, 115, 142, 290)

void RegisterFilesClasses()
{
    RegisterObjectModelClasses();
    RegisterFilesCoreClasses();
}

const bool gInstalled = (TestClassRegistration() = &RegisterFilesClasses, true);
}
