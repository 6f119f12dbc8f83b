/*
 * Holds the one definition of the fog mode, initially off.
 */
#include "Runtime/Shaders/GlobalFogMode.h"

namespace Lumora
{
int g_GlobalFogMode = 0;
}
