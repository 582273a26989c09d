/*
 * Checks that ByteWriter writes integers, floats and strings that ByteReader reads back unchanged,
 * in little-endian order with 16-bit length prefixes, and that a string too long for its prefix
 * marks the writer as failed. The file tests each work in their own TempFolder. WriteFileBytes
 * replaces a file whole, writes through symbolic links and leaves no stray file when it fails.
 * WriteNewFileBytes refuses a name already on disk. RemoveStaleTemporaries deletes only names
 * matching the writers' temporary pattern, and only in the folder given.
 */
#include "platform/win/byte_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win/byte_reader.h"
#include "tests/platform/win/temp_folder.h"

namespace {

TEST(ByteWriter, WritesMembersThatTheReaderReadsBack) {
  win::ByteWriter writer;
  writer.I16(-2);
  writer.I32(123456);
  writer.F32(1.5f);
  writer.F64(-0.25);
  writer.LengthPrefixedString("Armstrong");
  writer.FixedString("Al", 5);
  writer.FixedString("truncated", 3);
  writer.LengthPrefixedString("");
  ASSERT_TRUE(writer.Ok());
  // Fixed strings take their full width whatever the text's length, and each length-prefixed
  // string adds 2 bytes: 2 + 4 + 4 + 8 + (2 + 9) + 5 + 3 + 2 = 39 bytes.
  EXPECT_EQ(writer.Data().size(), 2u + 4 + 4 + 8 + 2 + 9 + 5 + 3 + 2);

  win::ByteReader reader(writer.Data());
  EXPECT_EQ(reader.I16(), -2);
  EXPECT_EQ(reader.I32(), 123456);
  EXPECT_EQ(reader.F32(), 1.5f);
  EXPECT_EQ(reader.F64(), -0.25);
  EXPECT_EQ(reader.LengthPrefixedString(), "Armstrong");
  auto fixed = reader.Bytes(5);
  // A fixed string shorter than its width is padded with spaces, so "Al" in 5 bytes reads back as
  // "Al" followed by three spaces.
  EXPECT_EQ(std::string(fixed.begin(), fixed.end()), "Al   ");
  auto cut = reader.Bytes(3);
  EXPECT_EQ(std::string(cut.begin(), cut.end()), "tru");
  EXPECT_EQ(reader.LengthPrefixedString(), "");
  EXPECT_TRUE(reader.Ok());
  EXPECT_TRUE(reader.AtEnd());
}

TEST(ByteWriter, LittleEndianLayout) {
  win::ByteWriter writer;
  writer.U32(0x12345678);
  writer.LengthPrefixedString("ab");
  // The lowest byte comes first, 0x78 before 0x12, and the length 2 of "ab" is written as the two
  // bytes 2, 0.
  EXPECT_EQ(writer.Data(), (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12, 2, 0, 'a', 'b'}));
}

TEST(ByteWriter, TextTooLongForItsLengthFailsTheWriter) {
  win::ByteWriter writer;
  // 65535 is the largest length a 16-bit prefix holds; one character more fails the writer instead
  // of wrapping the length.
  writer.LengthPrefixedString(std::string(65535, 'x'));
  EXPECT_TRUE(writer.Ok());
  writer.LengthPrefixedString(std::string(65536, 'x'));
  EXPECT_FALSE(writer.Ok());
}

TEST(WriteFileBytes, ReplacesTheFileOrLeavesItWhole) {
  TempFolder folder;
  folder.WriteFile("score.dat", "old");
  const std::vector<uint8_t> bytes{1, 2, 3};
  ASSERT_TRUE(win::WriteFileBytes(folder.Path() / "score.dat", bytes));
  EXPECT_EQ(folder.ReadFile("score.dat"), "\x01\x02\x03");
  // Writing into a folder that does not exist fails.
  EXPECT_FALSE(win::WriteFileBytes(folder.Path() / "missing/score.dat", bytes));
  // Only score.dat is left, so neither the replacing write nor the failed one leaves a file beside
  // it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

// The score file and a language export kept elsewhere through a link stay linked: the file the
// link points to is written, as the settings file is.
TEST(WriteFileBytes, WritesThroughASymbolicLink) {
  TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "kept");
  folder.WriteFile("kept/score.dat", "old");
  const struct {
    const char* link;
    std::filesystem::path target;
  } cases[] = {
      {"relative.dat", "kept/score.dat"},
      {"absolute.dat", folder.Path() / "kept/score.dat"},
  };
  const std::vector<uint8_t> bytes{'n', 'e', 'w'};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    // A relative target resolves from the link's folder, and an absolute one does not; both cases
    // must reach the same kept file.
    std::filesystem::create_symlink(c.target, folder.Path() / c.link);
    ASSERT_TRUE(win::WriteFileBytes(folder.Path() / c.link, bytes));
    // The link must still be a link after the write, not replaced by a plain file holding the new
    // bytes.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / c.link));
    EXPECT_EQ(folder.ReadFile("kept/score.dat"), "new");
    // The target is put back to "old" so the next case shows its own write.
    folder.WriteFile("kept/score.dat", "old");
  }
}

TEST(WriteNewFileBytes, NeverReplacesAFile) {
  TempFolder folder;
  folder.WriteFile("shot.bmp", "old");
  const std::vector<uint8_t> bytes{1, 2, 3};
  bool taken = false;
  // taken reports that the name was already in use, which tells a refusal apart from other
  // failures.
  EXPECT_FALSE(win::WriteNewFileBytes(folder.Path() / "shot.bmp", bytes, &taken));
  EXPECT_TRUE(taken);
  EXPECT_EQ(folder.ReadFile("shot.bmp"), "old");
  ASSERT_TRUE(win::WriteNewFileBytes(folder.Path() / "new.bmp", bytes, &taken));
  EXPECT_FALSE(taken);
  EXPECT_EQ(folder.ReadFile("new.bmp"), "\x01\x02\x03");
  // Two entries, so a refused write leaves no half-written file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);
}

// Only names of the writers' own pattern go; the files they were to replace, and look-alikes, stay.
TEST(RemoveStaleTemporaries, RemovesOnlyTheWritersOwn) {
  TempFolder folder;
  // Each stale name has a leading dot, a file name, ".tmp-" and exactly six letters or digits.
  // Each kept name breaks one of these: three characters only, no file name, or no leading dot.
  const std::vector<std::string> stale = {".Marovin.ini.tmp-a1B2c3", ".score.dat.tmp-XXXXXX"};
  const std::vector<std::string> kept = {"Marovin.ini", ".hidden", ".Marovin.ini.tmp-abc",
                                         ".tmp-abcdef", "x.tmp-abcdef"};
  for (const auto& name : stale) folder.WriteFile(name, "half");
  for (const auto& name : kept) folder.WriteFile(name, "mine");
  folder.WriteFile("sub/.Marovin.ini.tmp-a1B2c3", "another folder's");
  // Two removals, so the copy in the subfolder is not reached: the search covers only the folder
  // given.
  EXPECT_EQ(win::RemoveStaleTemporaries(folder.Path()), 2);
  for (const auto& name : stale) EXPECT_FALSE(std::filesystem::exists(folder.Path() / name));
  for (const auto& name : kept) EXPECT_EQ(folder.ReadFile(name), "mine") << name;
  // A missing folder counts as nothing removed rather than an error.
  EXPECT_EQ(win::RemoveStaleTemporaries(folder.Path() / "missing"), 0);
}

}  // namespace
