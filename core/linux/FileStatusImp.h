#pragma once

#include <cstdint>

namespace Tesk
{

/*
    What the toolkit-backed file and folder objects need to ask the file system directly: the few
    questions juce::File answers differently or not at all. Paths are native (UTF-8) and absolute
    or relative to the current folder; a symbolic link is followed. None of these functions holds
    state or takes a lock, and any thread may call them.
*/

/** True when path names a regular file, with its length in bytes in size; false (size untouched)
    for a folder, a device, anything else or a path whose status cannot be read. */
bool ReadRegularFileSizeImp(const char* path, std::uint64_t& size);

/** True when path names a folder that the calling process may enter (search permission), which is
    what making it the current folder needs. */
bool IsEnterableFolderImp(const char* path);

} // namespace Tesk
