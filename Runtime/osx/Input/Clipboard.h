#pragma once

// The GUI's system copy buffer: the clipboard as UTF-8 text.

#include <string>

#include "Platform/Carbon/Pasteboard.h"

/// The general clipboard, created on first use and kept for the process.
PasteboardRef GetPasteboard();
/// The first item's UTF-8 text; empty when no item has any, or when the text
/// is not valid UTF-8. Stops at the text's first zero byte.
std::string GetCopyBuffer();
/// Replaces the clipboard with one item holding the text (up to its first
/// zero byte), even when empty.
void SetCopyBuffer(const std::string& text);

/// The same over a given pasteboard (tests of in-process pasteboards).
std::string GetCopyBufferFrom(PasteboardRef pasteboard);
void SetCopyBufferOn(PasteboardRef pasteboard, const std::string& text);
