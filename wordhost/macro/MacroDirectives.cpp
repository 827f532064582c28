/*
 * Filters a module's source line by line, keeping the lines whose conditional branches are active.
 * A line whose first non-blank character is `#` changes a stack of open #If blocks; any other is
 * copied when the top of that stack is active. Directives in skipped branches are processed too,
 * which keeps nested blocks matched. A block still open at the end is a fault.
 */
#include "MacroDirectives.h"

#include "MacroLexer.h"
#include "MacroSyntax.h"

#include <vector>

namespace wordhost::macro {
namespace {

struct CompilerConstant {
  const wchar_t* name;  // folded
  bool value;
};
// VBA7 on Windows; Win32 stays true in 64-bit Office, as there.
const CompilerConstant kConstants[] = {
    {L"vba6", true},  {L"vba7", true},    {L"win16", false},
    {L"win32", true}, {L"win64", kWin64}, {L"mac", false},
};

// The words of a directive line after its `#`, folded, without a trailing comment.
std::vector<std::wstring> Words(const std::wstring& text) {
  std::vector<std::wstring> words;
  std::wstring word;
  for (const wchar_t c : text) {
    if (c == L'\'') break;
    if (c == L' ' || c == L'\t') {
      if (!word.empty()) words.push_back(Fold(std::move(word)));
      // A moved-from string has no promised content, so it is emptied before the next word starts.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(Fold(std::move(word)));
  return words;
}

// One #If block: whether the lines around it compile, and whether a branch was taken yet.
struct Level {
  int line;
  // Whether the text enclosing this #If compiles; it keeps a true branch inside a skipped one from
  // becoming active.
  bool outerActive;
  bool taken = false;
  bool active = false;
  // Once set, a further #ElseIf or #Else in this block is refused.
  bool sawElse = false;
};

class Directives {
 public:
  bool Active() const { return levels_.empty() || levels_.back().active; }

  void Apply(const std::wstring& text, int line) {
    const std::vector<std::wstring> w = Words(text);
    const size_t n = w.size();
    if (n >= 1 && (w[0] == L"if" || w[0] == L"elseif")) {
      const bool isIf = w[0] == L"if";
      if (n < 3 || w[n - 1] != L"then") throw CompileFault{line, L"Syntax error"};
      const bool value = Condition(w, line);
      if (isIf) {
        // Active() still describes the enclosing block here, because the new level is pushed only
        // afterwards.
        Level level{line, Active()};
        Take(level, value);
        levels_.push_back(level);
        return;
      }
      if (levels_.empty() || levels_.back().sawElse)
        throw CompileFault{line, L"#ElseIf without #If"};
      Take(levels_.back(), value);
    } else if (n == 1 && w[0] == L"else") {
      if (levels_.empty() || levels_.back().sawElse) throw CompileFault{line, L"#Else without #If"};
      levels_.back().sawElse = true;
      Take(levels_.back(), true);
    } else if ((n == 2 && w[0] == L"end" && w[1] == L"if") || (n == 1 && w[0] == L"endif")) {
      if (levels_.empty()) throw CompileFault{line, L"#End If without #If"};
      levels_.pop_back();
    } else {
      throw CompileFault{line, L"Syntax error"};
    }
  }

  void Finish() const {
    if (!levels_.empty()) throw CompileFault{levels_.back().line, L"#If without #End If"};
  }

 private:
  // `if name then` or `if not name then`.
  static bool Condition(const std::vector<std::wstring>& w, int line) {
    // For `If Not Win16 Then` there are four words and the name is w[2]; its value is false, and
    // false != true makes the condition true.
    const bool negated = w.size() == 4 && w[1] == L"not";
    if (w.size() != 3 && !negated) throw CompileFault{line, L"Syntax error"};
    const std::wstring& name = w[negated ? 2 : 1];
    bool value = false;
    for (const CompilerConstant& c : kConstants)
      if (name == c.name) value = c.value;
    return value != negated;
  }
  static void Take(Level& level, bool value) {
    // This reads `taken` from the earlier branches, so it must come before the update. With #If
    // VBA7, #ElseIf Win32, #Else, the first is active; the others also pass true but find `taken`
    // set and stay inactive.
    level.active = level.outerActive && !level.taken && value;
    level.taken = level.taken || value;
  }

  std::vector<Level> levels_;
};

}  // namespace

std::wstring ApplyDirectives(const std::wstring& source) {
  std::wstring out;
  out.reserve(source.size());
  Directives directives;
  int line = 1;
  for (size_t pos = 0; pos <= source.size(); ++line) {
    size_t end = source.find_first_of(L"\r\n", pos);
    if (end == std::wstring::npos) end = source.size();
    const size_t first = source.find_first_not_of(L" \t", pos);
    // On a blank line `first` is either the line break itself or npos, so this test fails before
    // source[first] is read.
    if (first < end && source[first] == L'#')
      directives.Apply(source.substr(first + 1, end - first - 1), line);
    else if (directives.Active())
      out.append(source, pos, end - pos);
    if (end == source.size()) break;
    // CR LF, LF and a lone CR each end one line, as for the lexer.
    const size_t next =
        end +
        ((source[end] == L'\r' && end + 1 < source.size() && source[end + 1] == L'\n') ? 2 : 1);
    out.append(source, end, next - end);
    pos = next;
  }
  directives.Finish();
  return out;
}

}  // namespace wordhost::macro
