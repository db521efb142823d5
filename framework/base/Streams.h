#pragma once
// Byte streams: TStream is the abstract stream (memory, blob fields), with the
// checked transfers ReadBuffer/WriteBuffer; TMemoryStream keeps its bytes in
// memory and can load and save them from and to files.
//
// Positions are byte offsets from the start. A position may be set past the end
// (a write there fills the gap with zeros) or before the start (nothing is read or
// written there).

#include "framework/base/Exceptions.h"

#include <cstdint>
#include <string>
#include <vector>

class EStreamError : public Exception {
public:
  using Exception::Exception;
};

class EReadError : public EStreamError {
public:
  EReadError() : EStreamError("Stream read error") {}
  using EStreamError::EStreamError;
};

class EWriteError : public EStreamError {
public:
  EWriteError() : EStreamError("Stream write error") {}
  using EStreamError::EStreamError;
};

// "Cannot open file "<name>". <reason>"
class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// "Cannot create file "<name>". <reason>"
class EFCreateError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Transfer up to `count` bytes at the position and advance it; return the bytes moved.
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Returns the new position.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

  std::int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, soBeginning); }

  virtual std::int64_t Size();
  virtual void SetSize(std::int64_t size) = 0;

  // Exactly `count` bytes, or EReadError / EWriteError.
  void ReadBuffer(void* buffer, std::int64_t count);
  void WriteBuffer(const void* buffer, std::int64_t count);

  // Copies exactly `count` bytes from the source's position to this stream's; a
  // count of 0 copies nothing. Returns `count`.
  std::int64_t CopyFrom(TStream& source, std::int64_t count);

protected:
  // Where a seek from `position` lands, for streams that keep their position in a
  // member: positions before the start or past the end are allowed.
  std::int64_t SeekTarget(std::int64_t position, std::int64_t offset, TSeekOrigin origin);
};

class TMemoryStream : public TStream {
public:
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }
  // Growing fills with zeros; shrinking below the position moves it to the new end.
  void SetSize(std::int64_t size) override;

  std::uint8_t* Memory() { return FData.data(); }
  const std::uint8_t* Memory() const { return FData.data(); }

  // Empties the stream and moves to 0.
  void Clear();

  // Replace the contents with the whole of the source (read from its start) or of
  // the file, and move to 0.
  void LoadFromStream(TStream& source);
  void LoadFromFile(const std::string& fileName);
  // Write the whole contents, whatever the position.
  void SaveToStream(TStream& dest) const;
  void SaveToFile(const std::string& fileName) const;

private:
  std::vector<std::uint8_t> FData;
  std::int64_t FPosition = 0;
};
