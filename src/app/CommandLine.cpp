#include "app/CommandLine.h"

#include "settings/IntegerRule.h"

namespace fs {

int32_t ReadHostWindow(const std::string& text) {
  int32_t value = 0;
  return parseInteger(text, value) ? value : 0;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             const std::function<intptr_t()>& foregroundWindow) {
  CommandLine result;
  if (args.empty()) return result;

  // The first character (a slash, a dash or anything else) is dropped unseen; the option letter
  // follows it. A one-character argument leaves no letter and counts as "any other letter".
  const std::string& first = args[0];
  char letter = first.size() >= 2 ? first[1] : '\0';
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  const bool hasSecond = args.size() >= 2;

  switch (letter) {
    case 'A':
      if (hasSecond) {
        result.RunMode = rmChangePassword;
        result.HostWindow = ReadHostWindow(args[1]);
      }
      break;
    case 'C':
      result.RunMode = rmConfigForHost;
      break;
    case 'P':
      if (hasSecond) {
        result.RunMode = rmPreview;
        result.HostWindow = ReadHostWindow(args[1]);
      }
      break;
    default:
      result.RunMode = rmSaver;
      if (foregroundWindow) result.StartForeground = foregroundWindow();
      break;
  }
  return result;
}

}  // namespace fs
