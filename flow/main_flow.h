// The whole run of the program, from the title to the end, over a console and its channels.
#pragma once

#include <string>

#include "analysis/text_tally.h"
#include "numbers/numbers.h"

namespace scribo {

class Console;
class Channels;
class ConsoleHost;
class PrinterPorts;

// The program's variables: all zero or empty at the start and after every reset.
struct ProgramState {
  std::string file_name;
  std::string prefix;  // the drive-and-directory answer
  TextTally tally;
  std::string destination_key;
  std::string another_file_key;
  Number reader_index = 0;
};

// The whole run, from the title to the end; returns the exit status (always 0). `interactive`:
// standard input and output are both the terminal, so the stops wait for a key.
int run_program(Console& console, Channels& channels, bool interactive);

// The whole run on a host: the console on its screen and keys, the channels on drive C: (the
// host's file system from the working directory), `printers` and its standard output.
int run_on_host(ConsoleHost& host, PrinterPorts& printers);

}  // namespace scribo
