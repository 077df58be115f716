// The tally counter's words, sentences and long words, and where its counters stop growing.
#include "analysis/tally_counter.h"

#include <gtest/gtest.h>

#include <string>

namespace scribo {
namespace {

TextTally tally_of(const std::string& text) {
  TextTally tally;
  TallyCounter counter(tally);
  for (unsigned char c : text) counter.count(c);
  counter.store_into(tally);
  return tally;
}

struct TallyCase {
  std::string text;
  float words, sentences, long_words, word_length;
};

TEST(TallyCounterTest, CountsWordsSentencesAndLongWords) {
  const TallyCase cases[] = {
      {"It is. Done. ", 3, 2, 0, 0},
      {"Extraordinarily long. ", 2, 1, 1, 0},
      {"abcdefghij ", 1, 0, 0, 0},     // ten characters are not long
      {"abcdefghijk ", 1, 0, 1, 0},    // eleven are
      {"abcdefghij, ", 1, 0, 1, 0},    // a trailing comma counts
      {"a  b", 2, 0, 0, 1},            // two blanks are two words; the last word none
      {"end\r\nnext ", 1, 0, 0, 0},    // line ends join the words: 9 characters
      {"ends\r\nnexts ", 1, 0, 1, 0},  // 9 letters and CR LF: long
      {"Wait...", 0, 3, 0, 0},         // an ellipsis is three sentences
      {"e.g. so", 1, 2, 0, 2},
      {std::string("\t\0\xff\x1a", 4), 0, 0, 0, 4},  // every other byte counts towards the word
      {"abcdefghijk.", 0, 1, 1, 0},                  // a terminator ends the word for the long test
  };
  for (const TallyCase& c : cases) {
    TextTally t = tally_of(c.text);
    EXPECT_EQ(t.words, c.words) << c.text;
    EXPECT_EQ(t.sentences, c.sentences) << c.text;
    EXPECT_EQ(t.long_words, c.long_words) << c.text;
    EXPECT_EQ(t.word_length, c.word_length) << c.text;
  }
}

// The counters stop where single-precision values stop growing by one.
TEST(TallyCounterTest, CountersStopAt16777216) {
  TextTally tally;
  tally.words = 16777215.0f;
  tally.word_length = 16777216.0f;
  TallyCounter counter(tally);
  counter.count(' ');  // words reaches the limit; word_length +1 stays, -1, then long, then 0
  counter.count(' ');
  counter.store_into(tally);
  EXPECT_EQ(tally.words, 16777216.0f);
  EXPECT_EQ(tally.long_words, 1.0f);
  EXPECT_EQ(tally.word_length, 0.0f);

  TextTally at_limit;
  at_limit.word_length = 16777216.0f;
  TallyCounter letters(at_limit);
  letters.count('a');
  letters.store_into(at_limit);
  EXPECT_EQ(at_limit.word_length, 16777216.0f);
}

}  // namespace
}  // namespace scribo
