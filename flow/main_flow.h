// The whole run of the program, from the title to the end, over a console and its channels.
#pragma once

namespace scribo {

class Console;
class Channels;
class ConsoleHost;
class HostFileSystem;
class PrinterPorts;

// The whole run, from the title to the end; returns the exit status (always 0). `interactive`:
// standard input and output are both the terminal, so the stops wait for a key.
int run_program(Console& console, Channels& channels, bool interactive);

// The whole run on a host: the console on its screen and keys, the channels on drive C: in
// `files`, `printers` and its standard output.
int run_on_host(ConsoleHost& host, HostFileSystem& files, PrinterPorts& printers);

}  // namespace scribo
