#pragma once

// A 2D scene-query hit as the 2D physics module hands it on (the 2D queries
// fill it in).

#include "Runtime/Math/Vector2.h"

class Collider2D;

struct RaycastHit2D
{
    Vector2f centroid = Vector2f(0.0f, 0.0f);
    Vector2f point = Vector2f(0.0f, 0.0f);
    Vector2f normal = Vector2f(0.0f, 0.0f);
    float distance = 0.0f;
    float fraction = 0.0f;
    Collider2D* collider = nullptr;
};
