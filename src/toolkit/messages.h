// Modal message boxes. Everything the program tells the user goes through the message
// sink of common/, so a test can record it; the application points the sink at the box.
#pragma once

#include <string>
#include <vector>

#include "common/message_sink.h"

namespace kesmar {

// Shows `text` through the message sink (UTF-8, "\n" for a line break).
void MessageBox(const std::string& text);

// Shows `text` in a modal box with a single OK button, titled with the application's title.
void ShowModalMessageBox(const std::string& text);

// Shows `text` in a modal error box with a single OK button and the application's title.
void ShowErrorBox(const std::string& text);

// Points the message sink at ShowModalMessageBox.
void InstallMessageBoxSink();

// The user's answer to a question.
enum class TAnswer { Yes, No, Cancel };

// Asks `text` in a modal box titled with the application's title, with «Да» and «Нет», and
// «Отмена» when `withCancel`; Escape or the close box answer Cancel (No without «Отмена»).
// A ScriptedQuestions object, while one lives, answers instead.
TAnswer AskQuestion(const std::string& text, bool withCancel);

// While one lives, questions take their answers from it and are recorded.
class ScriptedQuestions {
 public:
  // `unscripted` answers every question beyond the scripted ones.
  explicit ScriptedQuestions(TAnswer unscripted = TAnswer::Cancel);
  ~ScriptedQuestions();
  ScriptedQuestions(const ScriptedQuestions&) = delete;
  ScriptedQuestions& operator=(const ScriptedQuestions&) = delete;

  // The next question gets `answer`.
  void Answer(TAnswer answer);
  // Every question asked since this object was made, in order.
  const std::vector<std::string>& Questions() const { return questions_; }
  void Clear() { questions_.clear(); }
  // Answers not used yet.
  std::size_t Pending() const { return answers_.size() - next_; }

 private:
  friend TAnswer AskQuestion(const std::string& text, bool withCancel);
  std::vector<TAnswer> answers_;  // in order
  std::size_t next_ = 0;
  std::vector<std::string> questions_;
  TAnswer unscripted_;
  ScriptedQuestions* previous_;
};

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
