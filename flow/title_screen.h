// The title screen shown at the start.
#pragma once

namespace scribo {

class Console;
class ErrorTrap;

// The title: the framed box, the five lines revealed from the centre outward, and the wait for
// the space bar.
void show_title(Console& console, ErrorTrap& trap);

}  // namespace scribo
