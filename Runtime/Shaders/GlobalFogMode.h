#pragma once

namespace Lumora
{
/// The fog mode every pass is set up for: 0 off, 1 linear, 2 exponential, 3 squared
/// exponential (other values select no fog keyword). Written by the render settings.
extern int g_GlobalFogMode;
}
