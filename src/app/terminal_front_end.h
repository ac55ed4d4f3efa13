// The device in a terminal (ncurses): keys and mouse taps become events of
// the device, and each time the device waits for input the screen is drawn
// in character cells, with the device's colours where the terminal has
// them. docs/terminal.md describes the keys.
#pragma once
#include <functional>
#include <string>

namespace ruvex {

// Runs `start` (which opens the first dialog and returns when it has
// ended) with the terminal as the source of events; message boxes show as
// pop-ups. Returns false with a message, running nothing, when standard
// input and output are not a usable terminal; else true with what `start`
// returned.
bool RunInTerminal(const std::function<int()>& start, int* result, std::string* error);

}  // namespace ruvex
