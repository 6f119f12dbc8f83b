#pragma once

// Nib files of the application bundle. Loading a nib connects its owner's
// outlets to the nib's controls and then tells the owner awakeFromNib. This
// system ships no nib files: unless a loader is installed, every nib reports
// "not loaded". Tests install a loader that builds the controls a dialog needs.

#include <functional>
#include <string>

/// An object that owns a nib (its outlets are filled by the loader).
class NSNibOwner
{
public:
    virtual ~NSNibOwner() = default;
    /// Called once the outlets are connected.
    virtual void awakeFromNib() {}
};

/// Loads the nib named `name` ("ScreenSelector.nib", ...) for `owner`: fills
/// the owner's outlets and calls awakeFromNib; false when not loaded.
typedef std::function<bool(const std::string& name, NSNibOwner& owner)> NSNibLoader;

/// Installs the loader (empty: the default, which loads nothing); returns the previous.
NSNibLoader NSBundleSetNibLoader(NSNibLoader loader);
/// loadNibNamed:owner: of the main bundle.
bool NSBundleLoadNibNamed(const std::string& name, NSNibOwner& owner);
