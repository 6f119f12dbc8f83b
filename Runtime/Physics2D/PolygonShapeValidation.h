#pragma once

#include "Runtime/Physics2D/solver/b2Math.h"

/// Whether the points make a convex polygon the solver accepts: 3 to 8
/// points, at least 3 after welding, a hull of 3 to 8 points with edges longer
/// than the float epsilon and an area above it.
bool ValidatePolygonShape(const b2Vec2* points, int count);
