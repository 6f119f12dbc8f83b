#pragma once

// Memory here is owned explicitly; an autorelease pool holds nothing.
class NSAutoreleasePool
{
public:
    NSAutoreleasePool() {}
};
