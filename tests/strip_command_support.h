// kesmar-strip's commands run in this process: a temporary folder, the converters of the build,
// and what the commands print and say.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <sstream>
#include <string>
#include <vector>

#include "common/message_sink.h"
#include "striptool/commands.h"

namespace kesmar::test {

inline const std::string kBinDir = KESMAR_BIN_DIR "/";

class StripCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    previous_ = SetMessageSink([this](const std::string& text) { messages_ += text + "\n"; });
    context_.Converters.ToolDir = kBinDir;
    context_.Out = &out_;
  }
  void TearDown() override { SetMessageSink(std::move(previous_)); }

  std::string Path(const std::string& name) const {
    return QDir(dir_.path()).filePath(QString::fromStdString(name)).toStdString();
  }

  // In-process run; paths in `args` are taken relative to the temporary folder by the caller.
  int Run(const std::vector<std::string>& args) { return strip::RunCommandLine(args, context_); }

  QTemporaryDir dir_;
  MessageSink previous_;
  std::string messages_;
  std::ostringstream out_;
  strip::Context context_;
};

}  // namespace kesmar::test
