// File-name rules of this platform: '/' separates directories, a name is absolute when it
// begins with '/', and every lookup of an existing file by name or pattern ignores letter
// case, as the original platform's file names did. Names the program forms keep the
// letters it gives them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// dir joined with name: a '/' between them unless dir is empty or already ends with '/'.
std::string JoinPath(std::string_view dir, std::string_view name);

// path made absolute against the current directory (as it stands), its "." and "x/.."
// parts resolved as text; a path that begins with '/' is returned as it is.
std::string AbsolutePath(std::string_view path);

// The part after the last '/' (the whole text when there is none).
std::string FileNamePart(std::string_view path);

// The part up to and without the last '/' ("" when there is none, "/" for "/x").
std::string DirectoryPart(std::string_view path);

// path with every symbolic link at its end followed, a dangling one included (to the file
// it names, which a write then creates). A write that replaces a file goes to this one, so
// the link stays and its target gets the new contents.
std::string FollowLinks(const std::string& path);

// Names (not paths) of the regular files in dir whose names match pattern, ignoring
// letter case. The pattern knows '*' (any run of characters) and '?' (one character).
// Sorted by name, byte by byte, so listings are the same on every run. An unreadable or
// missing directory gives an empty list.
std::vector<std::string> ListFiles(const std::string& dir, std::string_view pattern);

// The existing regular file that path names, ignoring the letter case of its last
// component: path itself when it exists as written, else the one entry of its directory
// whose name equals it ignoring case (the first by byte order when several do).
std::optional<std::string> FindFileIgnoringCase(const std::string& path);

// True when a regular file exists at path, compared ignoring case as above.
bool RegularFileExists(const std::string& path);

// True when path names an existing directory (exact case).
bool DirectoryExists(const std::string& path);

// Creates one directory (its parent must exist), mode 0777 less the umask.
// False when it already exists or cannot be made.
bool MakeDirectory(const std::string& path);

// Deletes a file; false when it could not be deleted.
bool DeleteFile(const std::string& path);

}  // namespace platform
