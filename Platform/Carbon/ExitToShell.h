#pragma once

/// Ends the process with status 0 once the standard streams (and so the
/// console log) are flushed; runs no static destructors.
[[noreturn]] void ExitToShell();
