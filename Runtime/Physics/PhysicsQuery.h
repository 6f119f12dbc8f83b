#pragma once

// The scene-query object of the physics manager; the query operations come
// with the scene-query code.

namespace Orvel
{
class PhysicsQuery
{
};
}
