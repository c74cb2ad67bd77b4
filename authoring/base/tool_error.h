#pragma once
// The one failure the authoring tools raise: a sentence in plain words for the
// person at the command line. The program entry prints it on one line and
// ends with status 1.

#include <stdexcept>
#include <string>

namespace cellshow {

class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace cellshow
