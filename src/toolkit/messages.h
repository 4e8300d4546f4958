// Modal message boxes. Everything the program tells the user goes through the message
// sink of common/, so a test can record it; the application points the sink at the box.
#pragma once

#include <string>
#include <vector>

#include "common/message_sink.h"

namespace kesmar {

// Shows `text` through the message sink (UTF-8, "\r\n" for a line break).
void MessageBox(const std::string& text);

// Shows `text` in a modal box with a single OK button, titled with the application's title.
void ShowModalMessageBox(const std::string& text);

// Shows `text` in a modal error box with a single OK button and the application's title.
void ShowErrorBox(const std::string& text);

// Points the message sink at ShowModalMessageBox.
void InstallMessageBoxSink();

// While one lives, every message is recorded instead of shown.
class MessageRecorder {
 public:
  MessageRecorder();
  ~MessageRecorder();
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  const std::vector<std::string>& Messages() const { return messages_; }
  void Clear() { messages_.clear(); }

 private:
  std::vector<std::string> messages_;
  MessageSink previous_;
};

}  // namespace kesmar
