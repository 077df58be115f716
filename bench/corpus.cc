// The generated texts: words, lines and sentences drawn from a fixed seed, the same everywhere.

#include "bench/corpus.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace scribo::bench {
namespace {

// Bump when the text changes, so that cached files are written again.
constexpr std::string_view kVersion = "corpus 1";

// splitmix64: small, fast and the same everywhere.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // The state steps by a fixed odd constant and wraps modulo 2^64, so it passes through every
    // 64-bit value before repeating, and any seed will do. The lines below only mix a copy; the
    // state itself never takes the mixed value.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi].
  int between(int lo, int hi) {
    // Needs lo <= hi; with hi one below lo the divisor would be zero. For between(10, 80) the
    // remainder is 0 to 70, so both ends can come up.
    return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  bool one_in(int n) { return next() % static_cast<std::uint64_t>(n) == 0; }

 private:
  std::uint64_t state_;
};

// Common words first: the index is drawn with a bias towards the front. About one word in
// twelve has eleven letters or more.
constexpr std::array<std::string_view, 128> kWords = {
    "the",
    "of",
    "and",
    "to",
    "a",
    "in",
    "is",
    "it",
    "that",
    "was",
    "he",
    "for",
    "on",
    "are",
    "with",
    "as",
    "his",
    "they",
    "be",
    "at",
    "one",
    "have",
    "this",
    "from",
    "or",
    "had",
    "by",
    "not",
    "word",
    "but",
    "what",
    "some",
    "we",
    "can",
    "out",
    "other",
    "were",
    "all",
    "there",
    "when",
    "up",
    "use",
    "your",
    "how",
    "said",
    "an",
    "each",
    "she",
    "which",
    "do",
    "their",
    "time",
    "if",
    "will",
    "way",
    "about",
    "many",
    "then",
    "them",
    "write",
    "would",
    "like",
    "so",
    "these",
    "her",
    "long",
    "make",
    "thing",
    "see",
    "him",
    "two",
    "has",
    "look",
    "more",
    "day",
    "could",
    "go",
    "come",
    "did",
    "number",
    "sound",
    "no",
    "most",
    "people",
    "my",
    "over",
    "know",
    "water",
    "than",
    "call",
    "first",
    "who",
    "may",
    "down",
    "side",
    "been",
    "now",
    "find",
    "don't",
    "it's",
    "reader",
    "sentence",
    "paragraph",
    "questions",
    "answer",
    "chapter",
    "1984",
    "\"quoted\"",
    "well-known",
    "(aside)",
    "essay",
    "printer",
    "readability",
    "considerable",
    "understanding",
    "communication",
    "nevertheless",
    "approximately",
    "international",
    "responsibility",
    "extraordinarily",
    "characteristic",
    "environmental",
    "infrastructure",
    "administration",
    "philosophical",
    "interpretation",
    "unquestionably",
};

// Shape of the weights: '.' most, then the other four.
char terminator(Rng& rng) {
  // Of 100 equally likely values, 70 give a full stop, 8 a question mark, 7 an exclamation mark, 7
  // a semicolon and 8 a colon.
  const int r = rng.between(0, 99);
  if (r < 70) return '.';
  if (r < 78) return '?';
  if (r < 85) return '!';
  if (r < 92) return ';';
  return ':';
}

// Streams the text of one shape, a piece at a time.
class TextStream {
 public:
  // The seed hangs on the shape alone, so two streams of one shape give the same bytes. A 1 MB
  // file is therefore the beginning of the 10 MB file of its shape. The first line needs its width
  // before any word is placed.
  explicit TextStream(Shape shape) : shape_(shape), rng_(0x5C41B0 + static_cast<int>(shape)) {
    new_width();
  }

  // Appends some more text to `out`.
  void more(std::string& out) {
    if (shape_ == Shape::kRandom) {
      // A byte 26 would end the file: it is drawn again.
      for (int i = 0; i < 4096; ++i) {
        std::uint8_t b;
        do {
          b = static_cast<std::uint8_t>(rng_.next() >> 56);
        } while (b == 26);
        out += static_cast<char>(b);
      }
      return;
    }
    if (shape_ == Shape::kOneChar) {
      static constexpr std::string_view kChars = "abcdefghijklmnopqrstuvwxyz ,'.!?;:";
      for (int i = 0; i < 4096; ++i) {
        // Each pass adds two bytes, so one call appends 8192, against 4096 for the random bytes.
        out += kChars[static_cast<std::size_t>(rng_.between(0, kChars.size() - 1))];
        out += '\n';
      }
      return;
    }
    sentence(out);
  }

