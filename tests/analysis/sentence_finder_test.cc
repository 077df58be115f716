// The sentence finder against the scanner's rules applied byte by byte: every sentence and long
// word of generated texts at its place with its figures and bytes, whatever the blocks or
// pieces the text comes in, and the figures adding up to the text's own.
#include "analysis/sentence_finder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/tally_counter.h"
#include "tests/support/findings_reference.h"

namespace scribo {
namespace {

using test_support::reference_findings;
using test_support::ReferenceFinding;

// Every finding told, as the reference writes them.
class Recorder : public FindingSink {
 public:
  // Copies the bytes into a string of the finding's own, so what is compared later doesn't depend
  // on the buffer behind the view handed over during the call.
  void sentence(const FoundSentence& s) override {
    ReferenceFinding f;
    f.line = s.place.line;
    f.column = s.place.column;
    f.words = s.words;
    f.long_words = s.long_words;
    f.bytes = std::string(s.bytes);
    found.push_back(f);
  }
  void long_word(const FoundWord& w) override {
    ReferenceFinding f;
    // The sentence callback leaves this flag as the struct sets it; here it is cleared, and
    // describe, described and the sums below tell the two kinds apart by it.
    f.sentence = false;
    f.line = w.place.line;
    f.column = w.place.column;
    f.length = w.length;
    f.bytes = std::string(w.bytes);
    found.push_back(f);
  }
  // In the order of the calls, both kinds mixed; the comparisons below depend on that order.
  std::vector<ReferenceFinding> found;
};

std::string describe(const ReferenceFinding& f) {
  return (f.sentence ? "sentence " : "word ") + std::to_string(f.line) + ":" +
         std::to_string(f.column) + " " + std::to_string(f.words) + "/" +
         std::to_string(f.long_words) + "/" + std::to_string(f.length) + " [" + f.bytes + "]";
}

// Keeps the findings of the wanted kinds in their order. The reference lists both kinds, so its
// list has to be narrowed to what the finder under test was asked to tell.
std::vector<std::string> described(const std::vector<ReferenceFinding>& found, bool sentences,
                                   bool words) {
  std::vector<std::string> out;
  for (const ReferenceFinding& f : found) {
    if (f.sentence ? sentences : words) out.push_back(describe(f));
  }
  return out;
}

// A linear congruential generator modulo 2^64: the same seed gives the same texts and cuts on
// every run, so a failing seed can be repeated. The limit n must not be 0.
struct Random {
  std::uint64_t state;
  std::uint32_t below(std::uint32_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat after short periods, so the top 31 bits are used.
    return static_cast<std::uint32_t>((state >> 33) % n);
  }
};

// Words of every length around the long-word limit, every terminator, runs of blanks, tabs,
// each kind of line end, and now and then any byte at all.
std::string generated_text(std::uint64_t seed, std::size_t bytes) {
  Random r{seed};
  static constexpr std::string_view kSeparators[] = {" ",  " ",   " ",   "  ",     ". ",  "! ",
                                                     "?",  ":",   ";  ", "\r\n",   "\n",  "\r",
                                                     "\t", ".\n", "...", " \r\n ", ". \t"};
  std::string text;
  while (text.size() < bytes) {
    // One word in four gets 9 to 13 bytes, on both sides of the limit between ten characters and
    // eleven; the rest get 1 to 8.
    const std::uint32_t length = r.below(4) == 0 ? 9 + r.below(5) : 1 + r.below(8);
    for (std::uint32_t i = 0; i < length; ++i) {
      text +=
          r.below(30) == 0 ? static_cast<char>(r.below(256)) : static_cast<char>('a' + r.below(26));
    }
    // The single blank stands three times among the 17 separators, which makes it the likeliest.
    // Some separators hold no blank, so neighbouring letters may run on as one word.
    text += kSeparators[r.below(std::size(kSeparators))];
  }
  // The loop overshoots, and the cut can fall inside a word or a CR LF pair, so texts often end in
  // a tail that belongs to no sentence.
  text.resize(bytes);
  return text;
}

TEST(SentenceFinder, EverySentenceAndLongWordAsTheScannersRulesHaveThem) {
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    // Lengths run from 3 bytes (seed 286: 2002 % 2000 + 1) to 1996 (seed 285).
    const std::string text = generated_text(seed, 1 + seed * 7 % 2000);
    const auto expected = reference_findings(text);
    // Asking for long words as well must not change the sentences told, so each text is read both
    // ways.
    for (const bool words : {false, true}) {
      Recorder recorder;
      SentenceFinder finder(recorder, true, words);
      // Blocks of every size, so that sentences, words and CR LF pairs fall across their edges.
      Random r{seed * 31 + words};
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = std::min<std::size_t>(text.size() - at, 1 + r.below(200));
        // The blocks follow each other without a gap; the finder has to carry its state from one
        // to the next.
        finder.feed_block(reinterpret_cast<const std::uint8_t*>(text.data() + at), n);
        at += n;
      }
      // Ends the text; the findings and the tail figures are compared after this call.
      finder.finish();
      // An assertion that ends the test at the first text that differs, rather than printing
      // hundreds of long lists.
      ASSERT_EQ(described(recorder.found, true, words), described(expected.found, true, words));
      // Words after the last sentence are in no finding, so they are compared on their own.
      EXPECT_EQ(finder.tail_words(), expected.tail_words);
      EXPECT_EQ(finder.tail_long_words(), expected.tail_long_words);
    }
  }
}

