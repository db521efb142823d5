/*
 * Implements the stream transfers. TStream builds Size, the checked ReadBuffer/WriteBuffer and the
 * chunked CopyFrom on the virtual Read, Write and Seek. TMemoryStream keeps its bytes in a vector
 * and its position in a separate member. The load functions fill a fresh buffer and move it in
 * only after the whole read succeeded, so a failed load leaves the old contents and position in
 * place. The save functions write the whole buffer whatever the position.
 */
#include "framework/base/Streams.h"

#include "framework/base/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The handle calls fclose when it goes out of scope. A failed fopen gives an empty handle, which
// callers test before use.
FileHandle OpenFile(const std::string& fileName, const char* mode) {
  return FileHandle(std::fopen(fileName.c_str(), mode), std::fclose);
}

} // namespace

// Measures by seeking to the end, whose return value is the size, then restores the position so
// callers see no move.
std::int64_t TStream::Size() {
  std::int64_t position = Position();
  std::int64_t size = Seek(0, soEnd);
  SetPosition(position);
  return size;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  // A zero count never calls Read. Any shorter transfer throws instead of returning a partial
  // count.
  if (count != 0 && Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError();
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  constexpr std::int64_t ChunkSize = std::int64_t{64} * 1024;
  // The buffer holds at most one chunk: a count of 100 KiB gives a 64 KiB buffer filled twice,
  // with 64 and then 36 KiB. A count of zero or below gives an empty buffer, and the loop never
  // runs.
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, ChunkSize)));
  for (std::int64_t left = count; left > 0;) {
    std::int64_t n = std::min(left, ChunkSize);
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= n;
  }
  return count;
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  if (FPosition < 0 || count <= 0) return 0;
  // When the position is at or past the end, n is zero or negative, so nothing is read and the
  // position stays.
  std::int64_t n = std::min(count, Size() - FPosition);
  if (n <= 0) return 0;
  std::memmove(buffer, FData.data() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (FPosition < 0 || count <= 0) return 0;
  std::int64_t end = FPosition + count;
  // Growing to end zero-fills any gap between the old size and the position before the bytes are
  // copied in.
  if (end > Size()) FData.resize(static_cast<std::size_t>(end));
  std::memmove(FData.data() + FPosition, buffer, static_cast<std::size_t>(count));
  FPosition = end;
  return count;
}

std::int64_t TStream::SeekTarget(std::int64_t position, std::int64_t offset, TSeekOrigin origin) {
  switch (origin) {
  case soBeginning:
    return offset;
  case soCurrent:
    return position + offset;
  case soEnd:
    return Size() + offset;
  }
  return position;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  FPosition = SeekTarget(FPosition, offset, origin);
  return FPosition;
}

void TMemoryStream::SetSize(std::int64_t size) {
  size = std::max<std::int64_t>(size, 0);
  FData.resize(static_cast<std::size_t>(size));
  // The position is only lowered here; a negative position stays as it is.
  FPosition = std::min(FPosition, size);
}

void TMemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  std::vector<std::uint8_t> data(static_cast<std::size_t>(source.Size()));
  source.ReadBuffer(data.data(), static_cast<std::int64_t>(data.size()));
  FData = std::move(data);
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  FileHandle file = OpenFile(fileName, "rb");
  if (!file) throw EFOpenError(Format("Cannot open file \"%s\". %s", fileName.c_str(), std::strerror(errno)));
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[64 * 1024];
  // fread returns 0 both at end of file and on error, so ferror below tells the two apart.
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get()))
    data.insert(data.end(), chunk, chunk + n);
  if (std::ferror(file.get())) throw EReadError();
  FData = std::move(data);
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& dest) const {
  dest.WriteBuffer(FData.data(), static_cast<std::int64_t>(FData.size()));
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  FileHandle file = OpenFile(fileName, "wb");
  if (!file)
    throw EFCreateError(Format("Cannot create file \"%s\". %s", fileName.c_str(), std::strerror(errno)));
  bool written = std::fwrite(FData.data(), 1, FData.size(), file.get()) == FData.size();
  // Buffered bytes reach the disk only at close, where a full disk shows.
  if (std::fclose(file.release()) != 0 || !written) throw EWriteError();
}
