// The prose of any bytes read as Markdown: pieces in the document's order, each within it and,
// but for blanks and decoded entities, its own bytes; the finder places each sentence of them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/sentence_finder.h"
#include "cli/markdown_prose.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

class Places : public scribo::FindingSink {
 public:
  explicit Places(std::uint64_t lines) : lines_(lines) {}
  void sentence(const scribo::FoundSentence& s) override { check(s.place); }
  void long_word(const scribo::FoundWord& w) override { check(w.place); }

 private:
  void check(scribo::TextPlace place) const {
    if (place.line < 1 || place.line > lines_ || place.column < 1) fail("a place off the text");
  }
  std::uint64_t lines_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string document(reinterpret_cast<const char*>(data), size);
  std::uint64_t lines = 1;
  for (std::size_t i = 0; i < size; ++i) {
    // CR, LF and CR LF each end one line; the LF of a pair is passed over because its CR was
    // counted, so "a\r\nb\n" gives 3.
    if (document[i] == '\r' || (document[i] == '\n' && (i == 0 || document[i - 1] != '\r'))) {
      ++lines;
    }
  }
  Places places(lines);
  scribo::SentenceFinder finder(places, true, size % 2 == 0);
  finder.set_document(data, size);
  std::uint64_t last = 0;
  scribo::read_markdown_prose(document, [&](std::string_view piece, std::uint64_t offset) {
    // Offsets may repeat but not go back. This comes before the comparison, since compare throws
    // for an offset beyond the end.
    if (offset < last || offset > size) fail("a piece out of order or off the document");
    last = offset;
    // The view needs its explicit length, as the literal alone would give an empty one. A piece
    // running past the end fails too, because compare cuts the document's part short.
    if (piece != " " && document[offset] != '&' && piece != std::string_view("\0", 1) &&
        document.compare(offset, piece.size(), piece) != 0) {
      fail("a piece not at its bytes");
    }
    finder.feed(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size(), offset);
  });
  finder.finish();
  return 0;
}
