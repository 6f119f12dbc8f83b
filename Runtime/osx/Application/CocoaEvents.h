#pragma once

// The application's event record as the input layer takes it: the fields of a
// Cocoa event, and the engine input event made from it for a window's view.

#include <string>

#include "Platform/AppKit/NSEvent.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/osx/Input/CocoaInputEvents.h"

/// Characters as UTF-8 (surrogate pairs joined, lone surrogates dropped).
std::string UTF8FromUTF16(const std::u16string& text);
CocoaEventFields CocoaFieldsFromNSEvent(const NSEvent& event);
/// The engine input event of an event, located in its window's content.
InputEvent InputEventFromNSEvent(const NSEvent& event);
