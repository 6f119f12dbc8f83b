/*
 * Sends each load request to one process-wide loader, or returns false when none is installed.
 */
#include "Platform/AppKit/NSNibLoading.h"

#include <utility>

namespace
{
NSNibLoader& CurrentNibLoader()
{
    // Made on first use, so initializers of other globals can already install one.
    static NSNibLoader loader;
    return loader;
}
}

NSNibLoader NSBundleSetNibLoader(NSNibLoader loader)
{
    NSNibLoader previous = std::move(CurrentNibLoader());
    CurrentNibLoader() = std::move(loader);
    return previous;
}

bool NSBundleLoadNibNamed(const std::string& name, NSNibOwner& owner)
{
    const NSNibLoader& loader = CurrentNibLoader();
    return loader ? loader(name, owner) : false;
}
