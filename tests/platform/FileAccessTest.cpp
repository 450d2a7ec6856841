// The buffered file: counts delivered, short reads, skipping, both file systems.
#include <gtest/gtest.h>

#include <numeric>

#include "TestSupport.h"

namespace {

// Bytes i * 7 + i / 251, cut to 8 bits; the i / 251 term shifts the pattern by one every 251
// bytes, so bytes 256 apart differ (byte 0 is 0, byte 256 is (1792 + 1) mod 256 = 1) and a read
// from a wrong offset shows.
std::vector<uint8_t> Ramp(size_t Size) {
  std::vector<uint8_t> bytes(Size);
  for (size_t i = 0; i < Size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

TEST(FileAccess, MissingFileDoesNotOpen) {
  TMemoryFiles files;
  // With an empty TMemoryFiles in scope, both the open and the existence check go to it and find
  // nothing.
  EXPECT_FALSE(TFile::Open("nothing.3ds").IsOpen());
  EXPECT_FALSE(CurrentFileSystem().Exists("nothing.3ds"));
}

TEST(FileAccess, SmallReadsAcrossBufferBoundariesDeliverEveryByteInOrder) {
  TMemoryFiles files;
  const auto bytes = Ramp(200000);
  files.Add("big.bin", bytes);
  TFile file = TFile::Open("big.bin");
  ASSERT_TRUE(file.IsOpen());
  std::vector<uint8_t> read(bytes.size());
  size_t at = 0;
  // Reads of 1, 2, …, 13, then 1 again (13 % 13 + 1 = 1), so reads of every small size straddle
  // each buffer boundary; want clips the last read to what remains.
  for (int64_t step = 1; at < read.size(); step = step % 13 + 1) {
    const int64_t want = std::min<int64_t>(step, static_cast<int64_t>(read.size() - at));
    ASSERT_EQ(file.Read(read.data() + at, want), want);
    at += static_cast<size_t>(want);
  }
  EXPECT_EQ(read, bytes);
  EXPECT_FALSE(file.ShortRead());
}

TEST(FileAccess, LargeReadAfterSmallOneKeepsThePosition) {
  TMemoryFiles files;
  const auto bytes = Ramp(300000);
  files.Add("big.bin", bytes);
  TFile file = TFile::Open("big.bin");
  uint8_t first[3];
  ASSERT_EQ(file.Read(first, 3), 3);
  std::vector<uint8_t> rest(bytes.size() - 3);
  // After the 3-byte read, the long read must continue at offset 3 and deliver the whole rest in
  // one call.
  ASSERT_EQ(file.Read(rest.data(), static_cast<int64_t>(rest.size())), static_cast<int64_t>(rest.size()));
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), bytes.begin() + 3));
  EXPECT_EQ(file.Position(), static_cast<int64_t>(bytes.size()));
}

TEST(FileAccess, ReadAtTheEndDeliversFewerBytesAndIsRemembered) {
  TMemoryFiles files;
  files.Add("short.bin", {1, 2, 3});
  TFile file = TFile::Open("short.bin");
  uint8_t out[8] = {};
  // Only 3 of the 8 bytes exist; once short, later reads of 1, 0 or a negative count all deliver
  // 0.
  EXPECT_EQ(file.Read(out, 8), 3);
  EXPECT_TRUE(file.ShortRead());
  EXPECT_EQ(file.Read(out, 1), 0);
  EXPECT_EQ(file.Read(out, 0), 0);
  EXPECT_EQ(file.Read(out, -5), 0);
}

TEST(FileAccess, SkipMovesForwardOnlyInsideAndBeyondTheBuffer) {
  TMemoryFiles files;
  const auto bytes = Ramp(200000);
  files.Add("f", bytes);
  TFile file = TFile::Open("f");
  uint8_t b = 0;
  file.Read(&b, 1);
  // Skip counts from the current position: after byte 0, skipping 9 makes the next read byte 10,
  // and after byte 10, skipping 150000 lands at byte 150011.
  file.Skip(9);
  file.Read(&b, 1);
  EXPECT_EQ(b, bytes[10]);
  file.Skip(150000);
  file.Read(&b, 1);
  EXPECT_EQ(b, bytes[150011]);
  file.Skip(-100);  // never backwards
  file.Read(&b, 1);
  EXPECT_EQ(b, bytes[150012]);
  file.Skip(1000000);
  EXPECT_EQ(file.Read(&b, 1), 0);
  EXPECT_TRUE(file.ShortRead());
}

TEST(FileAccess, MemoryFilesCountOpenHandles) {
  TMemoryFiles files;
  files.Add("a", {1});
  {
    TFile file = TFile::Open("a");
    EXPECT_EQ(files.OpenCount(), 1);
    // Close gives the handle back at once, and assigning a newly opened file then leaving the
    // scope leaves none open.
    file.Close();
    EXPECT_EQ(files.OpenCount(), 0);
    file = TFile::Open("a");
    EXPECT_EQ(files.OpenCount(), 1);
  }
  EXPECT_EQ(files.OpenCount(), 0);
}

TEST(FileAccess, SizeOfAnOpenFile) {
  TMemoryFiles files;
  // Stored under a backslash name, opened with a forward slash; a default TFile reports size -1.
  files.Add("maps\\wood.bmp", Ramp(1234));
  TFile file = TFile::Open("maps/wood.bmp");
  EXPECT_EQ(file.Size(), 1234);
  EXPECT_EQ(TFile().Size(), -1);
}

}  // namespace
