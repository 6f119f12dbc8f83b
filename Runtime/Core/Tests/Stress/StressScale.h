#pragma once

#include "Runtime/Core/Misc/Sanitizers.h"

// Under ThreadSanitizer every memory access is checked: the longest runs are
// scaled down there, keeping their shape.
#if ORVEL_THREAD_SANITIZER
#define ORVEL_STRESS_SCALE(normal, sanitized) (sanitized)
#else
#define ORVEL_STRESS_SCALE(normal, sanitized) (normal)
#endif
