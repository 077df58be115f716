// The command line's options, its help and version, and its usage errors.

#include "cli/command_line.h"

#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <optional>

#include "cli/file_run.h"
#include "cli/line_output.h"
#include "cli/markdown_prose.h"
#include "cli/quoted_name.h"
#include "pc/program_name.h"
#include "posix/descriptor_io.h"

namespace scribo {
namespace {

// The synopsis, after "Usage: " and after "  or:  ".
constexpr std::string_view kSynopsis = " [OPTION]... FILE...\n";

// Both the help and the usage errors start from this line, which already ends in a newline through
// kSynopsis.
std::string usage_line() {
  return "Usage: " + std::string(kProgramName) + std::string(kSynopsis);
}

std::string help_text() {
  const std::string name(kProgramName);
  std::string text = usage_line();
  text += "  or:  " + name + " [OPTION]... --files0-from=F\n";
  text += "  or:  " + name + "\n";
  // Adjacent literals are joined before any + applies, so the name is spliced in only where a plus
  // stands on each side of it. The examples thus follow kProgramName, but the option list is plain
  // text: an option added to kLongOptions has to be added here by hand.
  text +=
      "Report the words, sentences, long words and reader index level of each FILE.\n"
      "With no arguments, run the full-screen session.\n"
      "With FILE -, read standard input.\n"
      "\n"
      "      --json             one JSON object per file, one per line, for the report\n"
      "      --max-index N      fail a file whose reader index level is above N\n"
      "      --long-sentences N list each sentence of more than N words\n"
      "      --hard-sentences X list each sentence whose own reader index is above X\n"
      "      --long-words       list each long word\n"
      "      --markdown         count only the prose of Markdown files (CommonMark, with\n"
      "                           GitHub's tables): no code, HTML, link targets or\n"
      "                           front matter\n"
      "  -r, --recursive        read every file below each directory, in the byte\n"
      "                           order of the paths; links below it are not followed\n"
      "      --include=GLOB     read only the files whose base name matches GLOB\n"
      "      --exclude=GLOB     skip the files whose base name matches GLOB\n"
      "      --exclude-dir=GLOB skip the directories whose base name matches GLOB\n"
      "      --files0-from=F    read the files named in F, each name ended by a NUL\n"
      "                           (find -print0); with F -, the names on standard input\n"
      "      --label=NAME       call standard input NAME in reports and messages\n"
      "      --total            after the files, the report of all those scored\n"
      "                           taken as one text\n"
      "  -q, --quiet            write no report, only the messages of the files that fail\n"
      "      --jobs=N           read N files at once (default: the processors online);\n"
      "                           the output is the same whatever N is\n"
      "      --help             display this help and exit\n"
      "      --version          output version information and exit\n"
      "\n"
      "A blank counts a word; each of . ! ? : ; counts a sentence; a word of 11 or\n"
      "more characters is long. The reader index level is 0.4 x (words / sentences\n"
      "+ 100 x long words / words), rounded to two decimals. A byte 26 ends the text\n"
      "of a file on disk; a pipe, a terminal or a device is read to its end. A name\n"
      "with a control character, or not valid in the locale, is written quoted for\n"
      "the shell, as ls quotes it.\n"
      "\n"
      "Exit status: 0 if every FILE was read and scored (and none is above N),\n"
      "1 if any could not be read or scored or is above N, 2 for a usage error.\n"
      "\n"
      "An empty list of files is a usage error, never the session, when -- comes\n"
      "before it; or let xargs -r run nothing for an empty list:\n"
      "  " +
      name +
      " --max-index 12 -- $(git ls-files '*.txt')\n"
      "  find docs -name '*.txt' -print0 | xargs -0r " +
      name +
      " --\n"
      "\n"
      "Example, in CI: " +
      name + " --max-index 12 -r --include='*.txt' docs\n";
  text +=
      "\n"
      "Finding what to fix: each finding is a line FILE:LINE:COLUMN: ..., before its\n"
      "file's report, as compilers write them, so editors jump to each in turn:\n"
      "  vim -q <(" +
      name +
      " --long-sentences 25 docs/*.md)\n"
      "  M-x compile RET " +
      name +
      " --markdown --long-sentences 25 README.md (Emacs)\n"
      "With --json each finding is a JSON object, \"kind\" \"sentence\" or \"long_word\".\n";
  return text;
}

// The values start at 256, above any character, so one switch can take both short and long
// options: 'r' and 'q' can't collide with them. The parser also relies on this to tell from optopt
// alone whether a complaint concerns a long option, so kJson must stay the lowest.
enum LongOption {
  kJson = 256,
  kMaxIndex,
  kRecursive,
  kInclude,
  kExclude,
  kExcludeDir,
  kFiles0From,
  kLabel,
  kTotal,
  kQuiet,
  kJobs,
  kLongSentences,
  kHardSentences,
  kLongWords,
  kMarkdown,
  kHelpOption,
  kVersionOption,
};

// The short options, each the same as its long one.
constexpr char kShortOptions[] = ":rq";

// With a null flag pointer in each entry, getopt_long returns the entry's last field, which is
// what the parser's switch tests. The entry of zeros ends the table and must stay last.
const option kLongOptions[] = {
    {"json", no_argument, nullptr, kJson},
    {"max-index", required_argument, nullptr, kMaxIndex},
    {"recursive", no_argument, nullptr, kRecursive},
    {"include", required_argument, nullptr, kInclude},
    {"exclude", required_argument, nullptr, kExclude},
    {"exclude-dir", required_argument, nullptr, kExcludeDir},
    {"files0-from", required_argument, nullptr, kFiles0From},
    {"label", required_argument, nullptr, kLabel},
    {"total", no_argument, nullptr, kTotal},
    {"quiet", no_argument, nullptr, kQuiet},
    {"jobs", required_argument, nullptr, kJobs},
    {"long-sentences", required_argument, nullptr, kLongSentences},
    {"hard-sentences", required_argument, nullptr, kHardSentences},
    {"long-words", no_argument, nullptr, kLongWords},
    {"markdown", no_argument, nullptr, kMarkdown},
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};

// Complaints give the full name even where the user shortened it: a final `--max` without its
// number is reported as '--max-index'. The null test passes over the entry that ends the table.
const char* long_name(int value) {
  for (const option& o : kLongOptions) {
    if (o.name != nullptr && o.val == value) return o.name;
  }
  return "";
}

// A limit is a plain decimal number: digits, at most one point, at least one digit.
bool plain_decimal(std::string_view text) {
  // "12", "12.5", ".5" and "5." pass; "", ".", "1.2.3", "-1" and "1e3" do not. The callers test
  // this before strtof, which would itself take signs, exponents, "inf" and "nan" and would stop
  // without complaint at trailing letters.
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

// A number of jobs: decimal digits only, not 0. A count beyond what can ever run at once is
// taken as the most that can.
std::optional<unsigned> positive_decimal(std::string_view text) {
  // The empty text needs its own test, since a search for a non-digit finds none in it either.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  unsigned long long value = 0;
  for (const char c : text) {
    // The cap of 1048576 is applied after each digit, so the product stays below some 10.5 million
    // and can't overflow however long the text is. For "99999999" the seventh digit makes 9999999,
    // cut to 1048576; the eighth makes 10485769, cut again.
    value = std::min<unsigned long long>(value * 10 + static_cast<unsigned>(c - '0'), 1u << 20);
  }
  // Tested on the value and not the text, so "000" is refused as "0" is.
  if (value == 0) return std::nullopt;
  return static_cast<unsigned>(value);
}

// Starts from a fresh CommandLine, so the options read before the mistake are dropped and only the
// action and the complaint count.
CommandLine usage_error(std::string complaint) {
  CommandLine line;
  line.action = CommandLine::Action::kUsageError;
  line.complaint = std::move(complaint);
  return line;
}

void write_to(int fd, std::string_view text) {
  write_fully(fd, text.data(), text.size());
}

}  // namespace

// Stops at the first mistake, so one run reports one complaint. What the options mean together is
// judged only after the loop, when the operands have been gathered behind optind.
CommandLine parse_command_line(int argc, char* argv[]) {
  CommandLine line;
  opterr = 0;  // the complaints are the program's own
  optind = 0;  // from the start, whatever was parsed before
  for (;;) {
    const int c = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case kJson:
        line.json = true;
        break;
      case kMaxIndex: {
        const std::string_view text = optarg;
        if (!plain_decimal(text)) {
          return usage_error("invalid reader index limit " + quoted_argument(text));
        }
        line.has_limit = true;
        // The text is known to be a plain decimal by now, so no end pointer is needed. strtof
        // takes its decimal point from LC_NUMERIC, which run_command_line leaves alone: it sets
        // LC_CTYPE only.
        line.limit = std::strtof(optarg, nullptr);
        line.limit_text = text;
        break;
      }
      case 'r':
      case kRecursive:
        line.recursive = true;
        break;
      case kInclude:
        line.filters.include(optarg);
        break;
      case kExclude:
        line.filters.exclude(optarg);
        break;
      case kExcludeDir:
        line.filters.exclude_directory(optarg);
        break;
      case kFiles0From:
        line.files0_from = optarg;
        break;
      case kLabel:
        line.label = optarg;
        break;
      case kTotal:
        line.total = true;
        break;
      case 'q':
      case kQuiet:
        line.quiet = true;
        break;
      case kJobs: {
        // An empty optional means a refused text; 0 is never returned, which leaves 0 in line.jobs
        // to mean that no number was given.
        const std::optional<unsigned> jobs = positive_decimal(optarg);
        if (!jobs) return usage_error("invalid number of jobs " + quoted_argument(optarg));
        line.jobs = *jobs;
        break;
      }
      case kLongSentences:
      // Both limits share the decimal check, so a word count may have a fraction too, such as
      // 25.5; only the complaint and the field that is set differ.
      case kHardSentences: {
        const std::string_view text = optarg;
        if (!plain_decimal(text)) {
          return usage_error(std::string(c == kLongSentences ? "invalid word count "
                                                             : "invalid reader index limit ") +
                             quoted_argument(text));
        }
        (c == kLongSentences ? line.findings.long_sentences : line.findings.hard_sentences) =
            std::strtof(optarg, nullptr);
        break;
      }
      case kLongWords:
        line.findings.long_words = true;
        break;
      case kMarkdown:
        // Refused while parsing, before any file is opened, rather than counting the markup as
        // prose.
        if (!markdown_available()) return usage_error("this build reads no Markdown");
        line.markdown = true;
        break;
      case kHelpOption:
        line.action = CommandLine::Action::kHelp;
        return line;
      case kVersionOption:
        line.action = CommandLine::Action::kVersion;
        return line;
      // The colon that opens kShortOptions makes getopt_long return ':' for a missing argument,
      // apart from the '?' of other mistakes. Neither short option takes an argument, so optopt is
      // a long option's value here and the "--" is right. A short option with an argument would
      // need a case of its own.
      case ':':
        return usage_error("option '--" + std::string(long_name(optopt)) +
                           "' requires an argument");
      // Here getopt_long has returned '?', and optopt tells the mistakes apart. A value from 256
      // up is a known long option given an argument it doesn't take, as in `--json=1`; a character
      // is an unknown short option, as in `-x`; 0 is a long name that matches no option or more
      // than one.
      default: {
        if (optopt >= kJson) {
          return usage_error("option '--" + std::string(long_name(optopt)) +
                             "' doesn't allow an argument");
        }
        if (optopt != 0) {
          return usage_error("invalid option -- " +
                             quoted_argument(std::string(1, static_cast<char>(optopt))));
        }
        // getopt_long has already stepped past the option, so it stands just before optind. The
        // part from '=' on is cut off: `--bogus=1` is reported as '--bogus'.
        const std::string_view option = argv[optind - 1];
        const std::string_view name = option.substr(0, option.find('='));
        return usage_error("unrecognized option " + quoted_argument(name));
      }
    }
  }
  // Has to come before the test for a missing operand, because with a list of names having no
  // operands is the correct case and paths stays empty.
  if (!line.files0_from.empty()) {
    if (optind < argc) {
      // As wc says it.
      return usage_error("extra operand " + quoted_argument(argv[optind]) +
                         "\nfile operands cannot be combined with --files0-from");
    }
    return line;
  }
  // Also reached by a bare `--` with nothing after it, which is how an empty list from a shell
  // substitution becomes an error, as the help promises.
  if (optind >= argc) return usage_error("missing file operand");
  // The span points into argv, which getopt_long has reordered so that the operands are the last
  // argc - optind entries. Nothing is copied, so argv must outlive the CommandLine and must not be
  // reordered again while it is in use.
  line.paths = std::span<char* const>(argv + optind, static_cast<std::size_t>(argc - optind));
  return line;
}

int run_command_line(int argc, char* argv[], const ProgramIdentity& identity) {
  // The locale's charset says which names can be written as they are.
  std::setlocale(LC_CTYPE, "");
  // Comes after setlocale, because the complaints made while parsing already quote the user's
  // arguments.
  const CommandLine line = parse_command_line(argc, argv);
  LineOutput out;
  switch (line.action) {
    case CommandLine::Action::kHelp:
      out.write(help_text());
      out.flush();
      return 0;
    case CommandLine::Action::kVersion: {
      // The first line is the name, a blank and the version, such as "2.1"; the licence's name
      // opens the last line and runs straight into the colon of the fixed text.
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
    // The whole message goes to standard error, so standard output stays empty for a program
    // reading the reports. Status 2 keeps a wrong call apart from the 1 of a file that fails.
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

  // Only kAnalyse gets here, the other actions having returned. The reports go through the same
  // LineOutput, and the result is the program's exit status.
  return analyse_files(line, out);
}

}  // namespace scribo
