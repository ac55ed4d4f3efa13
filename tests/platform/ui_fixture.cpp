/*
 * Resets the program and device state around each test, feeds queued events to the event loop and
 * builds dialog templates in code. SetUp and TearDown do the same work, so a message handler set
 * by one test does not reach the next.
 */
#include "ui_fixture.h"

#include "platform/message_host.h"
#include "main/reset_state.h"
#include "platform/device.h"

namespace ruvex {

void UiTest::SetUp() {
  ResetAllState();
  ResetDevice();
  SetMessageHandler(nullptr);
}

void UiTest::TearDown() {
  ResetAllState();
  ResetDevice();
  SetMessageHandler(nullptr);
}

UiEvent ListSource::Next() {
  // Once the queue is empty, further calls keep answering with the end of input.
  if (events_.empty()) return UiEvent::EndOfInput();
  UiEvent e = events_.front();
  events_.pop_front();
  return e;
}

ControlTemplate MakeControl(int id, ControlKind kind, int x, int y, int w, int h, uint32_t style, WideView text) {
  ControlTemplate t;
  t.id = id;
  t.kind = kind;
  t.x = x;
  t.y = y;
  t.width = w;
  t.height = h;
  t.style = style;
  t.text = WideText(text);
  return t;
}

void RegisterTestDialog(int id, std::vector<ControlTemplate> controls) {
  DialogTemplate t;
  t.id = id;
  t.width = 100;
  t.height = 80;
  t.controls = std::move(controls);
  RegisterDialogTemplate(std::move(t));
}

}  // namespace ruvex
