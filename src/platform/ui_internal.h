// The timer table shared by dialogs and the event loop (not for the Parts).
#pragma once
#include <functional>

namespace ruvex {

class Dialog;

void AddTimer(Dialog& dialog, int id, int periodMs, std::function<void()> callback);
void RemoveTimer(const Dialog& dialog, int id);
void RemoveTimers(const Dialog& dialog);

}  // namespace ruvex
