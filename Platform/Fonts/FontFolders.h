#pragma once

// Where installed font files lie. First the three folders of the player's
// home system, unchanged: "/System/Library/Fonts", "/Library/Fonts" and
// HOME + "/Library/Fonts" (left out without HOME). Linux has none of them, so
// the leaf folders below /usr/share/fonts, /usr/local/share/fonts and
// HOME/.local/share/fonts follow (found once; the font scan itself does not
// descend into sub-folders).

#include <string>
#include <vector>

/// The font folders in search order (or the test list, when one is set).
std::vector<std::string> GetFontFolders();
/// Makes GetFontFolders return exactly folders until ClearFontFoldersForTesting.
void SetFontFoldersForTesting(const std::vector<std::string>& folders);
void ClearFontFoldersForTesting();
