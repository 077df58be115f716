// The prose of Markdown documents: what a reader sees is counted, with a blank for each line
// break and block end, and every piece placed at its own bytes in the source.
#include "cli/markdown_prose.h"

#include <gtest/gtest.h>

#include <string>

namespace scribo {
namespace {

// The prose as one text, each piece checked against the bytes at its offset.
std::string prose_of(std::string_view document) {
  std::string prose;
  std::uint64_t last = 0;
  read_markdown_prose(document, [&](std::string_view piece, std::uint64_t offset) {
    EXPECT_GE(offset, last) << "pieces in the document's order";
    EXPECT_LE(offset, document.size());
    last = offset;
    // All but blanks and decoded entities are the bytes at their offset.
    if (piece != " " && document[offset] != '&') {
      EXPECT_EQ(document.substr(offset, piece.size()), piece) << "a piece at its bytes";
    }
    prose += piece;
  });
  return prose;
}

TEST(MarkdownProse, OnlyWhatAReaderSeesIsProse) {
  const struct {
    const char* document;
    const char* prose;
  } cases[] = {
      {"Plain text.\n", "Plain text. "},
      {"One\ntwo  \nthree\\\nfour\n", "One two three four "},  // soft and hard breaks
      {"# Title\nText.\n", "Title Text. "},                    // a heading ends with a blank
      {"Title\n=====\n\nText.\n", "Title Text. "},
      {"---\ntitle: A. B.\n---\nText.\n", "Text. "},  // front matter
      {"---\nno end of it.\n", "no end of it. "},     // a thematic break and a paragraph
      {"Text.\n\n---\nMore.\n", "Text. More. "},
      {"A `code; span.` here.\n", "A  here. "},  // the blanks around it stay
      {"```\nfenced; code.\n```\nAfter.\n", "After. "},
      {"    indented; code.\n\nAfter.\n", "After. "},
      {"<div>\nraw; html.\n</div>\n\nAfter.\n", "After. "},
      {"A <b>bold</b> word.\n", "A bold word. "},
      {"A <!-- hidden. --> word.\n", "A  word. "},
      {"See [the text](http://x.org/a.b \"A title.\") here.\n", "See the text here. "},
      {"See [ref] here.\n\n[ref]: http://x.org/a.b \"Title.\"\n", "See ref here. "},
      {"Go <http://x.org/a.b> now.\n", "Go  now. "},  // an autolink
      {"Mail <a@b.org>.\n", "Mail . "},
      {"![An image. Described](p.png \"T.\")\n", "An image. Described "},
      {"*Emphasis* and **strong**.\n", "Emphasis and strong. "},
      {"> Quoted. Still\n> quoted.\n", "Quoted. Still quoted. "},
      {"- one\n- two\n  - three\n", "one two three "},      // tight items
      {"- one\n\n- two\n", "one two "},                     // loose: paragraphs
      {"| A | B |\n|---|---|\n| c. | d |\n", "A B c. d "},  // table cells
      {"Tom &amp; Jerry &#46; &eacute;.\n", "Tom & Jerry . \xc3\xa9. "},
      {"Not \xff UTF-8.\n", "Not \xff UTF-8. "},  // read as bytes
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(prose_of(c.document), c.prose) << c.document;
  }
}

TEST(MarkdownProse, WhatIsNotProseChangesNothing) {
  const std::string prose = prose_of("# Title\n\nSee [the guide](g) now.\n\nEnd here.\n");
  for (const char* document : {
           "---\nkey: a. b; c:\n---\n# Title\n\nSee [the guide](g) now.\n\nEnd here.\n",
           "# Title\n\nSee [the guide](https://example.org/a.b;c \"T. t.\") now.\n\nEnd here.\n",
           "# Title\n\n```\ncode; here.\n```\n\nSee [the guide](g) now.\n\nEnd here.\n",
           "# Title\n\n<!-- a. b. -->\n\nSee [the guide](g) now.\n\n<div>\nx. y.\n</div>\n\nEnd "
           "here.\n",
           "# Title\n\nSee [the guide][g] now.\n\n[g]: https://x.org/a.b \"Title. Two.\"\n\nEnd "
           "here.\n",
       }) {
    EXPECT_EQ(prose_of(document), prose) << document;
  }
}

TEST(MarkdownProse, ABlockQuotesTextIsPlacedAtItsBytes) {
  const std::string document = "Intro.\n\n> First line\n>   goes on. Next.\n";
  std::vector<std::pair<std::string, std::uint64_t>> pieces;
  read_markdown_prose(document, [&](std::string_view piece, std::uint64_t offset) {
    if (piece != " ") pieces.emplace_back(piece, offset);
  });
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[1], (std::pair<std::string, std::uint64_t>{"First line", 10}));
  EXPECT_EQ(pieces[2], (std::pair<std::string, std::uint64_t>{"goes on. Next.", 25}));
}

}  // namespace
}  // namespace scribo
