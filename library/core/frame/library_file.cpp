#include "library/core/frame/library_file.h"

#include <string>

#include "library/core/frame/debug_log.h"
#include "platform/win/byte_reader.h"

std::optional<std::vector<uint8_t>> ReadLibraryFile(const std::filesystem::path& file,
                                                    size_t maxBytes, const char* manager,
                                                    CallSite where) {
  if (std::string tooLarge = win::FileTooLarge(file, maxBytes, "a file of this kind");
      !tooLarge.empty()) {
    LogRefusal(manager, where, tooLarge);
    return std::nullopt;
  }
  return win::ReadFileBytes(file, maxBytes);
}
