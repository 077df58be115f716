// The findings for writers: the long and hard sentences and the long words of a file, each a
// line at PATH:LINE:COLUMN (or a JSON object), written as they are found.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/sentence_finder.h"
#include "numbers/number.h"

namespace scribo {

// Which findings the command line asks for.
struct FindingOptions {
  std::optional<Number> long_sentences;  // --long-sentences N: more than N words
  std::optional<Number> hard_sentences;  // --hard-sentences X: a reader index above X
  bool long_words = false;               // --long-words
  bool sentences() const { return long_sentences.has_value() || hard_sentences.has_value(); }
  bool any() const { return sentences() || long_words; }
};

// The path as findings and reports write it.
std::string shown_path(std::string_view path);

// A finding's text as a terminal may be shown it: each run of blanks, tabs, CRs and LFs as one
// blank and none at either end; well-formed UTF-8 as it stands but for the control characters
// (C0, DEL and C1), which are written "\xhh" a byte at a time, as is every byte that is not
// part of well-formed UTF-8.
std::string shown_text(std::string_view bytes);

// The same text folded but not escaped: the bytes a JSON string is made of.
std::string folded_text(std::string_view bytes);

// The findings of one file: selects what the options ask for and writes each as one line
// through `write`, in text or JSON.
class FindingWriter : public FindingSink {
 public:
  FindingWriter(std::string_view path, const FindingOptions& options, bool json,
                std::function<void(std::string_view)> write);
  bool wants_sentence(std::uint32_t words, std::uint32_t long_words) const override;
  std::uint32_t fewest_words_wanted() const override;
  void sentence(const FoundSentence& found) override;
  void long_word(const FoundWord& found) override;

 private:
  // The sentence's own reader index when the options select it.
  std::optional<Number> selected(std::uint32_t words, std::uint32_t long_words) const;

  std::string_view path_;
  const FindingOptions& options_;
  bool json_;
  std::function<void(std::string_view)> write_;
};

}  // namespace scribo
