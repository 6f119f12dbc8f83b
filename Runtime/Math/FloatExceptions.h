#pragma once

/// Sets up the floating-point exception mask at start-up; nothing to do on this platform.
void InitFloatExceptions();
