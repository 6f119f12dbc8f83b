#pragma once

#include <string>

/// The path of the file the object was read from (or will be), empty when it
/// belongs to no file or no persistent manager is installed.
std::string GetPathNameOfObject(int instanceID);
/// " (file \"path\")", for a line about stored data to name the file it lies
/// in; empty for an empty path.
std::string FileNote(const std::string& path);
/// " (file \"path\")" of the object's file, for a line about its stored data to
/// name where the damage lies; empty when it belongs to no file.
std::string FileNoteOfObject(int instanceID);
