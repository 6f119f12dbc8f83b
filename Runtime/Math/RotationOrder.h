#pragma once

namespace math
{
/// The order in which the three axis rotations of Euler angles are applied to a
/// vector (kOrderXYZ: x first, then y, then z).
enum RotationOrder : int
{
    kOrderXYZ = 0,
    kOrderXZY = 1,
    kOrderYZX = 2,
    kOrderYXZ = 3,
    kOrderZXY = 4,
    kOrderZYX = 5,
    kRotationOrderCount = 6
};
}
