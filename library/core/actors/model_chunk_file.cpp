/*
 * Reads and writes a chunked binary model file through one current reader held here. Opening
 * checks the magic number and that the chunk directory and every chunk start lie inside the file,
 * then makes the new reader current. NextChunk and SeekChunk move its byte reader to a chunk, and
 * the ModelChunk_Read calls take values from wherever it stands. ModelChunkFile_Read walks all
 * chunks once, counting triangles, indices and frames into a summary that then owns the reader.
 * ModelChunkWriter_Open makes a writer current instead, and the ModelChunk_Write calls append raw
 * values to its file.
 */
#include "library/core/actors/model_chunk_file.h"

#include <cstring>
#include <optional>
#include <utility>

#include "library/core/frame/file_paths.h"
#include "library/core/frame/library_file.h"
#include "library/core/vortanautil.h"

namespace {

// The reader the primitives use, and the error kept until the next failure.
ModelChunkReader* CurrentReader = nullptr;
int32_t LastError = kModelChunkErrorNone;

// Records the error and gives back the null result that the open functions return.
ModelChunkReader* Refuse(int32_t error) {
  LastError = error;
  return nullptr;
}

// Subtracts rather than adds so large values cannot overflow. In a 100-byte file, offset 90 with
// size 20 fails because 20 > 100 - 90.
bool FitsInFile(const ModelChunkReader& file, int64_t offset, int64_t size) {
  return offset >= 0 && size >= 0 && offset <= static_cast<int64_t>(file.bytes.size()) &&
         size <= static_cast<int64_t>(file.bytes.size()) - offset;
}

// Moves the current reader to an entry's chunk, which the open checked lies inside the file.
const ModelChunkEntry* EnterChunk(int32_t index) {
  // The index is not checked again here; every caller has already bounded it by chunkCount.
  const ModelChunkEntry& entry = CurrentReader->directory[static_cast<size_t>(index)];
  CurrentReader->reader.Seek(static_cast<size_t>(entry.offset));
  return &entry;
}

// Reads a count and skips its elements; false when the count is negative or they do not fit.
bool SkipElements(win::ByteReader& reader, int32_t& count, size_t elementSize) {
  count = reader.I32();
  // Dividing the remaining bytes avoids overflowing count * elementSize. With 50 bytes left and
  // 12-byte elements, a count of 5 fails because 5 > 50 / 12 = 4.
  if (!reader.Ok() || count < 0 || static_cast<size_t>(count) > reader.Remaining() / elementSize)
    return false;
  return reader.Skip(static_cast<size_t>(count) * elementSize);
}

// Adds one chunk's counts to the summary; false for a chunk whose counts do not fit.
bool SumChunk(const ModelChunkEntry& entry, win::ByteReader& reader, ModelChunkSummary& summary) {
  // A later chunk of the same type overwrites the earlier count rather than adding to it. Chunks
  // of unknown type are accepted without being read.
  switch (entry.type) {
    case kModelChunkPrefixedTriangles:
      // This chunk type carries one extra leading integer, which is read and thrown away.
      reader.I32();
      [[fallthrough]];
    case kModelChunkTriangles:
      return SkipElements(reader, summary.triangleCount, kModelChunkTriangleSize);
    case kModelChunkIndices: {
      int32_t count = reader.I32();
      int32_t wide = reader.I32();
      size_t size = wide != 0 ? kModelChunkWideIndexSize : kModelChunkNarrowIndexSize;
      if (!reader.Ok() || count < 0 || static_cast<size_t>(count) > reader.Remaining() / size)
        return false;
      summary.indexCount = count;
      // The wide flag follows the last indices chunk read.
      if (wide != 0)
        summary.flags |= kModelChunkWideIndices;
      else
        summary.flags &= ~kModelChunkWideIndices;
      return reader.Skip(static_cast<size_t>(count) * size);
    }
    case kModelChunkFrames:
      return SkipElements(reader, summary.frameCount, kModelChunkFrameSize);
    default:
      return true;
  }
}

std::optional<std::vector<uint8_t>> ReadModelFile(const char* path,
                                                  CallSite where = CallSite::Here()) {
  if (path == nullptr) return std::nullopt;
  return ReadLibraryFile(HostPath(path), kModelChunkMaxFileSize, "MESH MANAGER", where);
}

template <typename T>
bool Write(const T& value) {
  // Writes go to the current writer's file. When there is no current object, or it has no output
  // file, nothing is written and false is returned.
  if (CurrentReader == nullptr || CurrentReader->output == nullptr) return false;
  return std::fwrite(&value, sizeof(T), 1, CurrentReader->output) == 1;
}

template <typename T>
T Read() {
  // Yields a zero value when there is no current reader or no bytes come back. The bytes are
  // copied as they lie, so the file's byte order must match the host's.
  if (CurrentReader == nullptr) return T{};
  T value{};
  auto raw = CurrentReader->reader.Bytes(sizeof(T));
  if (!raw.empty()) std::memcpy(&value, raw.data(), sizeof(T));
  return value;
}

}  // namespace

