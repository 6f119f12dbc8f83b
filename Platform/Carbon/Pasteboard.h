#pragma once

// The Pasteboard Manager as the player uses it: the general clipboard with
// items of typed flavors. With an X display the clipboard is the X CLIPBOARD
// selection exchanged as UTF8_STRING (the owner's text is its one item of
// flavor "public.utf8-plain-text"); without a display, and for in-process
// pasteboards, the items live in the pasteboard object itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Carbon/CarbonEvents.h"

typedef struct OpaquePasteboardRef* PasteboardRef;
typedef uintptr_t PasteboardItemID;
typedef uint32_t PasteboardSyncFlags;
typedef uint32_t PasteboardFlavorFlags;

enum
{
    kPasteboardModified = 1,
    kPasteboardClientIsOwner = 2,
    kPasteboardFlavorNoFlags = 0,
    badPasteboardSyncErr = -25130,
    badPasteboardIndexErr = -25131,
    badPasteboardItemErr = -25132,
    badPasteboardFlavorErr = -25133,
    noPasteboardPromiseKeeperErr = -25136
};

extern const char* const kPasteboardClipboard;
extern const char* const kUTTypeUTF8PlainText;

/// The named pasteboard; the clipboard is the X selection when a display is
/// reachable, else in-process.
OSStatus PasteboardCreate(const char* name, PasteboardRef* outPasteboard);
/// A pasteboard whose items stay in the process (tests, no display).
OSStatus PasteboardCreateInProcess(PasteboardRef* outPasteboard);
void PasteboardRelease(PasteboardRef pasteboard);
/// Brings the items up to date with the clipboard's owner.
PasteboardSyncFlags PasteboardSynchronize(PasteboardRef pasteboard);
/// Removes every item and makes this process the owner.
OSStatus PasteboardClear(PasteboardRef pasteboard);
OSStatus PasteboardGetItemCount(PasteboardRef pasteboard, uint32_t* count);
/// The item at a 1-based index.
OSStatus PasteboardGetItemIdentifier(PasteboardRef pasteboard, uint32_t index, PasteboardItemID* item);
OSStatus PasteboardCopyItemFlavors(PasteboardRef pasteboard, PasteboardItemID item, std::vector<std::string>* flavors);
OSStatus PasteboardCopyItemFlavorData(PasteboardRef pasteboard, PasteboardItemID item, const char* flavor,
                                      std::string* data);
/// Adds (or replaces) a flavor of an item, creating the item when new.
OSStatus PasteboardPutItemFlavor(PasteboardRef pasteboard, PasteboardItemID item, const char* flavor,
                                 const void* data, size_t size, PasteboardFlavorFlags flags);
/// Whether a type is the other or conforms to it (types are compared whole).
bool UTTypeConformsTo(const std::string& type, const char* conformsTo);
