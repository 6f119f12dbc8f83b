// Linked into a test program whose tests need every class of the class list:
// the tests' object-model start-up then runs the player's RegisterAllClasses
// instead of registering the object model's own classes only.

#include "Runtime/Objects/Tests/TestClassRegistration.h"
#include "Runtime/Player/RegisterAllClasses.h"

namespace
{
const bool gInstalled = (TestClassRegistration() = &RegisterAllClasses, true);
}
