// Message boxes go to one handler; by default they are written to stderr,
// which is the command line's message service.
#include "platform/message_host.h"

#include <cstdio>

namespace ruvex {
namespace {

MessageAnswer StderrHandler(const MessageRequest& request) {
  std::fprintf(stderr, "%s\n", ToHostText(request.text).c_str());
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
