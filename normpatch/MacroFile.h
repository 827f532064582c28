// The macro module's source, and the temporary file Word's code module reads it from.
#pragma once

#include <string>

namespace normpatch {

// The module's procedures: AutoOpen activates each embedded signing control of the document Word
// opens. Lines end in a single line feed. The 17 in the sixth line is the length of the ProgID
// prefix it compares; both change together.
extern const char kMacroSource[];

// A file of its own in the user's temporary folder holding kMacroSource, deleted when this goes
// (whichever way the installation ends).
class MacroFile {
 public:
  MacroFile() = default;
  ~MacroFile();
  MacroFile(const MacroFile&) = delete;
  MacroFile& operator=(const MacroFile&) = delete;

  // Creates the file and writes the source; false when either fails (a file already created is
  // still deleted when this goes).
  bool Create();
  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_;
};

}  // namespace normpatch
