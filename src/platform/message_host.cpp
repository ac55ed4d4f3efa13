// Message boxes go to one handler; by default they are written to stderr,
// which is the command line's message service.
#include "platform/message_host.h"

#include <cstdio>

namespace ruvex {
namespace {

MessageAnswer StderrHandler(const MessageRequest& request) {
  std::string text = ToUtf8(request.text);
  // The device separates lines with "\r\n"; the host terminal wants "\n".
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  std::fprintf(stderr, "%s\n", out.c_str());
  return request.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

MessageHandler& Handler() {
  static MessageHandler handler = StderrHandler;
  return handler;
}

}  // namespace

void SetMessageHandler(MessageHandler handler) {
  Handler() = handler ? std::move(handler) : MessageHandler(StderrHandler);
}

MessageAnswer ShowMessageBox(const MessageRequest& request) { return Handler()(request); }

}  // namespace ruvex
