// The findings as a writer reads them: the shown text that no terminal acts on, the selection of
// sentences and the exact lines in text and JSON, and the options' number grammar.
#include "cli/findings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace scribo {
namespace {

TEST(Findings, ShownTextFoldsBlanksAndEscapesWhatATerminalActsOn) {
  // An empty shown or folded means that this text isn't checked for the case. The "bad" case
  // leaves both empty; its expected text stands after the loop.
  const struct {
    std::string bytes, shown, folded;
  } cases[] = {
      {"  One \t\r\n two.  ", "One two.", "One two."},
      {"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80",
       ""},
      {"a\x1b[31mb\x7f\x01", "a\\x1b[31mb\\x7f\\x01", ""},
      {"c1 \xc2\x9b x \xc2\xa0", "c1 \\xc2\\x9b x \xc2\xa0", ""},  // CSI, then a no-break space
      {"bad \xff\xfe \xc3 \xe2\x82 \xed\xa0\x80 \xf4\x90\x80\x80", "", ""},
      {"back\\slash \"q\"", "back\\slash \"q\"", ""},
      {std::string("nul\0end", 7), "nul\\x00end", ""},
  };
  for (const auto& c : cases) {
    // Skips a case without an expected text, which would otherwise be compared with an empty
    // string.
    if (!c.shown.empty()) {
      EXPECT_EQ(shown_text(c.bytes), c.shown) << c.bytes;
    }
    if (!c.folded.empty()) {
      EXPECT_EQ(folded_text(c.bytes), c.folded) << c.bytes;
    }
  }
  // Each maximal ill-formed subsequence, byte by byte.
  EXPECT_EQ(shown_text("bad \xff\xfe \xc3 \xe2\x82 \xed\xa0\x80 \xf4\x90\x80\x80"),
            "bad \\xff\\xfe \\xc3 \\xe2\\x82 \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80");
}

// The lines written for a few sentences and words.
std::vector<std::string> written(const FindingOptions& options, bool json) {
  // Declared before the writer, whose callback refers to it; each line is copied into a string as
  // it arrives.
  std::vector<std::string> lines;
  FindingWriter writer("dir/a.md", options, json,
                       [&](std::string_view line) { lines.emplace_back(line); });
  // 9 words, 1 long: index 4.4 + 11.11 x .4 = 8.04; 2 words, 0 long: .8; no blank: no index.
  writer.sentence({{3, 7}, 9, 1, "  The sentence\r\n with\x1b nine words, one extraordinary. "});
  // Two words and no long one: .4 x 2 = .8, the value that the limits of .8 and .79 are tried
  // against below.
  writer.sentence({{4, 1}, 2, 0, "Two words. "});
  // Has no words and so no index, which must keep it out even when the index limit is 0.
  writer.sentence({{4, 12}, 0, 0, "Alone."});
  writer.long_word({{5, 2}, 13, "\nextra\xffordinar"});
  return lines;
}

TEST(Findings, LinesAtTheirPlacesAsCompilersWriteThem) {
  FindingOptions options;
  // The limit itself isn't enough: the sentence of 2 words stays out and the one of 9 is written.
  options.long_sentences = 2;
  options.long_words = true;
  // The index is .4 x 9 + .4 x 11.11 = 8.04, where 11.11 is one long word in nine as a percentage.
  // The blanks at both ends are gone, and CR LF with the blank before it has become one blank.
  EXPECT_EQ(written(options, false),
            (std::vector<std::string>{
                "dir/a.md:3:7: sentence of 9 words, 1 long, reader index 8.04: The sentence with"
                "\\x1b nine words, one extraordinary.\n",
                "dir/a.md:5:2: long word of 13 characters: extra\\xffordinar\n"}));
  EXPECT_EQ(written(options, true),
            (std::vector<std::string>{
                R"({"path":"dir/a.md","line":3,"column":7,"kind":"sentence","words":9,)"
                R"("long_words":1,"reader_index":8.04,"text":"The sentence with\u001b nine )"
                R"(words, one extraordinary."})"
                "\n",
                R"({"path":"dir/a.md","line":5,"column":2,"kind":"long_word","length":13,)"
                R"("text":"extra\ufffdordinar"})"
                "\n"}));

  // Selected by both options, a sentence is written once; one without a blank has no index.
  FindingOptions both;
  // The sentences of 9 and 2 words pass both limits, yet two lines are expected, not four. Long
  // words weren't asked for, so none is written.
  both.long_sentences = 1;
  both.hard_sentences = 0;
  const std::vector<std::string> lines = written(both, false);
  // Stops here on a wrong count, because the next line reads the second element.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "dir/a.md:4:1: sentence of 2 words, 0 long, reader index .8: Two words.\n");

  FindingOptions hard;
  hard.hard_sentences = 0.8f;  // above it, not at it
  EXPECT_EQ(written(hard, false).size(), 1u);
  // Just below .8, so the sentence of two words now joins the one of nine; the one without an
  // index still stays out.
  hard.hard_sentences = 0.79f;
  EXPECT_EQ(written(hard, false).size(), 2u);
}

