// The classes the movie tests create: the object model's own, the time manager,
// the video textures and the audio clips the movies play into. Installed before
// main, so that the tests' object-model start-up registers them and this
// program needs no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// TimeManager (5), Texture (27), AudioClip (83), MovieTexture (152),
// WebCamTexture (158), BaseVideoTexture (237) and SampleClip (271).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterVideoCoreClasses, 5, 27, 83, 152, 158, 237, 271)

void RegisterVideoClasses()
{
    RegisterObjectModelClasses();
    RegisterVideoCoreClasses();
}

const bool gInstalled = (TestClassRegistration() = &RegisterVideoClasses, true);
}
