// The insert-disk step between the file prompts and the scan.
#pragma once

namespace scribo {

class Console;
class ErrorTrap;

// "Insert data disk - press enter" in a box from the row after the prefix answer; waits for Enter.
void insert_disk_prompt(Console& console, ErrorTrap& trap);

}  // namespace scribo
