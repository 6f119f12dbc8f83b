#include "Runtime/GfxDevice/ServiceStandIns.h"
