// Runs a parsed module's procedures: statements, expressions and calls into the host's objects.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "MacroLibraries.h"
#include "MacroModule.h"
#include "MacroSyntax.h"
#include "MacroValues.h"

namespace wordhost::macro {

// A macro that runs longer than this many statements and loop turns is stopped.
constexpr long kMaxSteps = 1000000;
// Blocks and calls inside one another: bounds the evaluator's own recursion.
constexpr int kMaxDepth = 256;

class Evaluator {
 public:
  Evaluator(const Module& module, MacroHost& host) : module_(module), host_(host) {}
  // Throws RuntimeFault.
  void Run(const Procedure& procedure);

 private:
  struct Local {
    marlin::Variant value;
    VARTYPE type = VT_EMPTY;  // declared type; VT_EMPTY for a Variant
  };
  // One procedure's run: its variables and its error handling.
  struct Frame {
    std::unordered_map<std::wstring, Local> locals;
    bool resumeNext = false;
  };
  enum class Flow { Normal, ExitFor, ExitSub };

  // Counts depth while it lives; too deep is fatal, as VBA's stack running out.
  class Depth {
   public:
    explicit Depth(int& depth);
    ~Depth() { --depth_; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;

   private:
    int& depth_;
  };

  Flow ExecBlock(const Block& block, Frame& frame);
  Flow Exec(const Stmt& s, Frame& frame);
  Flow ExecIf(const Stmt& s, Frame& frame);
  Flow ExecForEach(const Stmt& s, Frame& frame);
  Flow ExecForTo(const Stmt& s, Frame& frame);
  // The body of a loop for one turn; true to go on with the next.
  bool LoopTurn(const Stmt& s, Frame& frame, Flow* flow);
  void Declare(const Stmt& s, Frame& frame);
  void Assign(const Stmt& s, Frame& frame);
  void SetVariable(Frame& frame, const std::wstring& name, const marlin::Variant& value);
  void Step();

  marlin::Variant Eval(const Expr& e, Frame& frame);
  marlin::Variant EvalName(const Expr& e, Frame& frame);
  std::vector<marlin::Variant> EvalArgs(const Expr& e, Frame& frame);
  marlin::Variant MsgBox(const std::vector<marlin::Variant>& args);

  const Module& module_;
  MacroHost& host_;
  Libraries libraries_;  // loaded while the macro runs
  long steps_ = 0;
  int depth_ = 0;
};

}  // namespace wordhost::macro
