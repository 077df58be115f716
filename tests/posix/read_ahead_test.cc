// A disk file read ahead answers the channel's 512-byte requests exactly as the file answers them
// itself: the same bytes in the same blocks, the same end, and a medium that cannot give a byte
// fails the same request, with the same requests reaching it from there on.

#include "posix/read_ahead.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/fake_files.h"

namespace scribo {
namespace {

using test_support::FakeFileSystem;

constexpr char kName[] = "C:\\F";

std::string content_of(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return text;
}

struct Reading {
  std::vector<std::string> answers;          // each request's bytes, or its errno as "E5"
  std::vector<std::string> failed_requests;  // "offset+size" of each request that the medium failed
  int failed_reads_ahead = 0;
};

// 512-byte requests until one delivers nothing. A failed request is made again; after
// `repair_after` failures the medium is put right.
Reading read_through(FakeFileSystem& fs, int repair_after) {
  Reading out;
  std::unique_ptr<HostFile> file = fs.open_for_reading({kName, "", 0});
  std::vector<std::uint8_t> block(512);
  int failures = 0;
  for (int request = 0; request < 5000; ++request) {
    try {
      const std::size_t n = file->read(block);
      out.answers.emplace_back(block.begin(), block.begin() + static_cast<long>(n));
      if (n == 0) break;
    } catch (const HostError& e) {
      out.answers.push_back("E" + std::to_string(e.error()));
      if (++failures == repair_after) fs.failing_byte = std::string::npos;
    }
  }
  file->close();
  for (const auto& r : fs.host_reads) {
    if (!r.failed) continue;
    if (r.size > block.size()) {
      ++out.failed_reads_ahead;
    } else {
      out.failed_requests.push_back(std::to_string(r.offset) + "+" + std::to_string(r.size));
    }
  }
  return out;
}

struct Medium {
  std::size_t size;
  std::size_t failing_byte;
  bool failing_short;
  std::size_t most_per_read;
};

Reading read_with(const Medium& m, std::size_t read_ahead_bytes, int repair_after) {
  FakeFileSystem fs;
  fs.files[kName].content = content_of(m.size);
  fs.failing_byte = m.failing_byte;
  fs.failing_short = m.failing_short;
  fs.most_per_read = m.most_per_read;
  fs.read_ahead_bytes = read_ahead_bytes;
  return read_through(fs, repair_after);
}

TEST(ReadAheadTest, RequestsAreAnsweredAsTheFileAnswersThem) {
  constexpr std::size_t none = std::string::npos;
  std::vector<Medium> media;
  for (std::size_t size : {0, 1, 511, 512, 513, 4095, 4096, 4097, 12288, 300000}) {
    for (std::size_t most : {none, std::size_t{1000}}) {
      media.push_back({size, none, false, most});
      for (std::size_t at : {std::size_t{0}, std::size_t{100}, std::size_t{511}, std::size_t{512},
                             std::size_t{4096 + 700}, std::size_t{150000}, size - 1}) {
        if (size == 0 || at >= size) continue;
        media.push_back({size, at, false, most});
        media.push_back({size, at, true, most});
      }
    }
  }
  for (const Medium& m : media) {
    for (int repair_after : {1, 3}) {
      const Reading plain = read_with(m, 0, repair_after);
      for (std::size_t block : {std::size_t{4096}, kReadAheadBytes}) {
        const Reading ahead = read_with(m, block, repair_after);
        const std::string what =
            "size " + std::to_string(m.size) + ", failing at " + std::to_string(m.failing_byte) +
            (m.failing_short ? " short" : "") + ", at most " + std::to_string(m.most_per_read) +
            ", block " + std::to_string(block) + ", repaired after " + std::to_string(repair_after);
        EXPECT_EQ(ahead.answers, plain.answers) << what;
        EXPECT_EQ(ahead.failed_requests, plain.failed_requests) << what;
        EXPECT_LE(ahead.failed_reads_ahead, 1) << what;
      }
    }
  }
}

TEST(ReadAheadTest, ReadsAheadInWholeBlocks) {
  FakeFileSystem fs;
  fs.files[kName].content = content_of(300000);
  fs.read_ahead_bytes = 131072;
  const Reading r = read_through(fs, 1);
  EXPECT_EQ(r.answers.size(), 587u);  // 585 requests of 512, one of 480, one of nothing
  ASSERT_EQ(fs.host_reads.size(), 4u);
  EXPECT_EQ(fs.host_reads[0], (FakeFileSystem::HostRead{0, 131072, false}));
  EXPECT_EQ(fs.host_reads[2], (FakeFileSystem::HostRead{262144, 131072, false}));
  EXPECT_EQ(fs.host_reads[3], (FakeFileSystem::HostRead{300000, 131072, false}));
}

// A file that grows while it is read is read on until a read delivers nothing.
TEST(ReadAheadTest, AFileThatGrowsIsReadOn) {
  FakeFileSystem fs;
  std::string& content = fs.files[kName].content;
  content = content_of(1000);
  fs.read_ahead_bytes = 4096;
  std::unique_ptr<HostFile> file = fs.open_for_reading({kName, "", 0});
  std::vector<std::uint8_t> block(512);
  EXPECT_EQ(file->read(block), 512u);
  content += content_of(5000);  // grows past the block read ahead
  EXPECT_EQ(file->read(block), 488u);
  std::size_t rest = 0;
  while (const std::size_t n = file->read(block)) rest += n;
  EXPECT_EQ(rest, 5000u);
  content += "tail";
  EXPECT_EQ(file->read(block), 4u);
  EXPECT_EQ(std::string(block.begin(), block.begin() + 4), "tail");
}

// Interrupted reads are tried again, those ahead and those as asked counted together: more than
// 300 in a row fail the request as a drive that is not ready (ENOMEDIUM, 123), and the retry
// counts anew.
TEST(ReadAheadTest, MoreThan300InterruptedReadsInARowAreNotReady) {
  struct Case {
    int interrupted;
    bool as_asked;  // the reads ahead came back short: each request goes to the host as asked
    std::vector<std::string> answers;  // "D": the request's bytes
  };
  for (const Case& c : {Case{300, false, {"D"}}, Case{301, false, {"E123", "D"}},
                        Case{601, false, {"E123", "D"}}, Case{602, false, {"E123", "E123", "D"}},
                        Case{300, true, {"D"}}, Case{301, true, {"E123", "D"}}}) {
    FakeFileSystem fs;
    const std::string content = content_of(4096);
    fs.files[kName].content = content;
    // Read ahead a block a request, or else in blocks that come back short.
    fs.read_ahead_bytes = c.as_asked ? 4096 : 512;
    if (c.as_asked) fs.most_per_read = 1024;
    std::unique_ptr<HostFile> file = fs.open_for_reading({kName, "", 0});
    std::vector<std::uint8_t> block(512);
    ASSERT_EQ(file->read(block), 512u);
    fs.interrupted_reads = c.interrupted;
    std::vector<std::string> answers;
    while (answers.size() < c.answers.size()) {
      try {
        const std::size_t n = file->read(block);
        answers.push_back(std::string(block.begin(), block.begin() + static_cast<long>(n)) ==
                                  content.substr(512, 512)
                              ? "D"
                              : "wrong bytes");
      } catch (const HostError& e) {
        answers.push_back("E" + std::to_string(e.error()));
      }
    }
    file->close();
    EXPECT_EQ(answers, c.answers) << c.interrupted << " " << c.as_asked;
    EXPECT_EQ(fs.interrupted_reads, 0) << c.interrupted;
  }
}

}  // namespace
}  // namespace scribo
