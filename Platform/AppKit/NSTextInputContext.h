#pragma once

// The window system's text input over XIM. When an input method opens (the
// one XMODIFIERS names, else Xlib's own method over the locale's compose
// table) each window gets an input context. Every X event goes to the input
// method first; a key it takes still becomes a key down, marked as taken, and
// what the method answers (text being composed, the end of composing,
// committed text) travels with the key's event as text-input actions that the
// view's text system replays. Text committed outside a key (an input method
// finishing on its own) reaches the window's view directly. Without an input
// method keys are read as before.

#include <string>
#include <vector>

#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSWindow.h"

/// Opens the input method on first use; false when none opens (no X display,
/// a locale Xlib does not support, no server).
bool AppKitHasInputMethod();
/// Gives the X event to the input method; true when it took it.
bool AppKitFilterInputEvent(void* xevent);
/// The window's input context, made on first use (null: no input method).
void* AppKitInputContext(NSWindow* window);
/// Forgets the window's input context (the window is closing).
void AppKitDestroyInputContext(NSWindow* window);
/// Keyboard focus moved into or out of the window.
void AppKitSetInputFocus(NSWindow* window, bool focused);
/// The input method's answers for the window since the last call.
std::vector<NSTextInputAction> AppKitTakeTextInput(NSWindow* window);
/// A key's text (UTF-8) and key symbol through the window's input context;
/// false when the window has none.
bool AppKitLookupKeyText(NSWindow* window, void* xkeyEvent, std::string& text, unsigned long& keysym);
/// Where the input method puts its candidates: a rectangle in screen points
/// (bottom-left origin), as the view's firstRectForCharacterRange gives it.
void AppKitSetInputSpot(NSWindow* window, NSRect rect);