ModelChunkReader::~ModelChunkReader() {
  // Deleting a writer also closes its file. Clearing CurrentReader stops the read and write calls
  // from using a deleted object.
  if (output != nullptr) std::fclose(output);
  if (CurrentReader == this) CurrentReader = nullptr;
}

ModelChunkReader* ModelChunkReader_OpenBytes(std::vector<uint8_t> bytes) {
  // The reader is held by a unique pointer until every check passes, so a refused file is freed by
  // its destructor.
  auto file = std::make_unique<ModelChunkReader>();
  file->bytes = std::move(bytes);
  file->reader = win::ByteReader(file->bytes);
  win::ByteReader& reader = file->reader;
  uint32_t magic = reader.U32();
  if (!reader.Ok() || magic != kModelChunkMagic) return Refuse(kModelChunkErrorMagic);
  int32_t chunkCount = reader.I32();
  int32_t directoryOffset = reader.I32();
  // The directory's size is computed in 64 bits so a large chunk count cannot wrap around.
  if (!reader.Ok() || chunkCount < 0 ||
      !FitsInFile(*file, directoryOffset,
                  static_cast<int64_t>(chunkCount) * static_cast<int64_t>(kModelChunkEntrySize)))
    return Refuse(kModelChunkErrorMalformed);
  reader.Seek(static_cast<size_t>(directoryOffset));
  file->directory.resize(static_cast<size_t>(chunkCount));
  for (ModelChunkEntry& entry : file->directory) {
    entry.type = reader.I32();
    entry.offset = reader.I32();
    entry.unused = reader.I32();
    // Only the start is checked, with size 0, so a chunk may begin exactly at the end of the file;
    // its length is not known here.
    if (!FitsInFile(*file, entry.offset, 0)) return Refuse(kModelChunkErrorMalformed);
  }
  file->chunkCount = chunkCount;
  // Ownership passes to the caller, who must close the reader with ModelChunkReader_Close or hand
  // it to a summary.
  CurrentReader = file.release();
  return CurrentReader;
}

ModelChunkReader* ModelChunkReader_Open(const char* path) {
  auto bytes = ReadModelFile(path);
  if (!bytes) return nullptr;
  return ModelChunkReader_OpenBytes(std::move(*bytes));
}

// Visits chunks in directory order, one per call, until all have been returned. SeekChunk does not
// change this position.
const ModelChunkEntry* ModelChunkReader_NextChunk() {
  if (CurrentReader == nullptr || CurrentReader->directory.empty()) {
    LastError = kModelChunkErrorNoDirectory;
    return nullptr;
  }
  if (CurrentReader->visited >= CurrentReader->chunkCount) {
    LastError = kModelChunkErrorNoChunk;
    return nullptr;
  }
  return EnterChunk(CurrentReader->visited++);
}

