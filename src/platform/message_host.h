// The host's message service: where message boxes end up. The command line
// writes them to stderr; the script player and the terminal install their own.
#pragma once
#include <functional>

#include "platform/wide_text.h"

namespace ruvex {

enum class MessageIcon { Error, Warning, Information, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct MessageRequest {
  WideText caption;
  WideText text;
  MessageIcon icon = MessageIcon::Error;
  MessageButtons buttons = MessageButtons::Ok;
};

using MessageHandler = std::function<MessageAnswer(const MessageRequest&)>;

// Installs a handler; an empty one restores the stderr handler.
void SetMessageHandler(MessageHandler handler);
MessageAnswer ShowMessageBox(const MessageRequest& request);

}  // namespace ruvex
