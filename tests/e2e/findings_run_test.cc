// The findings as the built program writes them: every sentence and long word of generated
// texts against a reference of the scanner's rules, in text and JSON; no byte a terminal acts
// on in its output whatever the file holds; Markdown's prose placed at its bytes in the source;
// and the README's editor and CI recipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/run_program.h"
#include "tests/support/findings_reference.h"

namespace scribo::e2e {
namespace {

using nlohmann::json;
using test_support::reference_findings;
using test_support::reference_index;
using test_support::reference_line;

// Runs the program on files in a directory of the test's own, with relative names, so the findings
// begin with the bare file name.
class Findings : public ::testing::Test {
 protected:
  ProgramRun run(const std::vector<std::string>& args) {
    Streams streams;
    streams.command = program_command();
    streams.command.insert(streams.command.end(), args.begin(), args.end());
    return run_headless("", streams, dir_.path());
  }
  TempDir dir_;
};

struct Random {
  std::uint64_t state;
  std::uint32_t below(std::uint32_t n) {
    // The sequence wraps modulo 2^64 and depends on the seed alone, so a failing text can be made
    // again from its seed. The upper bits are used because the low ones repeat quickly; n must not
    // be 0.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>((state >> 33) % n);
  }
};

// Prose with every kind of separator and line end, long words, UTF-8, controls and stray bytes.
std::string generated_text(std::uint64_t seed, std::size_t bytes) {
  Random r{seed};
  // Among the separators are an escape sequence, a C1 control in UTF-8, a lone 0xFF, a three-byte
  // character missing its last byte, and DEL, so the output has something to neutralise.
  static constexpr std::string_view kPieces[] = {
      " ",       " ",        " ",    "  ",       ". ",  "! ",  "? ",  ":",
      "; ",      "\r\n",     "\n",   "\r",       "\t",  ".\n", "...", " \xc3\xa9t\xc3\xa9",
      "\x1b[2J", "\xc2\x9b", "\xff", "\xe2\x82", "\x7f"};
  std::string text;
  while (text.size() < bytes) {
    // One word in four has 9 to 14 letters and the others 1 to 8, which puts long and short words
    // in the same text.
    const std::uint32_t length = r.below(4) == 0 ? 9 + r.below(6) : 1 + r.below(8);
    for (std::uint32_t i = 0; i < length; ++i) text += static_cast<char>('a' + r.below(26));
    // There are 21 pieces and the draw runs from 0 to 26. The six values past the end fall back to
    // piece 0, so with the three single blanks in the table a plain blank comes up 9 times in 27.
    const std::uint32_t k = r.below(std::size(kPieces) + 6);
    text += kPieces[k < std::size(kPieces) ? k : 0];
  }
  // The cut to size may fall inside a word or a UTF-8 character.
  text.resize(bytes);
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A last line without a newline is still returned, and a final newline does not add an empty
  // line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// No byte that a terminal acts on: no C0 control but the line ends, no DEL, no C1 in UTF-8.
void expect_inert(const std::string& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and would pass for control
    // characters below 0x20.
    const auto c = static_cast<unsigned char>(out[i]);
    ASSERT_FALSE((c < 0x20 && c != '\n') || c == 0x7F) << "byte " << i;
    // In UTF-8 the C1 controls are 0xC2 followed by 0x80 to 0x9F. So 0xC2 0x9B fails, while 0xC2
    // 0xA0, a no-break space, passes.
    if (c == 0xC2 && i + 1 < out.size()) {
      ASSERT_FALSE(static_cast<unsigned char>(out[i + 1]) < 0xA0) << "C1 at " << i;
    }
  }
}

TEST_F(Findings, EverySentenceAndLongWordAsTheReferenceHasThem) {
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    const std::string name = "T" + std::to_string(seed) + ".TXT";
    // The product and remainder are taken before the sum, so sizes stay between 200 and 6199
    // bytes: 1197 for seed 1, 1179 for seed 7.
    const std::string text = generated_text(seed, 200 + seed * 997 % 6000);
    dir_.write(name, text);
    const auto expected = reference_findings(text);

    // Every sentence with a blank (more than 0 words), every long word.
    std::string want, want_sentences;
    // A limit of 0 lists sentences with more than 0 words, so a sentence without a blank is left
    // out, while long words are kept whatever sentence they stand in.
    for (const auto& f : expected.found) {
      if (!f.sentence || f.words > 0) want += reference_line(name, f);
      if (f.sentence && f.words > 0) want_sentences += reference_line(name, f);
    }
    const ProgramRun plain = run({name});
    const ProgramRun listed = run({"--long-sentences", "0", "--long-words", name});
    // Findings are written before the file's report and leave it unchanged, so the plain run's
    // output must follow them exactly.
    EXPECT_EQ(listed.out, want + plain.out);
    EXPECT_EQ(listed.status, plain.status);
    expect_inert(listed.out);
    // Sentences alone are counted along the way: the report's figures are still the scanner's.
    EXPECT_EQ(run({"--long-sentences", "0", name}).out, want_sentences + plain.out);

    // The same findings as JSON objects, then the report's object.
    const ProgramRun objects = run({"--json", "--hard-sentences", "0", "--long-words", name});
    const std::vector<std::string> lines = lines_of(objects.out);
    std::size_t at = 0;
    for (const auto& f : expected.found) {
      // Sentences skipped here have no object in the output, so `at` must not advance for them or
      // all later comparisons would be off by one.
      if (f.sentence && f.words == 0) continue;
      // Stops the test before an index past the end if the program wrote too few lines.
      ASSERT_LT(at, lines.size());
      const json object = json::parse(lines[at++]);
      EXPECT_EQ(object["path"], name);
      EXPECT_EQ(object["line"], f.line);
      EXPECT_EQ(object["column"], f.column);
      if (f.sentence) {
        EXPECT_EQ(object["kind"], "sentence");
        EXPECT_EQ(object["words"], f.words);
        EXPECT_EQ(object["long_words"], f.long_words);
        EXPECT_FLOAT_EQ(object["reader_index"].get<float>(),
                        reference_index(f.words, f.long_words));
      } else {
        EXPECT_EQ(object["kind"], "long_word");
        EXPECT_EQ(object["length"], f.length);
      }
      // Ill-formed UTF-8 as U+FFFD, as the JSON library itself replaces it.
      const std::string folded = test_support::reference_folded(f.bytes);
      // By default dump throws on ill-formed UTF-8; the replace handler writes U+FFFD instead.
      // Parsing the result turns it back into a JSON string that can be compared.
      EXPECT_EQ(object["text"],
                json::parse(json(folded).dump(-1, ' ', false, json::error_handler_t::replace)));
    }
    // Exactly one line may remain after the findings, the report's object, which is told from them
    // by having no "kind".
    ASSERT_EQ(lines.size(), at + 1);
    EXPECT_FALSE(json::parse(lines[at]).contains("kind"));
    expect_inert(objects.out);
  }
}

TEST_F(Findings, FilesInOrderEachsFindingsBeforeItsReport) {
  // The blank after a terminator counts with the sentence it ends, so "Short one. " has 2 words
  // and the next sentence 8. Only the second is over the limit of 3, and the total is 10.
  dir_.write("a.txt", "Short one. A much longer sentence of seven words here. ");
  dir_.write("b.txt", "\n\n   Extraordinarily long words appear.\nnot ended");
  // A file without a sentence gets no report, but its long word is still listed, and its failure
  // goes to standard error.
  dir_.write("c.txt", "Nothing ends in it but internationalisation ");
  const ProgramRun r = run({"--long-sentences", "3", "--long-words", "a.txt", "c.txt", "b.txt"});
  EXPECT_EQ(r.out,
            "a.txt:1:12: sentence of 8 words, 0 long, reader index 3.2: A much longer sentence "
            "of seven words here.\n"
            "File title: a.txt\n"
            "Total words: 10\n"
            "Total sentences: 2\n"
            "Average Words/Sentence: 5\n"
            "Long words: 0\n"
            "Reader index level: 2\n"
            "\n"
            "c.txt:1:24: long word of 20 characters: internationalisation\n"
            "\n"
            "b.txt:3:4: sentence of 6 words, 1 long, reader index 9.07: Extraordinarily long "
            "words appear.\n"
            "b.txt:3:4: long word of 15 characters: Extraordinarily\n"
            "File title: b.txt\n"
            "Total words: 7\n"
            "Total sentences: 1\n"
            "Average Words/Sentence: 7\n"
            "Long words: 1\n"
            "Reader index level: 8.51\n");
  EXPECT_EQ(r.err, "scribometrix: c.txt: no sentence ends in it, so it has no reader index\n");
  EXPECT_EQ(r.status, 1);

  const ProgramRun bad = run({"--hard-sentences", "twelve", "a.txt"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  // Only the first line is compared, as the usage hint follows it.
  EXPECT_EQ(bad.err.substr(0, bad.err.find('\n')),
            "scribometrix: invalid reader index limit 'twelve'");
}

TEST_F(Findings, BadInputStaysInertAndCountsAsTheScanner) {
  std::string binary;
  Random r{7};
  for (int i = 0; i < 300000; ++i) binary += static_cast<char>(r.below(256));
  // Ten mebibytes without a blank, then a terminal's title-setting sequence that must not reach
  // the output as it stands.
  std::string long_line = "Start " + std::string(10 * 1024 * 1024, 'x') + "\x1b]0;owned\x07 end. ";
  for (const auto& [name, content] : {std::pair<std::string, std::string>{"bin", binary},
                                      {"line", long_line},
                                      // past the counters' limit
                                      {"blanks", std::string(16777300, ' ') + "end. "}}) {
    SCOPED_TRACE(name);
    std::string no_stop = content;
    // Otherwise the text would end at the first byte 26, which the random bytes are all but sure
    // to contain.
    std::replace(no_stop.begin(), no_stop.end(), '\x1a', 'z');  // the whole file counts
    dir_.write(name, no_stop);
    const ProgramRun plain = run({name});
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--long-sentences", "0", "--long-words"},
          std::vector<std::string>{"--hard-sentences", "0"}}) {
      std::vector<std::string> args = options;
      args.push_back(name);
      const ProgramRun listed = run(args);
      expect_inert(listed.out);
      // Must hold before the subtraction below: the sizes are unsigned, so a shorter output would
      // wrap to a huge offset and substr would throw.
      ASSERT_GE(listed.out.size(), plain.out.size());
      EXPECT_EQ(listed.out.substr(listed.out.size() - plain.out.size()), plain.out);
      EXPECT_EQ(listed.status, plain.status);
    }
    const ProgramRun objects = run({"--json", "--long-sentences", "0", "--long-words", name});
    expect_inert(objects.out);
    for (const std::string& line : lines_of(objects.out)) {
      // Accept only checks the syntax and does not throw, so each bad line is reported and the
      // loop goes on.
      EXPECT_TRUE(json::accept(line)) << line;
    }
  }
}

TEST_F(Findings, MarkdownCountsItsProseAtItsBytes) {
  // Terminators are planted in the front matter, the code span, the link's address and the fenced
  // block, and none of them may end a sentence. The heading has no terminator, so it runs on into
  // the paragraph below it. The third sentence is the table's, too short for the limit of 4.
  const std::string readme =
      "---\n"
      "title: Front matter. Not counted.\n"
      "---\n"
      "# The title\n"
      "\n"
      "Run `make test; make lint.` and see [the guide](https://example.org/a/very/long/path).\n"
      "\n"
      "```sh\n"
      "cmake -S . -B build; cmake --build build\n"
      "```\n"
      "\n"
      "> A quoted sentence that runs\n"
      ">   over two lines.\n"
      "\n"
      "| Option | Meaning |\n"
      "|---|---|\n"
      "| --json | objects. |\n";
  dir_.write("README.md", readme);
  const ProgramRun r = run({"--markdown", "--long-sentences", "4", "README.md"});
  EXPECT_EQ(r.out,
            "README.md:4:3: sentence of 8 words, 0 long, reader index 3.2: The title Run and see "
            "the guide.\n"
            "README.md:12:3: sentence of 8 words, 0 long, reader index 3.2: A quoted sentence "
            "that runs over two lines.\n"
            "File title: README.md\n"
            "Total words: 20\n"
            "Total sentences: 3\n"
            "Average Words/Sentence: 6\n"
            "Long words: 0\n"
            "Reader index level: 2.67\n");
  EXPECT_EQ(r.status, 0);

  // A file that is not UTF-8 is read as bytes; without --markdown the same file is plain text.
  dir_.write("latin1.md", "Caf\xe9 cr\xe8me, tr\xe8s bien. `x; y.`\n");
  // With --markdown the code span is left out and only the full stop after "bien" counts. Read as
  // plain text, the semicolon and the full stop inside the span count too, which makes three.
  const ProgramRun bytes = run({"--markdown", "--long-words", "latin1.md"});
  EXPECT_EQ(bytes.status, 0);
  EXPECT_NE(bytes.out.find("Total sentences: 1\n"), std::string::npos) << bytes.out;
  const ProgramRun plain = run({"latin1.md"});
  EXPECT_NE(plain.out.find("Total sentences: 3\n"), std::string::npos) << plain.out;
}

// The README's recipe for CI annotations, through jq itself.
TEST_F(Findings, JsonFindingsBecomeCiAnnotationsThroughJq) {
  // Five blanks inside the first sentence and the one after its full stop make 6 words, just over
  // the limit of 5; "Short. " has 1 and stays out.
  dir_.write("doc.txt", "One two three four five six. Short. ");
  // In jq, select(.kind) drops the report's object, which has no such member, so only findings
  // become annotations.
  const std::string script =
      "cd '" + dir_.path() + "' && '" + program_command().back() +
      "' --json --long-sentences 5 doc.txt | jq -r 'select(.kind) | "
      "\"::warning file=\\(.path),line=\\(.line),col=\\(.column)::\\(.text)\"'";
  Streams streams;
  streams.command = {"/bin/sh", "-c", script};
  const ProgramRun r = run_headless("", streams, dir_.path());
  EXPECT_EQ(r.out, "::warning file=doc.txt,line=1,col=1::One two three four five six.\n");
  // The shell returns the status of the last command in the pipe, so this is jq's status and not
  // the program's.
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace scribo::e2e
