/*
 * Tests TMemoryStream, a growable byte buffer whose position may lie before its start or past its
 * end. Put writes through WriteBuffer and Contents reads the whole buffer through Memory and Size.
 * The tests cover seeks, transfers clamped at the ends, zero-filled gaps, resizing, and the Buffer
 * calls raising on short transfers. They also cover CopyFrom, loading and saving streams, and
 * files.
 */
#include "framework/base/Streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string Contents(TMemoryStream& stream) {
  // Memory and Size cover the whole buffer whatever the position.
  return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
}

void Put(TStream& stream, const std::string& bytes) {
  // WriteBuffer raises on a short write, so Put either writes every byte or throws.
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

TEST(MemoryStream, SeekFromEachOrigin) {
  TMemoryStream stream;
  Put(stream, std::string(100, 'x'));
  struct Case {
    std::int64_t start, offset;
    TSeekOrigin origin;
    std::int64_t expected;
  } cases[] = {
      {50, 10, soBeginning, 10}, {50, -10, soCurrent, 40}, {50, 0, soEnd, 100},
      {50, -1, soEnd, 99},       {50, 20, soEnd, 120},     {50, -60, soCurrent, -10},
  };
  for (const Case& c : cases) {
    stream.SetPosition(c.start);
    // Seek returns the new position; 50 with 20 from the end of 100 gives 120, and 50 minus 60
    // gives -10, both without error.
    EXPECT_EQ(stream.Seek(c.offset, c.origin), c.expected);
    EXPECT_EQ(stream.Position(), c.expected);
  }
}

TEST(MemoryStream, ReadStopsAtTheEnd) {
  TMemoryStream stream;
  Put(stream, "0123456789");
  char buffer[16] = {};
  stream.SetPosition(7);
  // From position 7 of 10 only 3 bytes remain, so Read returns 3 and the position moves to 10.
  EXPECT_EQ(stream.Read(buffer, 10), 3);
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(stream.Position(), 10);
  EXPECT_EQ(stream.Read(buffer, 1), 0);

  stream.Seek(5, soEnd);
  EXPECT_EQ(stream.Read(buffer, 1), 0);
  stream.SetPosition(-1);
  EXPECT_EQ(stream.Read(buffer, 1), 0);
  // At a negative position both Read and Write return 0 and change nothing.
  EXPECT_EQ(stream.Write("x", 1), 0);
  EXPECT_EQ(Contents(stream), "0123456789");
}

TEST(MemoryStream, WriteOverwritesExtendsAndFillsGapsWithZeros) {
  TMemoryStream stream;
  Put(stream, "abcdef");
  stream.SetPosition(4);
  Put(stream, "XYZ");
  EXPECT_EQ(Contents(stream), "abcdXYZ");
  // Position 9 lies two past the end of 7, so writing there fills bytes 7 and 8 with zeros and
  // leaves size 10.
  stream.Seek(2, soEnd);
  Put(stream, "!");
  EXPECT_EQ(Contents(stream), std::string("abcdXYZ\0\0!", 10));
  EXPECT_EQ(stream.Position(), 10);
}

TEST(MemoryStream, SetSizeAndClear) {
  TMemoryStream stream;
  Put(stream, "abcdef");
  stream.SetSize(3);
  EXPECT_EQ(Contents(stream), "abc");
  EXPECT_EQ(stream.Position(), 3) << "a position past the new end moves to it";
  stream.SetPosition(1);
  // Shrinking moved position 6 to the new end 3; growing fills zeros and keeps the position.
  stream.SetSize(5);
  EXPECT_EQ(Contents(stream), std::string("abc\0\0", 5));
  EXPECT_EQ(stream.Position(), 1);
  stream.Clear();
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Position(), 0);
}

TEST(MemoryStream, ShortTransfersRaise) {
  TMemoryStream stream;
  Put(stream, "abc");
  stream.SetPosition(1);
  char buffer[8];
  try {
    // From position 1 only 2 of 3 bytes remain; ReadBuffer raises instead of returning a short
    // count.
    stream.ReadBuffer(buffer, 3);
    FAIL() << "no exception";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  stream.SetPosition(-1);
  try {
    stream.WriteBuffer("x", 1);
    FAIL() << "no exception";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Stream write error");
  }
  stream.ReadBuffer(buffer, 0); // nothing asked, nothing missing
}

TEST(MemoryStream, CopyFromTakesExactlyCountBytesFromTheSourcePosition) {
  TMemoryStream source;
  Put(source, std::string(200000, 'g') + "tail");
  TMemoryStream frame;
  source.SetPosition(4);
  // Copies from the source's position 4 and advances it by the count, to 200004.
  EXPECT_EQ(frame.CopyFrom(source, 200000), 200000);
  EXPECT_EQ(frame.Size(), 200000);
  EXPECT_EQ(source.Position(), 200004);

  // An empty block copies nothing; it does not mean "the whole source".
  TMemoryStream empty;
  EXPECT_EQ(empty.CopyFrom(source, 0), 0);
  EXPECT_EQ(empty.Size(), 0);

  // The source is at its end, so 10 bytes cannot be read.
  EXPECT_THROW(empty.CopyFrom(source, 10), EReadError);
}

TEST(MemoryStream, LoadAndSaveStreams) {
  TMemoryStream source;
  Put(source, "GIF89a");
  TMemoryStream copy;
  Put(copy, "old contents");
  // Loading replaces the old contents with the whole source and rewinds this stream to 0.
  copy.LoadFromStream(source); // whatever the source's position
  EXPECT_EQ(Contents(copy), "GIF89a");
  EXPECT_EQ(copy.Position(), 0);

  TMemoryStream target;
  Put(target, ">");
  copy.SetPosition(3);
  // Saving writes all of this stream at the target's position, here its end at 1.
  copy.SaveToStream(target); // whatever this stream's position
  EXPECT_EQ(Contents(target), ">GIF89a");
}

class MemoryStreamFile : public ::testing::Test {
protected:
  void SetUp() override {
    char path[] = "/tmp/streams-test-XXXXXX";
    // mkstemp creates a unique empty file; it is closed so the tests can open it by name.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    FPath = path;
  }
  void TearDown() override { std::remove(FPath.c_str()); }
  std::string FPath;
};

TEST_F(MemoryStreamFile, SaveAndLoadRoundTrip) {
  TMemoryStream out;
  // The explicit length keeps the zero byte; with the CR LF it shows the file keeps bytes
  // untranslated.
  std::string bytes("\x00\xFF icon \r\n", 10);
  Put(out, bytes);
  out.SaveToFile(FPath);

  TMemoryStream in;
  Put(in, "previous");
  in.LoadFromFile(FPath);
  EXPECT_EQ(Contents(in), bytes);
  EXPECT_EQ(in.Position(), 0);
}

TEST_F(MemoryStreamFile, FilesThatCannotBeOpenedRaise) {
  TMemoryStream stream;
  // A path below a regular file can neither be opened nor created.
  std::string missing = FPath + "/missing";
  try {
    stream.LoadFromFile(missing);
    FAIL() << "no exception";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message().rfind("Cannot open file \"" + missing + "\". ", 0), 0u) << e.Message();
  }
  try {
    stream.SaveToFile(missing);
    FAIL() << "no exception";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message().rfind("Cannot create file \"" + missing + "\". ", 0), 0u) << e.Message();
  }
}

} // namespace
