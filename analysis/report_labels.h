// The report's labels, shared by the report on the screen or a printer and the command line's
// report lines, so both always say the same.
#pragma once

#include <string_view>

namespace scribo::report_label {

// "File title: " ends in a blank; the others end in the colon, and the number's sign position
// gives the blank before its digits.
inline constexpr std::string_view kHeading = "** ANALYSIS **";
inline constexpr std::string_view kFileTitle = "File title: ";
inline constexpr std::string_view kWords = "Total words:";
inline constexpr std::string_view kSentences = "Total sentences:";
inline constexpr std::string_view kAverage = "Average Words/Sentence:";
inline constexpr std::string_view kLongWords = "Long words:";
inline constexpr std::string_view kReaderIndex = "Reader index level:";

}  // namespace scribo::report_label
