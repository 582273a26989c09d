// Reading a whole file for the library's readers, within the size each kind of file may have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "library/core/frame/debug_log.h"

// The whole file, or nothing. A file larger than maxBytes is refused before it is read, logged in
// the calling export's name as "<manager> : <export> : <file> is too large: ...".
std::optional<std::vector<uint8_t>> ReadLibraryFile(const std::filesystem::path& file,
                                                    size_t maxBytes, const char* manager,
                                                    CallSite where = CallSite::Here());