TEST(SentenceFinder, LongWordsAloneAndPiecesOfADocument) {
  for (std::uint64_t seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE(seed);
    const std::string text = generated_text(seed, 50 + seed * 13 % 1000);
    const auto expected = reference_findings(text);
    Recorder alone;
    // Sentences are switched off here, so the long words must come out right without them.
    SentenceFinder words_only(alone, false, true);
    words_only.feed_block(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    words_only.finish();
    EXPECT_EQ(described(alone.found, false, true), described(expected.found, false, true));

    // The same text given as pieces of a document, places read from the document whole.
    Recorder pieces;
    SentenceFinder finder(pieces, true, false);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // The whole document is given before its pieces, and each piece then comes with its offset in
    // it. The pieces here leave no gaps, so the reference for the plain text still holds.
    finder.set_document(bytes, text.size());
    Random r{seed};
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t n = std::min<std::size_t>(text.size() - at, 1 + r.below(40));
      finder.feed(bytes + at, n, at);
      at += n;
    }
    finder.finish();
    EXPECT_EQ(described(pieces.found, true, false), described(expected.found, true, false));
  }
}

TEST(SentenceFinder, FiguresAddUpToTheTextsOwn) {
  for (std::uint64_t seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE(seed);
    const std::string text = generated_text(seed * 977, 20000);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // Counts the same bytes in one run from an empty tally, as the total that the sentences must
    // add up to.
    TallyCounter file{TextTally{}};
    file.count_run(bytes, text.size());
    for (const bool words : {false, true}) {
      Recorder recorder;
      SentenceFinder finder(recorder, true, words);
      finder.feed_block(bytes, text.size());
      finder.finish();
      // The sums start with the tail, because words after the last terminator are in no sentence
      // but are in the text's total.
      std::uint64_t sum_words = finder.tail_words(), sum_long = finder.tail_long_words();
      std::uint64_t sentences = 0;
      for (const ReferenceFinding& f : recorder.found) {
        // A long word told by itself is already in its sentence's figure, so adding it would count
        // it twice.
        if (!f.sentence) continue;
        sum_words += f.words;
        sum_long += f.long_words;
        ++sentences;
      }
      EXPECT_EQ(sum_words, file.words());
      EXPECT_EQ(sum_long, file.long_words());
      // A loose bound of one sentence per byte; the exact sentences are compared in the first
      // test.
      EXPECT_LE(sentences, text.size());
    }
  }
}

TEST(SentenceFinder, PlacesAfterEachKindOfLineEnd) {
  const std::string text = "One two.\r\nThree four.\rFive six.\n\n  Seven.\r\n\r\nEight";
  Recorder recorder;
  SentenceFinder finder(recorder, true, false);
  finder.feed_block(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  finder.finish();
  // "Eight" has no terminator and makes no sentence. The loop below indexes four findings, so a
  // wrong count must stop the test here.
  ASSERT_EQ(recorder.found.size(), 4u);
  const std::pair<std::uint64_t, std::uint64_t> places[] = {{1, 1}, {2, 1}, {3, 1}, {5, 3}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(recorder.found[i].line, places[i].first) << i;
    EXPECT_EQ(recorder.found[i].column, places[i].second) << i;
  }
  // The bytes start right after the previous terminator, line ends and blanks included, while the
  // place, 5:3, is that of the "S".
  EXPECT_EQ(recorder.found[3].bytes, "\n\n  Seven.");
  EXPECT_EQ(recorder.found[3].words, 2u);  // the two blanks before it are its words
  // A word is counted at its blank, and the tail "\r\n\r\nEight" has none.
  EXPECT_EQ(finder.tail_words(), 0u);
}

}  // namespace
}  // namespace scribo
