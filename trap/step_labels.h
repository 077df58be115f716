// The step labels of the whole flow, in the order the flow runs its steps: every step runs under
// the error trap with one of them, and the fatal stop shows it as the failure's line ("in line
// 150 of module ..."). Users quote these numbers, so they never change.
#pragma once

namespace scribo::step {

// Start-up and the title screen.
inline constexpr int kStartUp = 0;  // text mode, colours and clear; the frame; each line's start
inline constexpr int kTitleReveal = 10;  // each step of a line's reveal; the wait for the space bar

// The file prompts and the insert-data-disk box.
inline constexpr int kFileNamePrompt = 120;  // the screen cleared, "File name:" asked
inline constexpr int kPrefixPrompt = 130;    // "Drive\path:" asked
inline constexpr int kDiskBoxGap = 580;      // the empty line above the box
inline constexpr int kDiskBoxTop = 590;
inline constexpr int kDiskBoxText = 600;
inline constexpr int kDiskBoxBottom = 610;
inline constexpr int kDiskBoxWait = 620;  // the wait for Enter

// The scan.
inline constexpr int kScanStart = 150;  // the screen cleared for the scan; the file opened
inline constexpr int kReadChar = 160;
inline constexpr int kEchoChar = 170;
inline constexpr int kScanEnd = 270;  // the end-of-file test; the file closed

// The output choice, and after P the printer-ready box and the please-wait line.
inline constexpr int kChoiceClear = 410;
inline constexpr int kChoiceDraw = 420;
inline constexpr int kChoiceKey = 440;
inline constexpr int kOpenScreen = 450;
inline constexpr int kPrinterReadyClear = 3000;
inline constexpr int kPrinterReadyDraw = 3010;
inline constexpr int kPrinterReadyWait = 3030;
inline constexpr int kPleaseWaitClear = 3040;
inline constexpr int kPleaseWait = 3050;
inline constexpr int kOpenPrinter = 460;

// The report: each line with the empty line after it, where one follows.
inline constexpr int kReaderIndex = 320;      // the index computed
inline constexpr int kReportHeading = 330;    // the screen cleared; the heading, four empty lines
inline constexpr int kReportTitle = 340;      // "File title:"
inline constexpr int kReportWords = 350;      // "Total words:"
inline constexpr int kReportSentences = 360;  // "Total sentences:"
inline constexpr int kReportAverage = 370;    // "Average Words/Sentence:"
inline constexpr int kReportLongWords = 380;  // "Long words:", the first of two empty lines
inline constexpr int kReportIndex = 390;      // the second; "Reader index level:"
inline constexpr int kReportFormFeed = 395;   // on the printer only

// Another file, the reset and the end.
inline constexpr int kAnotherFileDraw = 500;
inline constexpr int kAnotherFileKey = 510;
inline constexpr int kReset = 540;  // every channel closed before the next file
inline constexpr int kEnd = 550;    // the screen cleared, every channel closed

// The error trap's own prompt, answered while the trap is at work.
inline constexpr int kTrapPrompt = 65000;

}  // namespace scribo::step
