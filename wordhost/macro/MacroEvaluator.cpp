#include "MacroEvaluator.h"

#include <utility>

namespace wordhost::macro {
namespace {

[[noreturn]] void RaiseFatal(int number) {
  try {
    Raise(number);
  } catch (RuntimeFault& fault) {
    fault.fatal = true;
    throw;
  }
}

// The object a value holds; errors as VBA's when it holds none.
IDispatch* ObjectOf(const marlin::Variant& value) {
  if (value.Type() != VT_DISPATCH) Raise(424);
  IDispatch* object = V_DISPATCH(value.Get());
  if (!object) Raise(91);
  return object;
}

marlin::Variant Invoke(IDispatch* object, const std::wstring& name, WORD flags,
                       std::vector<marlin::Variant> args) {
  marlin::CallResult result = marlin::CallByName(object, name.c_str(), flags, std::move(args));
  if (!result.Ok()) RaiseCallFailure(result.hr, result.error);
  return std::move(result.value);
}

// `object(args)`: the default member, which for Word's collections is Item.
marlin::Variant DefaultMember(const marlin::Variant& object, std::vector<marlin::Variant> args) {
  return Invoke(ObjectOf(object), L"Item", DISPATCH_PROPERTYGET | DISPATCH_METHOD, std::move(args));
}

// An object's enumerator, for collections without Count.
marlin::ComPtr<IEnumVARIANT> EnumeratorOf(IDispatch* object) {
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  marlin::Variant result;
  HRESULT hr =
      object->Invoke(DISPID_NEWENUM, IID_NULL, LOCALE_USER_DEFAULT,
                     DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none, result.Get(), nullptr, nullptr);
  marlin::ComPtr<IEnumVARIANT> enumerator;
  const VARTYPE type = result.Type();
  if (SUCCEEDED(hr) && (type == VT_UNKNOWN || type == VT_DISPATCH) && V_UNKNOWN(result.Get()))
    hr = V_UNKNOWN(result.Get())->QueryInterface(IID_IEnumVARIANT, enumerator.ReceiveVoid());
  if (FAILED(hr) || !enumerator) Raise(438);
  return enumerator;
}

}  // namespace

Evaluator::Depth::Depth(int& depth) : depth_(depth) {
  if (++depth_ > kMaxDepth) {
    --depth_;
    RaiseFatal(28);
  }
}

void Evaluator::Run(const Procedure& procedure) {
  Depth depth(depth_);
  Frame frame;
  ExecBlock(procedure.body, frame);
}

void Evaluator::Step() {
  if (++steps_ > kMaxSteps) RaiseFatal(18);
}

// With On Error Resume Next a failed statement is skipped; the error's line is the innermost
// statement's, also when it comes from a Sub this one called.
Evaluator::Flow Evaluator::ExecBlock(const Block& block, Frame& frame) {
  Depth depth(depth_);
  for (const Stmt& s : block) {
    Flow flow = Flow::Normal;
    try {
      flow = Exec(s, frame);
    } catch (RuntimeFault& fault) {
      if (fault.line == 0) fault.line = s.line;
      if (fault.fatal || !frame.resumeNext) throw;
    }
    if (flow != Flow::Normal) return flow;
  }
  return Flow::Normal;
}

Evaluator::Flow Evaluator::Exec(const Stmt& s, Frame& frame) {
  Step();
  switch (s.kind) {
    case Stmt::Kind::Dim:
      Declare(s, frame);
      break;
    case Stmt::Kind::Assign:
    case Stmt::Kind::SetAssign:
      Assign(s, frame);
      break;
    case Stmt::Kind::Call:
      // The parser checked that a bare name is a Sub, a declared function or a built-in one.
      if (s.target->kind == Expr::Kind::Name && module_.Find(s.target->name))
        Run(*module_.Find(s.target->name));
      else
        Eval(*s.target, frame);
      break;
    case Stmt::Kind::If:
      return ExecIf(s, frame);
    case Stmt::Kind::ForEach:
      return ExecForEach(s, frame);
    case Stmt::Kind::ForTo:
      return ExecForTo(s, frame);
    case Stmt::Kind::ResumeNext:
      frame.resumeNext = true;
      break;
    case Stmt::Kind::GoTo0:
      frame.resumeNext = false;
      break;
    case Stmt::Kind::ExitSub:
      return Flow::ExitSub;
    case Stmt::Kind::ExitFor:
      return Flow::ExitFor;
  }
  return Flow::Normal;
}

// A condition that fails under On Error Resume Next goes on with the next statement: for a
// block If that is the first of the branch's body, for a single-line If the next line.
Evaluator::Flow Evaluator::ExecIf(const Stmt& s, Frame& frame) {
  for (const Branch& branch : s.branches) {
    bool taken = true;
    if (branch.condition) {
      try {
        taken = IsTrue(*Eval(*branch.condition, frame).Get());
      } catch (const RuntimeFault& fault) {
        if (fault.fatal || !frame.resumeNext) throw;
        if (s.singleLine) return Flow::Normal;
      }
    }
    if (taken) return ExecBlock(branch.body, frame);
  }
  return Flow::Normal;
}

bool Evaluator::LoopTurn(const Stmt& s, Frame& frame, Flow* flow) {
  Step();
  *flow = ExecBlock(s.body, frame);
  if (*flow == Flow::ExitFor)
    *flow = Flow::Normal;
  else if (*flow == Flow::Normal)
    return true;
  return false;
}

// Word's collections are walked by Count and Item(1..Count); others by their enumerator.
Evaluator::Flow Evaluator::ExecForEach(const Stmt& s, Frame& frame) {
  const marlin::Variant collection = Eval(*s.value, frame);
  IDispatch* object = ObjectOf(collection);
  Flow flow = Flow::Normal;
  marlin::CallResult count = marlin::Get(object, L"Count");
  if (count.Ok()) {
    const long n = V_I4(ConvertTo(*count.value.Get(), VT_I4).Get());
    for (long i = 1; i <= n; ++i) {
      SetVariable(
          frame, s.name,
          Invoke(object, L"Item", DISPATCH_PROPERTYGET | DISPATCH_METHOD, {marlin::Variant(i)}));
      if (!LoopTurn(s, frame, &flow)) break;
    }
    return flow;
  }
  if (count.hr != DISP_E_UNKNOWNNAME && count.hr != DISP_E_MEMBERNOTFOUND)
    RaiseCallFailure(count.hr, count.error);
  marlin::ComPtr<IEnumVARIANT> enumerator = EnumeratorOf(object);
  for (;;) {
    marlin::Variant item;
    ULONG fetched = 0;
    if (enumerator->Next(1, item.Get(), &fetched) != S_OK || fetched != 1) break;
    SetVariable(frame, s.name, item);
    if (!LoopTurn(s, frame, &flow)) break;
  }
  return flow;
}

// The counter may be changed by the body; the limit and step are taken once, as in VBA.
Evaluator::Flow Evaluator::ExecForTo(const Stmt& s, Frame& frame) {
  const marlin::Variant start = Eval(*s.value, frame);
  const marlin::Variant limit = Eval(*s.limit, frame);
  const marlin::Variant step = s.step ? Eval(*s.step, frame) : marlin::Variant(1L);
  const bool down = V_R8(ConvertTo(*step.Get(), VT_R8).Get()) < 0;
  const Op beyond = down ? Op::Less : Op::Greater;
  ConvertTo(*limit.Get(), VT_R8);  // a limit that is no number fails before the first turn
  SetVariable(frame, s.name, start);
  Flow flow = Flow::Normal;
  for (;;) {
    const marlin::Variant counter = frame.locals[s.name].value;
    if (IsTrue(*Apply(beyond, *counter.Get(), *limit.Get()).Get())) break;
    if (!LoopTurn(s, frame, &flow)) break;
    SetVariable(frame, s.name, Apply(Op::Add, *frame.locals[s.name].value.Get(), *step.Get()));
  }
  return flow;
}

// Dim declares for the whole procedure: running it again, as in a loop, keeps the value.
void Evaluator::Declare(const Stmt& s, Frame& frame) {
  if (frame.locals.count(s.name)) return;
  Local& local = frame.locals[s.name];
  local.type = s.type;
  if (s.type == VT_DISPATCH) {
    V_VT(local.value.Get()) = VT_DISPATCH;
    V_DISPATCH(local.value.Get()) = nullptr;
  } else if (s.type != VT_EMPTY) {
    local.value = ConvertTo(*marlin::Variant().Get(), s.type);
  }
}

void Evaluator::Assign(const Stmt& s, Frame& frame) {
  const bool set = s.kind == Stmt::Kind::SetAssign;
  marlin::Variant value = Eval(*s.value, frame);
  if (set && value.Type() != VT_DISPATCH) Raise(424);
  const Expr& target = *s.target;
  if (target.kind == Expr::Kind::Name) {
    SetVariable(frame, target.name, value);
    return;
  }
  const marlin::Variant object = Eval(*target.left, frame);
  std::vector<marlin::Variant> args = EvalArgs(target, frame);
  args.push_back(std::move(value));
  Invoke(ObjectOf(object), target.name, set ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT,
         std::move(args));
}

// A declared type converts what is assigned; an undeclared name becomes a Variant.
void Evaluator::SetVariable(Frame& frame, const std::wstring& name, const marlin::Variant& value) {
  Local& local = frame.locals[name];
  if (local.type == VT_EMPTY) {
    local.value = value;
  } else if (local.type == VT_DISPATCH) {
    if (value.Type() != VT_DISPATCH) Raise(13);
    local.value = value;
  } else {
    local.value = ConvertTo(*value.Get(), local.type);
  }
}

marlin::Variant Evaluator::Eval(const Expr& e, Frame& frame) {
  switch (e.kind) {
    case Expr::Kind::Literal:
      return e.value;
    case Expr::Kind::Name:
      return EvalName(e, frame);
    case Expr::Kind::Member: {
      const marlin::Variant object = Eval(*e.left, frame);
      IDispatch* dispatch = ObjectOf(object);
      std::vector<marlin::Variant> args = EvalArgs(e, frame);
      constexpr WORD kGet = DISPATCH_PROPERTYGET | DISPATCH_METHOD;
      marlin::CallResult result = marlin::CallByName(dispatch, e.name.c_str(), kGet, args);
      // `doc.InlineShapes(1)`: a property without parameters, then its value's default member.
      if (result.hr == DISP_E_BADPARAMCOUNT && !args.empty())
        return DefaultMember(Invoke(dispatch, e.name, kGet, {}), std::move(args));
      if (!result.Ok()) RaiseCallFailure(result.hr, result.error);
      return std::move(result.value);
    }
    case Expr::Kind::Index:
      return DefaultMember(Eval(*e.left, frame), EvalArgs(e, frame));
    case Expr::Kind::Unary:
      return Apply(e.op, *Eval(*e.left, frame).Get());
    case Expr::Kind::Binary: {
      const marlin::Variant left = Eval(*e.left, frame);
      return Apply(e.op, *left.Get(), *Eval(*e.right, frame).Get());
    }
  }
  return {};
}

// A name is a variable of the procedure, a declared DLL function, a built-in function, a constant,
// or one of the host's globals; any other name is a variable that was never assigned, and so Empty.
marlin::Variant Evaluator::EvalName(const Expr& e, Frame& frame) {
  const auto local = frame.locals.find(e.name);
  if (local != frame.locals.end())
    return e.hasArgs ? DefaultMember(local->second.value, EvalArgs(e, frame)) : local->second.value;
  if (const DllFunction* declared = module_.FindDeclare(e.name)) {
    if (!e.args.empty()) Raise(450);
    const long result = libraries_.Call(*declared);
    return declared->isFunction ? marlin::Variant(result) : marlin::Variant();
  }
  if (e.hasArgs && IsBuiltin(e.name)) return CallBuiltin(e.name, EvalArgs(e, frame));
  if (e.hasArgs && e.name == kMsgBox) return MsgBox(EvalArgs(e, frame));
  marlin::Variant value;
  if (!Constant(e.name, &value) && !host_.Global(e.name, value.Get()) && e.hasArgs) Raise(35);
  return e.hasArgs ? DefaultMember(value, EvalArgs(e, frame)) : value;
}

// MsgBox(prompt, [buttons], [title], [helpFile], [context]): the host shows it; the help
// arguments are taken and left unused.
marlin::Variant Evaluator::MsgBox(const std::vector<marlin::Variant>& args) {
  if (args.empty() || args.size() > 5 || IsMissing(*args[0].Get())) Raise(450);
  const bool hasButtons = args.size() > 1 && !IsMissing(*args[1].Get());
  const long buttons = hasButtons ? V_I4(ConvertTo(*args[1].Get(), VT_I4).Get()) : 0;
  const bool hasTitle = args.size() > 2 && !IsMissing(*args[2].Get());
  return marlin::Variant(
      host_.ShowMessage(Text(*args[0].Get()), buttons, hasTitle ? Text(*args[2].Get()) : L""));
}

std::vector<marlin::Variant> Evaluator::EvalArgs(const Expr& e, Frame& frame) {
  std::vector<marlin::Variant> args;
  for (const ExprPtr& arg : e.args) args.push_back(Eval(*arg, frame));
  return args;
}

}  // namespace wordhost::macro