TEST(Findings, OptionsTakeTheLimitsNumberGrammar) {
  // The strings and pointers are static because the parsed line may refer to its arguments after
  // the lambda returns. Each call replaces them, so a line has to be checked before the next
  // parse.
  auto parse = [](std::vector<std::string> args) {
    static std::vector<std::string> kept;
    kept = std::move(args);
    kept.insert(kept.begin(), "scribometrix");
    static std::vector<char*> argv;
    // The vector outlives the call and would otherwise still hold pointers to the previous
    // arguments.
    argv.clear();
    for (std::string& a : kept) argv.push_back(a.data());
    argv.push_back(nullptr);
    return parse_command_line(static_cast<int>(kept.size()), argv.data());
  };
  // One limit has its value in the next argument and the other after "=". The fields of this line
  // are read before parse is called again.
  const CommandLine line =
      parse({"--long-sentences", "25", "--hard-sentences=12.5", "--long-words", "--markdown", "a"});
  EXPECT_EQ(line.action, CommandLine::Action::kAnalyse);
  EXPECT_EQ(line.findings.long_sentences, 25.0f);
  EXPECT_EQ(line.findings.hard_sentences, 12.5f);
  EXPECT_TRUE(line.findings.long_words);
  EXPECT_TRUE(line.markdown);
  EXPECT_FALSE(parse({"a"}).findings.any());
  // A word limit may be a fraction and may begin with its point.
  EXPECT_EQ(parse({"--long-sentences", ".5", "a"}).findings.long_sentences, 0.5f);
  // Signs, exponents and a second point are refused. An empty argument is an invalid value, while
  // an option at the very end lacks its argument, and the two complaints differ.
  const struct {
    std::vector<std::string> args;
    const char* complaint;
  } errors[] = {
      {{"--long-sentences", "x", "a"}, "invalid word count 'x'"},
      {{"--long-sentences=-1", "a"}, "invalid word count '-1'"},
      {{"--long-sentences", "1e3", "a"}, "invalid word count '1e3'"},
      {{"--hard-sentences", "", "a"}, "invalid reader index limit ''"},
      {{"--hard-sentences", "1.2.3", "a"}, "invalid reader index limit '1.2.3'"},
      {{"a", "--long-sentences"}, "option '--long-sentences' requires an argument"},
      {{"--long-words=1", "a"}, "option '--long-words' doesn't allow an argument"},
  };
  for (const auto& e : errors) {
    const CommandLine bad = parse(e.args);
    EXPECT_EQ(bad.action, CommandLine::Action::kUsageError) << e.complaint;
    EXPECT_EQ(bad.complaint, e.complaint);
  }
}

}  // namespace
}  // namespace scribo
