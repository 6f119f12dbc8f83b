// The engine classes the shipped edition of the engine assembly carries on top
// of the test edition's sources (none at present).

namespace OrvelEngine
{
}
