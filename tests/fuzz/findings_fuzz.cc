// The findings of any bytes: each sentence and long word the finder tells is the reference's,
// whatever blocks the bytes come in; the lines written hold no byte a terminal acts on, and the
// JSON lines are JSON that a strict parser reads back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/sentence_finder.h"
#include "cli/findings.h"
#include "tests/support/findings_reference.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

// Tells the writers, and keeps what it was told as the reference writes it.
class Tee : public scribo::FindingSink {
 public:
  Tee(scribo::FindingSink& text, scribo::FindingSink& json) : text_(text), json_(json) {}
  void sentence(const scribo::FoundSentence& s) override {
    text_.sentence(s);
    json_.sentence(s);
    scribo::test_support::ReferenceFinding f;
    f.line = s.place.line;
    f.column = s.place.column;
    f.words = s.words;
    f.long_words = s.long_words;
    f.bytes = std::string(s.bytes);
    found.push_back(f);
  }
  void long_word(const scribo::FoundWord& w) override {
    text_.long_word(w);
    json_.long_word(w);
    scribo::test_support::ReferenceFinding f;
    f.sentence = false;
    f.line = w.place.line;
    f.column = w.place.column;
    f.length = w.length;
    f.bytes = std::string(w.bytes);
    found.push_back(f);
  }
  std::vector<scribo::test_support::ReferenceFinding> found;

 private:
  scribo::FindingSink& text_;
  scribo::FindingSink& json_;
};

bool same(const scribo::test_support::ReferenceFinding& a,
          const scribo::test_support::ReferenceFinding& b) {
  return a.sentence == b.sentence && a.line == b.line && a.column == b.column &&
         a.words == b.words && a.long_words == b.long_words && a.length == b.length &&
         a.bytes == b.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the block size and whether long words are followed.
  const std::size_t block = 1 + data[0] % 97;
  const bool words = data[0] & 0x80;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  scribo::FindingOptions options;
  options.long_sentences = 0;
  options.long_words = true;
  std::string lines, objects;
  scribo::FindingWriter text_writer("f\x1b.txt", options, false,
                                    [&](std::string_view line) { lines += line; });
  scribo::FindingWriter json_writer("f\x1b.txt", options, true,
                                    [&](std::string_view line) { objects += line; });
  Tee tee(text_writer, json_writer);
  scribo::SentenceFinder finder(tee, true, words);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  for (std::size_t at = 0; at < text.size(); at += block) {
    finder.feed_block(bytes + at, std::min(block, text.size() - at));
  }
  finder.finish();

  const auto expected = scribo::test_support::reference_findings(text);
  std::size_t told = 0;
  for (const auto& f : expected.found) {
    if (!f.sentence && !words) continue;
    if (told >= tee.found.size() || !same(tee.found[told], f)) fail("a finding differs", text);
    ++told;
  }
  if (told != tee.found.size()) fail("a finding too many", text);
  if (finder.tail_words() != expected.tail_words ||
      finder.tail_long_words() != expected.tail_long_words) {
    fail("the tail differs", text);
  }

  // The path is written as it is (the writer's caller quotes it), so only the findings' own
  // text is checked for what a terminal acts on.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto c = static_cast<unsigned char>(lines[i]);
    if (lines.compare(i, 6, "f\x1b.txt") == 0) {
      i += 5;
      continue;
    }
    if ((c < 0x20 && c != '\n') || c == 0x7F) fail("a raw control byte", lines);
    if (c == 0xC2 && i + 1 < lines.size() && static_cast<unsigned char>(lines[i + 1]) < 0xA0) {
      fail("a raw C1 control", lines);
    }
  }
  std::size_t start = 0;
  while (start < objects.size()) {
    const std::size_t end = objects.find('\n', start);
    if (end == std::string::npos) fail("no line end", objects);
    if (!nlohmann::json::accept(objects.substr(start, end - start))) fail("not JSON", objects);
    start = end + 1;
  }
  return 0;
}
