#pragma once

// Finding Transforms by slash-separated paths of game object names, and
// building such paths.

#include <string>

#include "Runtime/Core/Strings/OrvelString.h"

class Transform;

/// The Transform at path below t: names separated by "/", ".." for the
/// father, "" for t itself, a leading "/" for a search from the active roots.
/// With activeOnly only active game objects are followed. Several children of
/// one name are each tried. Null when nothing matches, and for searches nested
/// deeper than 2000 calls.
Transform* FindRelativeTransformWithPath(Transform& t, const char* path, bool activeOnly);
/// The Transform at path below any active game object (tagged ones first);
/// with a leading "/" only below roots.
Transform* FindActiveTransformWithPath(const char* path);
/// The names from below root down to t, joined by "/"; "" when t is root.
std::string CalculateTransformPath(const Transform& t, const Transform* root);
/// Appends "/" (unless path is empty) and name.
void AppendTransformPath(std::string& path, const char* name);
void AppendTransformPath(OrvelStr& path, const char* name);
/// The first Transform named name in a depth-first walk from t; null when none.
Transform* FindTransformWithName(Transform* t, const char* name);
