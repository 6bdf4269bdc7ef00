#include "driver/command_line.h"

#include "driver/fatal_error.h"

namespace quipster {

std::vector<std::string> SplitCommandTail(const std::vector<std::string>& arguments) {
  std::vector<std::string> words;
  std::string word;
  for (size_t a = 0; a < arguments.size(); ++a) {
    // The blank that joined the arguments separates them too.
    for (char c : arguments[a] + ' ') {
      if (static_cast<unsigned char>(c) <= 32) {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
  }
  return words;
}

void ParseCommandLine(Program& program) {
  (void)program;  // Not built yet.
}

void ShowHelp(Program&) { throw ProgramEnd{0}; }

}  // namespace quipster
