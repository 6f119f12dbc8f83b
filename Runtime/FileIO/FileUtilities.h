#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/FileIO/FileSystem/FileSystemTypes.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

// Whole-file chores by path, through the virtual file system: they work alike
// for disk files, memory files and archive entries.

/// Whether a folder exists at the path (made absolute first).
bool IsDirectoryCreated(const std::string& path);
/// Whether something that is not a folder exists at the path (made absolute first).
bool IsFileCreated(const std::string& path);
/// Whether anything exists at the path as given.
bool IsPathCreated(const std::string& path);
bool IsAbsoluteFilePath(const std::string& path);
std::string PathToAbsolutePath(const std::string& path);
bool isHiddenFile(const std::string& path);
/// Whether the item, or any item directly inside the folder, is locked.
bool IsFileOrDirectoryInUse(const std::string& path);
uint64_t GetFileLength(const std::string& path);
bool SetFileFlags(const std::string& path, uint32_t mask, uint32_t values);
/// Deletes a file or an empty folder.
bool DeleteFile(const std::string& path);
/// Deletes a file or a whole folder tree.
bool DeleteFileOrDirectory(const std::string& path);
/// Creates one folder level; true when a folder is there afterwards, false
/// (with a console line) when creation fails or a file is in the way.
bool CreateDirectory(const std::string& path);
/// Creates an empty file when the folder that would hold it exists.
bool CreateFile(const std::string& path, int = 0, int = 0);
/// Moves a file over another, keeping the old one until the move succeeded. Refuses folders.
bool MoveReplaceFile(const std::string& from, const std::string& to);
/// Inserts the path of every item directly inside the folder that the filters keep; always true.
bool GetFolderContentsAtPath(const std::string& path, FileEnumerationFlag flags, std::set<std::string>& paths);
/// Inserts the path of every item below the folder; always true.
bool GetDeepFolderContentsAtPath(const std::string& path, std::set<std::string>& paths);
/// Reads the whole file into buffer. On failure the buffer is untouched (the
/// file did not open) or emptied (the read fell short).
bool ReadBufferFromFile(dynamic_array<uint8_t>* buffer, const std::string& path);
/// Reads the whole file into text, with the same failure rules as ReadBufferFromFile.
bool ReadStringFromFile(OrvelStr* text, const std::string& path);
/// Reads count bytes at position; the read's answer.
bool ReadFromFile(const std::string& path, void* buffer, uint64_t position, size_t count);
/// Creates or truncates the file and writes the bytes at its start.
bool WriteBytesToFile(const void* data, size_t size, const std::string& path);
/// Raises the soft and hard limits of open files to 10240.
void SetupFileLimits();
