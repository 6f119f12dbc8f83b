#pragma once

// The registry of shader keyword names. Each name gets an index 0..127 for the
// life of the process: the built-in keywords fixed indices at start-up, any
// other name the next free index when it is first mentioned.

namespace keywords
{
enum { kMaxShaderKeywords = 128 };

/// Creates the registry and registers the built-in keywords; does nothing when it exists.
void Initialize();
/// Frees the registry; the next use creates it afresh.
void Cleanup();
/// The index of name, registering a new one. When all 128 indices are taken the
/// name is not registered, an error is logged once per text and 127 is returned.
int Create(const char* name);
}
