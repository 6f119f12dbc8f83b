#pragma once

// Runs one member function call of the render thread inside its own
// autorelease pool. Linux has no autorelease pools, so the call is made as is.
template<class Object, class Function, class Argument>
inline void GfxDeviceWorkerAutoreleasePoolProxy(Object* object, Function function, Argument&& argument)
{
    (object->*function)(static_cast<Argument&&>(argument));
}
