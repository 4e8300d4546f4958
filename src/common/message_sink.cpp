#include "common/message_sink.h"

#include <utility>

namespace kesmar {
namespace {
MessageSink& Current() {
  static MessageSink sink;
  return sink;
}
}  // namespace

MessageSink SetMessageSink(MessageSink sink) { return std::exchange(Current(), std::move(sink)); }

void ShowMessage(const std::string& text) {
  if (Current()) Current()(text);
}

}  // namespace kesmar
