#pragma once

// The class registration that the tests' object-model start-up runs
// (EnsureObjectModel, the fuzz entries' start-up).

#include "Runtime/Objects/ClassRegistration.h"

/// The registration to run: the object model's own classes, unless the test
/// program links a test-support library that installs a wider one before main
/// (AllClassesTestSupport installs the player's RegisterAllClasses).
inline ClassCallback*& TestClassRegistration()
{
    static ClassCallback* registration = &RegisterObjectModelClasses;
    return registration;
}
