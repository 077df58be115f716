// The texts the benchmarks read: generated once in a few shapes and sizes, kept between runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scribo::bench {

// The shapes of text the benchmarks read.
enum class Shape {
  kProseCrLf,  // English-like sentences, lines of 10-80 characters, CR LF line ends
  kProseLf,    // the same with LF line ends
  kLongLines,  // whole paragraphs on lines of 1,000-100,000 characters, LF
  kOneChar,    // lines of one character each, LF
  kRandom,     // bytes of every value but 26, uniformly drawn: mostly control codes and glyphs
};

struct CorpusFile {
  Shape shape;
  std::uint64_t bytes;
  std::string name;  // a short name the program can open: "LF10.TXT"
  std::string label;
};

// Every file of the benchmark set: each shape at 1, 10 and 100 MB (10^6 bytes).
// The text shapes are prose; the random bytes are the control-heavy extreme.
std::vector<CorpusFile> corpus_files();

// Writes the file `file` into `dir` unless it is there already with the same generator version;
// the text depends on nothing but the shape and the size.
void ensure_file(const std::string& dir, const CorpusFile& file);

// `count` files of `bytes` bytes each in `dir`/`folder`, consecutive pieces of the LF prose,
// written unless they are there already; their names relative to that folder, "F00000.TXT" on.
std::vector<std::string> ensure_small_files(const std::string& dir, int count, std::size_t bytes,
                                            const std::string& folder = "SMALL");

// A Markdown document of at least `bytes` bytes in `dir`, written unless it is there already: the
// LF prose as headings, paragraphs with emphasis, links and code spans, lists, block quotes,
// tables and fenced code blocks. Its name relative to `dir`.
std::string ensure_markdown_file(const std::string& dir, std::size_t bytes);

}  // namespace scribo::bench
