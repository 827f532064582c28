#include "CommandLine.h"

#include "Resource.h"
#include "WizardData.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace wizard {
namespace {

// The pieces between '-' and '/' characters, empty ones skipped.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : text) {
    if (c == '-' || c == '/') {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

StartChoice Exit(int code, unsigned messageId = 0) {
  StartChoice choice;
  choice.runWizard = false;
  choice.exitCode = code;
  choice.messageId = messageId;
  return choice;
}

StartChoice StartAt(int page) {
  StartChoice choice;
  choice.startPage = page;
  return choice;
}

StartChoice FromInputFile(const std::string& path, WizardData& data, StartServices& services) {
  const bool known =
      path.find(".pps") != std::string::npos || path.find(".glyi") != std::string::npos;
  if (!known || !services.LoadInputFile(path.c_str(), data)) return Exit(-1, IDS_OPEN_FILE_FAILED);
  CopyText(data.signatureFilePath, SignatureFileFor(path).c_str());
  return StartAt(kSignatureInputPage);
}

StartChoice FromHandheld(Handheld device, WizardData& data, StartServices& services) {
  if (!services.HandheldApplicationInstalled(device))
    return StartAt(device == Handheld::kPalm ? kPalmInstallPage : kWinCEInstallPage);
  if (!services.FindDeliveredSignature(device, data)) return Exit(-1, IDS_NO_DELIVERED_SIGNATURE);
  return FromInputFile(data.deviceFilePath, data, services);
}

}  // namespace

std::string SignatureFileFor(const std::string& inputPath) {
  const size_t dot = inputPath.rfind('.');
  return (dot == std::string::npos ? inputPath : inputPath.substr(0, dot)) + ".gly";
}

StartChoice ProcessCommandLine(const char* text, WizardData& data, StartServices& services) {
  const std::string line(text ? text : "", text ? strnlen(text, kCommandLineSize - 1) : 0);
  const std::vector<std::string> pieces = Pieces(line);
  if (pieces.empty()) return StartAt(kWelcomePage);

  if (line[0] != '-' && line[0] != '/') {
    // The shell hands a file over in quotation marks: such a name is taken whole, since a folder's
    // name may hold the switch characters.
    const size_t closing = line[0] == '"' ? line.find('"', 1) : std::string::npos;
    const std::string file = closing != std::string::npos ? line.substr(1, closing - 1) : pieces[0];
    // Case-sensitive on purpose: only the wizard's own extensions in its own spelling count.
    if (file.find(".gly") != std::string::npos && file.find(".glyi") == std::string::npos)
      return Exit(services.RunViewer(file.c_str()));
    return FromInputFile(file, data, services);
  }

  StartChoice choice = StartAt(kWelcomePage);
  for (const std::string& piece : pieces) {
    switch (std::tolower(static_cast<unsigned char>(piece[0]))) {
      case 'h':
        break;
      case 'd': {
        // The value follows the letter and one separator, quotation marks included.
        const std::string value = piece.size() > 2 ? piece.substr(2) : std::string();
        if (value == "\"PalmPilot\"") {
          choice = FromHandheld(Handheld::kPalm, data, services);
        } else if (value == "\"WinCE\"") {
          choice = FromHandheld(Handheld::kWinCE, data, services);
        }
        if (!choice.runWizard) return choice;
        break;
      }
      default:
        return Exit(-1);
    }
  }
  return choice;
}

}  // namespace wizard
