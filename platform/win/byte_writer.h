// The writer of little-endian record files, the counterpart of ByteReader.
//
// Records are written member after member with no gaps: scalars in their own width, a fixed-length
// text as exactly its length, a variable-length text as its 16-bit length followed by its bytes.
// A text too long for its 16-bit length marks the writer failed instead of writing a record that
// would read back wrong; callers check Ok() once before saving.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace win {

class ByteWriter {
 public:
  bool Ok() const { return ok_; }
  const std::vector<uint8_t>& Data() const { return bytes_; }

  void U8(uint8_t value) { Scalar(value); }
  void I8(int8_t value) { Scalar(value); }
  void U16(uint16_t value) { Scalar(value); }
  void I16(int16_t value) { Scalar(value); }
  void U32(uint32_t value) { Scalar(value); }
  void I32(int32_t value) { Scalar(value); }
  void F32(float value) { Scalar(value); }
  void F64(double value) { Scalar(value); }

  void Bytes(std::span<const uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  // Exactly length bytes: the text cut to length, or padded with blanks up to it.
  void FixedString(std::string_view text, size_t length);
  // The text's 16-bit length, then its bytes.
  void LengthPrefixedString(std::string_view text);

 private:
  template <typename T>
  void Scalar(T value) {
    static_assert(std::is_arithmetic_v<T>);
    static_assert(std::endian::native == std::endian::little, "records are stored little-endian");
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes_.insert(bytes_.end(), raw, raw + sizeof(T));
  }

  std::vector<uint8_t> bytes_;
  bool ok_ = true;
};

// A file written under a temporary name in the folder of its final one, which takes the final name
// only when Commit finds it whole: until then, and for ever when writing or closing fails, a file
// already at the final name stays as it was. An existing file keeps its permissions. A file
// destroyed uncommitted leaves nothing behind.
class ReplacingFile {
 public:
  explicit ReplacingFile(const std::filesystem::path& path);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // The binary stream to write, or null when no temporary file could be made.
  std::FILE* Stream() const { return stream_; }
  // Marks the writing failed: Commit will not replace the old file.
  void Fail() { failed_ = true; }
  // Flushes the stream to the disk, closes it and renames the temporary file over the final one.
  // False, with the temporary file removed, when any step fails or Fail was called.
  bool Commit();
  // The same, but the file takes its final name only where no file has it: a file there is kept,
  // and `taken` (when given) says that was why.
  bool CommitWithoutReplacing(bool* taken = nullptr);

 private:
  // Flushes and closes the stream; false, the temporary file removed, when that fails.
  bool Finish();

  std::filesystem::path path_;
  std::string temporary_;
  std::FILE* stream_ = nullptr;
  bool failed_ = false;
};

// The file that replacing path replaces: through a symbolic link, the file the link points to, so
// that the link stays. Nothing when the link cannot be followed.
std::optional<std::filesystem::path> ReplacedFile(const std::filesystem::path& path);

// Replaces the file at path (through a link, the file it points to) with bytes through a
// ReplacingFile. False when the file could not be written.
bool WriteFileBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// Writes bytes as a new file at path through a ReplacingFile that never replaces: a file that has
// the name is kept, and `taken` (when given) says that was why.
bool WriteNewFileBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                       bool* taken = nullptr);

// Renames from to to only where no file has that name; false when one has it, or on any failure.
bool RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// The temporaries of ReplacingFile are named "." + the file's name + ".tmp-" + six characters,
// beside the file. Removes those in folder that a writer ended midway (killed, or the machine
// down) left behind; gives how many went. Run it where no write of this process is under way.
int RemoveStaleTemporaries(const std::filesystem::path& folder);

}  // namespace win