 private:
  void new_width() {
    // Widths count bytes without the line end. Changing how many draws are made here shifts every
    // later word, which calls for a new kVersion.
    width_ = shape_ == Shape::kLongLines ? rng_.between(1000, 100000) : rng_.between(10, 80);
  }

  void line_end(std::string& out) {
    if (shape_ == Shape::kProseCrLf) out += '\r';
    out += '\n';
    column_ = 0;
    new_width();
  }

  void sentence(std::string& out) {
    const int words = rng_.between(3, 22);
    for (int w = 0; w < words; ++w) {
      // Squaring biases the draw towards the common words at the front.
      const std::uint64_t r = rng_.next() % 1024;
      // With 128 words the index is r * r / 8192. Draws 0 to 90 all give index 0, half of all
      // draws (r below 512) land in the first 32 words, and only 1020 to 1023 reach the last. The
      // largest, 1023, gives 127, so the index stays in range.
      std::string word(kWords[static_cast<std::size_t>(r * r * kWords.size() / (1024 * 1024))]);
      // Only a lower-case ASCII letter is raised; words that begin with a digit, quote or bracket
      // stay as they are.
      if (w == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
      // Punctuation joins the word before it is placed, so it counts towards the line width and
      // cannot be wrapped away from its word.
      if (w + 1 == words) {
        word += terminator(rng_);
      } else if (rng_.one_in(9)) {
        word += ',';
      }
      place(word, out);
    }
    // Now and then a paragraph ends.
    if (rng_.one_in(shape_ == Shape::kLongLines ? 40 : 7)) {
      line_end(out);
      // The first line end closes the line of text, the second leaves an empty line between
      // paragraphs. Long lines get just one, so each paragraph there follows directly on the last.
      if (shape_ != Shape::kLongLines) line_end(out);
    }
  }

  void place(const std::string& word, std::string& out) {
    const int length = static_cast<int>(word.size());
    // The 1 is the space before the word: at column 6 of width 10 a three-letter word fits, a
    // four-letter one moves down. A word wider than the whole line is put at column 0 unbroken,
    // since an empty line is never ended here.
    if (column_ > 0 && column_ + 1 + length > width_) line_end(out);
    if (column_ > 0) {
      out += ' ';
      ++column_;
    }
    out += word;
    column_ += length;
  }

  Shape shape_;
  Rng rng_;
  int width_ = 0;
  // Bytes already on the current line. It outlives each call of more(), so a sentence goes on
  // where the previous one stopped, even across pieces.
  int column_ = 0;
};

std::string version_path(const std::string& dir, const CorpusFile& file) {
  return dir + "/." + file.name + ".version";
}

bool up_to_date(const std::string& dir, const CorpusFile& file) {
  struct stat st {};
  if (::stat((dir + "/" + file.name).c_str(), &st) != 0) return false;
  // The size catches a text cut short; the stamp below catches one from another generator version.
  // A missing stamp reads as an empty line and counts as out of date.
  if (static_cast<std::uint64_t>(st.st_size) != file.bytes) return false;
  std::ifstream stamp(version_path(dir, file));
  std::string line;
  std::getline(stamp, line);
  return line == kVersion;
}

}  // namespace

std::vector<CorpusFile> corpus_files() {
  std::vector<CorpusFile> files;
  const struct {
    Shape shape;
    const char* prefix;
    const char* label;
  } shapes[] = {{Shape::kProseCrLf, "CRLF", "prose CR LF"},
                {Shape::kProseLf, "LF", "prose LF"},
                {Shape::kLongLines, "LONG", "long lines"},
                {Shape::kOneChar, "CHAR", "1-char lines"},
                {Shape::kRandom, "RAND", "random bytes"}};
  // Size is the outer loop, so all five shapes come at 1 MB before any at 10 MB: fifteen files in
  // all.
  for (int mb : {1, 10, 100}) {
    for (const auto& s : shapes) {
      files.push_back({s.shape, static_cast<std::uint64_t>(mb) * 1000000,
                       std::string(s.prefix) + std::to_string(mb) + ".TXT",
                       std::string(s.label) + " " + std::to_string(mb) + " MB"});
    }
  }
  return files;
}

void ensure_file(const std::string& dir, const CorpusFile& file) {
  if (up_to_date(dir, file)) return;
  const std::string path = dir + "/" + file.name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot write " + path);
  TextStream stream(file.shape);
  std::string piece;
  std::uint64_t left = file.bytes;
  while (left > 0) {
    piece.clear();
    while (piece.size() < (1u << 20)) stream.more(piece);
    // The last piece is cut to the exact size, wherever that falls in a word or line end. A 1 MB
    // file takes one pass, as the first piece already holds at least 1,048,576 bytes.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
    if (std::fwrite(piece.data(), 1, n, f) != n) throw std::runtime_error("short write " + path);
    left -= n;
  }
  // Closing flushes what is still buffered, so a full disk may show only here.
  if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path);
  // Written last, so that the current version is never stamped on a text whose writing failed.
  std::ofstream(version_path(dir, file)) << kVersion << '\n';
}

