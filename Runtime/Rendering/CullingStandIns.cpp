#include "Runtime/Rendering/CullingStandIns.h"