const ModelChunkEntry* ModelChunkReader_SeekChunk(int32_t index) {
  if (CurrentReader == nullptr || CurrentReader->directory.empty()) {
    LastError = kModelChunkErrorNoDirectory;
    return nullptr;
  }
  if (index < 0 || index >= CurrentReader->chunkCount) {
    LastError = kModelChunkErrorNoChunk;
    return nullptr;
  }
  return EnterChunk(index);
}

void ModelChunkReader_Close(ModelChunkReader* reader) { delete reader; }

int32_t ModelChunkReader_LastError() { return LastError; }

std::unique_ptr<ModelChunkSummary> ModelChunkFile_Read(std::vector<uint8_t> bytes) {
  std::unique_ptr<ModelChunkReader> file(ModelChunkReader_OpenBytes(std::move(bytes)));
  if (!file) return nullptr;
  auto summary = std::make_unique<ModelChunkSummary>();
  // Each entry is entered on the reader just opened, which is now current. The loop ends when
  // NextChunk runs out, and that also leaves LastError at kModelChunkErrorNoChunk on success.
  while (const ModelChunkEntry* entry = ModelChunkReader_NextChunk()) {
    if (!SumChunk(*entry, file->reader, *summary)) {
      LastError = kModelChunkErrorMalformed;
      return nullptr;
    }
  }
  // The summary keeps the reader alive, so later ModelChunk_Read calls still reach it until
  // another open replaces it or it is deleted.
  summary->reader = std::move(file);
  return summary;
}

std::unique_ptr<ModelChunkSummary> ModelChunkFile_Open(const char* path) {
  if (path == nullptr) return nullptr;
  // A file missing on disk is taken from the open package archives.
  char resolved[kPathBufferSize];
  // A writable copy of the path is handed to Archive_TestPakFile, and the copy is what gets read
  // afterwards.
  CopyToField(resolved, sizeof resolved, path);
  Archive_TestPakFile(resolved);
  auto bytes = ReadModelFile(resolved);
  if (!bytes) return nullptr;
  return ModelChunkFile_Read(std::move(*bytes));
}

uint8_t ModelChunk_ReadByte() { return Read<uint8_t>(); }

bool ModelChunk_ReadBytes(size_t count, uint8_t* buffer) {
  if (CurrentReader == nullptr) return false;
  auto raw = CurrentReader->reader.Bytes(count);
  // A short read fails and leaves the buffer untouched.
  if (raw.size() != count) return false;
  if (count != 0) std::memcpy(buffer, raw.data(), count);
  return true;
}

float ModelChunk_ReadFloat() { return Read<float>(); }
int32_t ModelChunk_ReadInt() { return Read<int32_t>(); }
int16_t ModelChunk_ReadShort() { return Read<int16_t>(); }

ModelChunkReader* ModelChunkWriter_Open(const char* path) {
  if (path == nullptr) return nullptr;
  std::FILE* output = std::fopen(HostPath(path).c_str(), "wb");
  if (output == nullptr) return nullptr;
  // A writer is a reader object with only an output file. It becomes current, so from here on
  // reads and writes both target it.
  auto* file = new ModelChunkReader;
  file->output = output;
  CurrentReader = file;
  return file;
}

bool ModelChunk_WriteByte(uint8_t value) { return Write(value); }

bool ModelChunk_WriteBytes(std::span<const uint8_t> bytes) {
  if (CurrentReader == nullptr || CurrentReader->output == nullptr) return false;
  // True only when every byte was written.
  return std::fwrite(bytes.data(), 1, bytes.size(), CurrentReader->output) == bytes.size();
}

bool ModelChunk_WriteInt(int32_t value) { return Write(value); }
bool ModelChunk_WriteShort(int16_t value) { return Write(value); }
bool ModelChunk_WriteFloat(float value) { return Write(value); }
