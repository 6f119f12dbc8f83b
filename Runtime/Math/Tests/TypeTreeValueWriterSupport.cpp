// The gradient's type-tree reader tests lay out stored values with the
// serialization tests' writer; its source is compiled into this test program too.
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.cpp"