std::vector<std::string> ensure_small_files(const std::string& dir, int count, std::size_t bytes,
                                            const std::string& folder) {
  const std::string small = dir + "/" + folder;
  // A folder left by an earlier run is fine. Only the last level is made, so `dir` must exist.
  if (::mkdir(small.c_str(), 0755) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot make " + small);
  }
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    char name[16];
    // Five digits are a minimum: even the largest 32-bit int gives 15 characters, which with the
    // final null just fill the buffer.
    std::snprintf(name, sizeof name, "F%05d.TXT", i);
    names.emplace_back(name);
  }
  const std::string stamp_path = small + "/.version";
  // One stamp covers the whole folder, and a change of count or size rewrites every text. The
  // texts themselves are not looked at when it matches.
  const std::string stamp =
      std::string(kVersion) + " " + std::to_string(count) + "x" + std::to_string(bytes);
  std::string line;
  std::ifstream stamp_file(stamp_path);
  std::getline(stamp_file, line);
  if (line == stamp) return names;
  TextStream stream(Shape::kProseLf);
  std::string text;
  for (const std::string& name : names) {
    while (text.size() < bytes) stream.more(text);
    std::ofstream(small + "/" + name, std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(bytes));
    // What lies beyond `bytes` stays and opens the next file, so the files differ and no prose is
    // lost between them.
    text.erase(0, bytes);
  }
  std::ofstream(stamp_path) << stamp << '\n';
  return names;
}

std::string ensure_markdown_file(const std::string& dir, std::size_t bytes) {
  const std::string name = "DOC" + std::to_string(bytes / 1000000) + ".MD";
  const std::string stamp_path = dir + "/." + name + ".version";
  // The name keeps only whole millions, so 1,000,000 and 1,500,000 bytes share DOC1.MD; the exact
  // size in the stamp tells them apart.
  const std::string stamp = std::string(kVersion) + " markdown " + std::to_string(bytes);
  std::string line;
  std::ifstream stamp_file(stamp_path);
  std::getline(stamp_file, line);
  if (line == stamp) return name;
  TextStream stream(Shape::kProseLf);
  // Block kinds have their own generator, so choosing them does not disturb the draws of the
  // prose.
  Rng rng(0x3D0C);
  std::string prose, doc;
  // The next few lines of prose, without their line ends.
  auto take = [&](int lines) {
    std::string out;
    for (int i = 0; i < lines; ++i) {
      std::size_t end;
      // Runs until the prose starts with a complete, non-empty line. Empty lines between
      // paragraphs are dropped, because one inside a heading, table cell or emphasis would break
      // the Markdown.
      while ((end = prose.find('\n')) == std::string::npos || end == 0) {
        if (end == 0) prose.erase(0, 1);
        stream.more(prose);
      }
      if (!out.empty()) out += ' ';
      out.append(prose, 0, end);
      prose.erase(0, end + 1);
    }
    return out;
  };
  while (doc.size() < bytes) {
    // Values 5 to 9 fall to the default, so about half the blocks are paragraphs. Blocks are added
    // whole, and the document may end somewhat past `bytes`.
    switch (rng.between(0, 9)) {
      case 0:
        doc += "## " + take(1) + "\n\n";
        break;
      case 1:
        doc +=
            "```sh\ncmake -S . -B build; cmake --build build -j 4\nctest "
            "--output-on-failure.\n```\n\n";
        break;
      case 2:
        // The two-space indent nests the third item under the second.
        doc += "- " + take(1) + "\n- " + take(1) + "\n  - " + take(1) + "\n\n";
        break;
      case 3:
        doc += "> " + take(1) + "\n> " + take(1) + "\n\n";
        break;
      case 4:
        doc += "| Option | Meaning |\n|---|---|\n| `--json` | " + take(1) + " |\n| `-q` | " +
               take(1) + " |\n\n";
        break;
      default:
        doc += take(2) + " *" + take(1) +
               "* see [the guide](https://example.org/docs/guide.html "
               "\"The guide.\") and `make test; make lint.` or <https://example.org/a/b>.\n" +
               take(2) + "\n\n";
    }
  }
  std::ofstream(dir + "/" + name, std::ios::binary)
      .write(doc.data(), static_cast<std::streamsize>(doc.size()));
  std::ofstream(stamp_path) << stamp << '\n';
  return name;
}

}  // namespace scribo::bench
