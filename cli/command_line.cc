// The command line's options, its per-file loop, its messages on standard error and its
// exit status.

#include "cli/command_line.h"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "analysis/host_file_count.h"
#include "analysis/report.h"
#include "analysis/sentence_finder.h"
#include "cli/file_report.h"
#include "cli/findings.h"
#include "cli/markdown_prose.h"
#include "errors/error_code.h"
#include "host/host_error.h"
#include "host/host_files.h"
#include "numbers/numbers.h"
#include "pc/program_name.h"
#include "posix/descriptor_io.h"
#include "posix/host_files_posix.h"
#include "posix/process_ends.h"

namespace scribo {
namespace {

// The synopsis, after "Usage: " and after "  or:  ".
constexpr std::string_view kSynopsis = " [--json] [--max-index N] FILE...\n";

std::string usage_line() {
  return "Usage: " + std::string(kProgramName) + std::string(kSynopsis);
}

std::string help_text() {
  std::string text = usage_line();
  text += "  or:  ";
  text += kProgramName;
  text +=
      "\n"
      "Report the words, sentences, long words and reader index level of each FILE.\n"
      "With no arguments, run the full-screen session.\n"
      "With FILE -, read standard input.\n"
      "\n"
      "  --json           one JSON object per file, one per line, for the report\n"
      "  --max-index N    fail a file whose reader index level is above N\n"
      "  --long-sentences N  list each sentence of more than N words\n"
      "  --hard-sentences X  list each sentence whose own reader index is above X\n"
      "  --long-words     list each long word\n"
      "  --markdown       count only the prose of Markdown files (CommonMark, with\n"
      "                   GitHub's tables): no code, HTML, link targets or front matter\n"
      "  --help           display this help and exit\n"
      "  --version        output version information and exit\n"
      "\n"
      "A blank counts a word; each of . ! ? : ; counts a sentence; a word of 11 or\n"
      "more characters is long. The reader index level is 0.4 x (words / sentences\n"
      "+ 100 x long words / words), rounded to two decimals. A byte 26 ends the text\n"
      "of a file on disk; a pipe, a terminal or a device is read to its end.\n"
      "\n"
      "Exit status: 0 if every FILE was read and scored (and none is above N),\n"
      "1 if any could not be read or scored or is above N, 2 for a usage error.\n"
      "\n"
      "Example, in CI: ";
  text += kProgramName;
  text += " --max-index 12 docs/*.txt\n";
  text +=
      "\n"
      "Finding what to fix: each finding is a line FILE:LINE:COLUMN: ..., before its\n"
      "file's report, as compilers write them, so editors jump to each in turn:\n"
      "  vim -q <(scribometrix --long-sentences 25 docs/*.md)\n"
      "  M-x compile RET scribometrix --markdown --long-sentences 25 README.md (Emacs)\n"
      "With --json each finding is a JSON object, \"kind\" \"sentence\" or \"long_word\".\n";
  return text;
}

enum LongOption {
  kJson = 256,
  kMaxIndex,
  kHelpOption,
  kVersionOption,
  kLongSentences,
  kHardSentences,
  kLongWords,
  kMarkdown
};

const option kLongOptions[] = {
    {"json", no_argument, nullptr, kJson},
    {"max-index", required_argument, nullptr, kMaxIndex},
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {"long-sentences", required_argument, nullptr, kLongSentences},
    {"hard-sentences", required_argument, nullptr, kHardSentences},
    {"long-words", no_argument, nullptr, kLongWords},
    {"markdown", no_argument, nullptr, kMarkdown},
    {nullptr, 0, nullptr, 0},
};

const char* long_name(int value) {
  for (const option& o : kLongOptions) {
    if (o.name != nullptr && o.val == value) return o.name;
  }
  return "";
}

// A limit is a plain decimal number: digits, at most one point, at least one digit.
bool plain_decimal(std::string_view text) {
  bool digit = false, point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

CommandLine usage_error(std::string complaint) {
  CommandLine line;
  line.action = CommandLine::Action::kUsageError;
  line.complaint = std::move(complaint);
  return line;
}

// Standard output, gathered: written when a good deal has gathered, before a message goes to
// standard error (so the two keep their order where they meet), and at the end. A standard
// output that cannot be written ends the run at once.
class Output {
 public:
  Output() : terminal_(::isatty(STDOUT_FILENO) == 1) {}
  void write(std::string_view text) {
    held_ += text;
    if (terminal_ || held_.size() >= kFlushBytes) flush();
  }
  void flush() {
    if (held_.empty()) return;
    if (const int error = write_fully(STDOUT_FILENO, held_.data(), held_.size()); error != 0) {
      stop_on_standard_output_failure(error);
    }
    held_.clear();
  }
  void message(std::string_view path, std::string_view text) {
    flush();
    std::string line(kProgramName);
    line += ": ";
    line += path;
    line += ": ";
    line += text;
    line += '\n';
    write_fully(STDERR_FILENO, line.data(), line.size());
  }

 private:
  static constexpr std::size_t kFlushBytes = 64 * 1024;
  std::string held_;
  bool terminal_;
};

void write_to(int fd, std::string_view text) {
  write_fully(fd, text.data(), text.size());
}

// One file read and scored, or why not.
struct Outcome {
  std::optional<FileFigures> figures;
  std::string reason;
};

// `findings` is told of the file's sentences and long words as they are read.
Outcome analyse(std::string_view path, bool markdown, FindingSink* findings,
                const FindingOptions& asked) {
  FileFigures figures;
  std::uint64_t counted = 0;
  try {
    std::unique_ptr<HostFile> file =
        path == "-" ? standard_input_file() : open_host_path(std::string(path));
    std::optional<SentenceFinder> finder;
    if (findings != nullptr) finder.emplace(*findings, asked.sentences(), asked.long_words);
    SentenceFinder* const finding = finder ? &*finder : nullptr;
    counted = markdown ? count_markdown_file(*file, figures.tally, finding)
                       : count_host_file(*file, figures.tally, finding);
    file->close();
  } catch (const HostError& e) {
    return {std::nullopt, std::strerror(e.error())};
  }
  if (counted == 0) return {std::nullopt, "it holds no text, so it has no reader index"};
  // The report's own arithmetic; its division faults are the files that cannot be scored.
  try {
    figures.reader_index = compute_reader_index(figures.tally);
    figures.average_words_per_sentence = average_words_per_sentence(figures.tally);
  } catch (const ErrorRaised&) {
    if (figures.tally.sentences == 0) {
      return {std::nullopt, "no sentence ends in it, so it has no reader index"};
    }
    return {std::nullopt, "no blank in it, so it has no words and no reader index"};
  }
  return {figures, ""};
}

}  // namespace

CommandLine parse_command_line(int argc, char* argv[]) {
  CommandLine line;
  opterr = 0;  // the complaints are the program's own
  optind = 0;  // from the start, whatever was parsed before
  for (;;) {
    const int c = getopt_long(argc, argv, ":", kLongOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case kJson:
        line.json = true;
        break;
      case kMaxIndex: {
        const std::string_view text = optarg;
        if (!plain_decimal(text)) {
          return usage_error("invalid reader index limit '" + std::string(text) + "'");
        }
        line.has_limit = true;
        line.limit = std::strtof(optarg, nullptr);
        line.limit_text = text;
        break;
      }
      case kLongSentences:
      case kHardSentences: {
        const std::string_view text = optarg;
        if (!plain_decimal(text)) {
          return usage_error(std::string(c == kLongSentences ? "invalid word count '"
                                                             : "invalid reader index limit '") +
                             std::string(text) + "'");
        }
        (c == kLongSentences ? line.findings.long_sentences : line.findings.hard_sentences) =
            std::strtof(optarg, nullptr);
        break;
      }
      case kLongWords:
        line.findings.long_words = true;
        break;
      case kMarkdown:
        if (!markdown_available()) return usage_error("this build reads no Markdown");
        line.markdown = true;
        break;
      case kHelpOption:
        line.action = CommandLine::Action::kHelp;
        return line;
      case kVersionOption:
        line.action = CommandLine::Action::kVersion;
        return line;
      case ':':
        return usage_error("option '--" + std::string(long_name(optopt)) +
                           "' requires an argument");
      default: {
        if (optopt >= kJson) {
          return usage_error("option '--" + std::string(long_name(optopt)) +
                             "' doesn't allow an argument");
        }
        if (optopt != 0) {
          return usage_error("invalid option -- '" + std::string(1, static_cast<char>(optopt)) +
                             "'");
        }
        const std::string_view option = argv[optind - 1];
        const std::string_view name = option.substr(0, option.find('='));
        return usage_error("unrecognized option '" + std::string(name) + "'");
      }
    }
  }
  if (optind >= argc) return usage_error("missing file operand");
  line.paths = std::span<char* const>(argv + optind, static_cast<std::size_t>(argc - optind));
  return line;
}

int run_command_line(int argc, char* argv[], const ProgramIdentity& identity) {
  const CommandLine line = parse_command_line(argc, argv);
  Output out;
  switch (line.action) {
    case CommandLine::Action::kHelp:
      out.write(help_text());
      out.flush();
      return 0;
    case CommandLine::Action::kVersion: {
      std::string text(kProgramName);
      text += ' ';
      text += identity.version;
      text += "\nCopyright (c) ";
      text += identity.copyright;
      text += '\n';
      text += identity.licence;
      text += ": you are free to use, change and redistribute it. There is NO WARRANTY.\n";
      out.write(text);
      out.flush();
      return 0;
    }
    case CommandLine::Action::kUsageError: {
      std::string text(kProgramName);
      text += ": " + line.complaint + "\n";
      text += usage_line();
      text += "Try '";
      text += kProgramName;
      text += " --help' for more information.\n";
      write_to(STDERR_FILENO, text);
      return 2;
    }
    case CommandLine::Action::kAnalyse:
      break;
  }

  bool all_passed = true;
  bool first_report = true;
  for (const std::string_view path : line.paths) {
    if (path == "-") out.flush();  // what came before is seen while standard input is typed
    // The blank line between two files' reports comes before the second's findings.
    bool separated = first_report || line.json;
    auto write_finding = [&](std::string_view text) {
      if (!separated) out.write("\n");
      separated = true;
      first_report = false;
      out.write(text);
    };
    std::optional<FindingWriter> findings;
    if (line.findings.any()) findings.emplace(path, line.findings, line.json, write_finding);
    const Outcome outcome =
        analyse(path, line.markdown, findings ? &*findings : nullptr, line.findings);
    if (!outcome.figures) {
      all_passed = false;
      if (line.json) out.write(failure_json(path, outcome.reason));
      out.message(path, outcome.reason);
      continue;
    }
    const FileFigures& figures = *outcome.figures;
    std::optional<bool> above;
    if (line.has_limit) {
      above = compare_numbers(figures.reader_index, line.limit) == Comparison::kGreater;
    }
    if (line.json) {
      out.write(report_json(path, figures, above));
    } else {
      if (!separated) out.write("\n");
      out.write(report_lines(path, figures));
    }
    first_report = false;
    if (above.value_or(false)) {
      all_passed = false;
      out.message(
          path, "reader index " + figure_text(figures.reader_index) + " above " + line.limit_text);
    }
  }
  out.flush();
  return all_passed ? 0 : 1;
}

}  // namespace scribo
