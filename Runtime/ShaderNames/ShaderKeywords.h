#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Strings/OrvelString.h"

class ShaderKeywordSet;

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
/// The name of an index, "" when none has it (the registry is made when missing).
const char* GetKeywordName(int index);
/// The set of the space-separated names of text (registering new names).
void StringToKeywordSet(const OrvelStr& text, ShaderKeywordSet& set);
/// The names of the set's keywords, sorted.
void KeywordSetToKeywordNames(const ShaderKeywordSet& set, std::vector<std::string>& names);
/// The sorted names joined with single spaces.
void KeywordSetToString(const ShaderKeywordSet& set, OrvelStr& text);
void KeywordNamesToString(const std::vector<OrvelStr>& names, OrvelStr& text);
void KeywordNamesToString(const std::vector<std::string>& names, OrvelStr& text);
/// The names joined with single spaces in the given order.
void KeywordSetToStringDontSort(const std::vector<std::string>& names, OrvelStr& text);
}
