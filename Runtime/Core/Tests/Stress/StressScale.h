#pragma once

// Under ThreadSanitizer every memory access is checked: the longest runs are
// scaled down there, keeping their shape.
#if defined(__SANITIZE_THREAD__)
#define ORVEL_STRESS_SCALE(normal, sanitized) (sanitized)
#else
#define ORVEL_STRESS_SCALE(normal, sanitized) (normal)
#endif
