#include "Runtime/GfxDevice/ServiceStandIns.h"

#include "Platform/CGL/ShellGL.h"


