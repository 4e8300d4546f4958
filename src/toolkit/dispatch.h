// How the toolkit calls the program's handlers (toolkit-internal): an exception that a
// handler lets escape is shown here, before it could unwind through Qt, which is not
// built to pass exceptions on; the loop then goes on.
#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

namespace kesmar {

// Shows an escaped exception's message through the application (application.cpp).
void ReportException(const std::string& message);

template <class Handler, class... Args>
void Dispatch(const Handler& handler, Args&&... args) {
  if constexpr (std::is_constructible_v<bool, const Handler&>) {
    if (!handler) return;
  }
  try {
    handler(std::forward<Args>(args)...);
  } catch (const std::exception& e) {
    ReportException(e.what());
  } catch (...) {
    ReportException(std::string());
  }
}

}  // namespace kesmar
