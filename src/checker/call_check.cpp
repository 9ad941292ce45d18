// Parenthesised calls: the callee, the argument count and conversions, the default
// promotion of variadic arguments, role-particle calls and 가변인자(i).
#include <cstdio>
#include <cstring>
#include <string>

#include "checker/call_index.h"
#include "checker/checking.h"
#include "checker/generics.h"
#include "lexer/diagnostics.h"
#include "platform/settings.h"

namespace sop {

namespace {

// The limit counts a terminating NUL, so boundedText keeps at most 63 bytes of the count text.
constexpr size_t kCountBuffer = 64;
// Large enough for any index: the word and its space take 7 bytes in UTF-8, a positive 64-bit
// number at most 19 digits, and the NUL one more, 27 in all.
constexpr size_t kContextBuffer = 32;

// What a call resolved to. Without a symbol only the type is known, so steps that need parameter
// names or roles (role matching, the swap-risk test) cannot run.
struct Callee {
  SymbolId symbol = kNoSymbol;  // -1 for an indirect call
  TypeId fnType = kNoType;
};

// When set, the entries of the call's list are Items that wrap a role word and an expression, not
// the expressions themselves; argumentExpr unwraps them.
bool hasRoleParticles(NodeId call) { return node(call).flag1 != 0; }

// Cuts by bytes, as a buffer of `size` bytes with a NUL would: with size 64 a text of 63 bytes
// stays whole and one of 64 loses its last byte.
std::string boundedText(size_t size, const std::string& text) {
  return text.size() < size ? text : text.substr(0, size - 1);
}

const char* calleeAsWritten(NodeId call) {
  const Node& callee = node(node(call).child1);
  if (callee.kind == NodeKind::Name || callee.kind == NodeKind::GenericFuncRef) return callee.text;
  return "(식)";
}

// A callee written as a name that lookup does not find but that names a generic function.
NodeId genericCallee(NodeId call) {
  // lookup is asked first, so a visible symbol hides a generic function of the same name.
  const Node& callee = node(node(call).child1);
  if (callee.kind != NodeKind::Name || lookup(callee.text) != kNoSymbol) return kNoNode;
  return genericFunctionDecl(callee.text);
}

// The generic's declared name when the callee is a generic function, inferred or explicit.
const char* genericCalleeName(NodeId call) {
  const Node& callee = node(node(call).child1);
  if (callee.kind == NodeKind::GenericFuncRef) return callee.text;
  NodeId decl = genericCallee(call);
  return decl == kNoNode ? nullptr : node(decl).text;
}

// Written order, which for a role-particle call may differ from the parameter order that
// matchArguments produces.
std::vector<NodeId> writtenArguments(NodeId call) {
  const Node& n = node(call);
  std::vector<NodeId> args;
  args.reserve(static_cast<size_t>(n.listCount));
  for (int64_t i = 0; i < n.listCount; ++i) args.push_back(argumentExpr(call, i));
  return args;
}

// Tries a visible symbol first, then a generic function, and otherwise reports the name as
// undeclared. errorAtNode does not come back, so the code after each call to it may rely on the
// tested condition, and no return is needed at the end.
Callee resolveNamedCallee(NodeId call, NodeId calleeNode) {
  Node& name = node(calleeNode);
  SymbolId s = lookup(name.text);
  if (s == kNoSymbol) {
    if (NodeId decl = genericFunctionDecl(name.text); decl != kNoNode) {
      std::vector<NodeId> args = writtenArguments(call);
      // Inference works from the argument types, so they are determined first, with no expected
      // type because the parameter types are not known yet.
      for (NodeId a : args) checkExpr(a, kNoType);
      SymbolId instance = inferAndInstantiate(decl, args, call);
      // Tells checkArguments not to run checkExpr on these arguments a second time; it still
      // converts them.
      node(call).checkFlags |= kArgumentsChecked;
      return Callee{instance, symbolAt(instance).type};
    }
    suggestSimilarName(name.text);
    errorAtNode(calleeNode, "선언되지 않은 함수입니다: '%s'", name.text);
  }
  const Symbol& sym = symbolAt(s);
  name.symbol = s;
  name.checkedType = sym.type;
  if (sym.kind == SymbolKind::Function) return Callee{s, sym.type};
  // A variable holding a function gives an indirect call: the type is enough to check arguments,
  // but there is no declaration to take parameters from.
  if (sym.kind == SymbolKind::Variable && isFunction(sym.type)) return Callee{kNoSymbol, sym.type};
  errorAtNode(calleeNode, "'%s'은(는) 함수가 아닙니다", name.text);
}

Callee resolveCallee(NodeId call) {
  NodeId calleeNode = node(call).child1;
  const Node& callee = node(calleeNode);
  if (callee.kind == NodeKind::GenericFuncRef) {
    SymbolId instance = instantiateExplicit(calleeNode);
    node(calleeNode).symbol = instance;
    node(calleeNode).checkedType = symbolAt(instance).type;
    return Callee{instance, symbolAt(instance).type};
  }
  if (callee.kind == NodeKind::Name) return resolveNamedCallee(call, calleeNode);
  // Any other callee is an ordinary expression whose value must have a function type.
  TypeId t = checkExpr(calleeNode, kNoType);
  if (!isFunction(t))
    errorAtNode(calleeNode, "호출할 수 없는 타입입니다: '%s'", typeName(t).c_str());
  return Callee{kNoSymbol, t};
}

const char* calleeName(SymbolId callee) {
  return callee == kNoSymbol ? "(간접)" : symbolAt(callee).name;
}

// A function type without a return type yields kVoid here, so the call expression does not end up
// with kNoType.
TypeId returnTypeOf(TypeId fnType) {
  TypeId r = typeAt(fnType).returnType;
  return r == kNoType ? kVoid : r;
}

// Checks the built-in access to an extra argument by index. The result type is kInteger whatever
// was passed, and the node is marked with kVariadicAccess instead of getting a callee symbol.
TypeId checkVariadicAccess(NodeId call) {
  SymbolId f = symbolTable.currentFunction;
  // The kNoSymbol test must come first, since outside a function there is no symbol whose type
  // could be read.
  if (f == kNoSymbol || !typeAt(symbolAt(f).type).isVariadic) {
    errorAtNode(call, "'가변인자'는 가변 인자 함수(...) 안에서만 쓸 수 있습니다");
  }
  if (node(call).listCount != 1) errorAtNode(call, "'가변인자'에는 색인 하나가 필요합니다");
  NodeId index = argumentExpr(call, 0);
  TypeId t = checkExpr(index, kInteger);
  if (!isInteger(t)) {
    errorAtNode(index, "'가변인자'의 색인은 정수여야 합니다 (현재 '%s')", typeName(t).c_str());
  }
  NodeId converted = coerce(index, kInteger, index, "가변인자");
  Node& n = node(call);
  // The converted index goes to the second list; the first keeps the argument as written.
  n.list2Start = appendRun(&converted, 1);
  n.list2Count = 1;
  n.checkFlags |= kVariadicAccess;
  n.symbol = kNoSymbol;
  return kInteger;
}

std::vector<NodeId> paramNodesOf(SymbolId f) {
  std::vector<NodeId> params;
  params.reserve(static_cast<size_t>(symbolAt(f).paramCount));
  for (int64_t i = 0; i < symbolAt(f).paramCount; ++i) params.push_back(paramNode(f, i));
  return params;
}

// Unlike writtenArguments this keeps the Items, because matchArguments needs their role words.
std::vector<NodeId> argumentItems(NodeId call) {
  const Node& n = node(call);
  std::vector<NodeId> items;
  items.reserve(static_cast<size_t>(n.listCount));
  for (int64_t i = 0; i < n.listCount; ++i) items.push_back(childAt(n.listStart, i));
  return items;
}

// No instance exists before inference, so the parameters come from the generic declaration itself.
// Matching lets surplus arguments through (extrasAllowed is true); checkArguments later counts
// them against the instance's type.
TypeId checkGenericRoleCall(NodeId call, NodeId decl) {
  const Node& d = node(decl);
  std::vector<NodeId> params;
  for (int64_t i = 0; i < d.listCount; ++i) params.push_back(childAt(d.listStart, i));
  MatchedArguments m = matchArguments(call, params, argumentItems(call), d.text, true);
  if (collectCalls)
    recordCall(call, "호출 %s 이름 %s -> %s", positionText(call).c_str(), calleeAsWritten(call),
               d.text);
  for (NodeId a : m.ordered) checkExpr(a, kNoType);
  SymbolId instance = inferAndInstantiate(decl, m.ordered, call);
  Node& n = node(call);
  n.symbol = instance;
  // Must be set before checkArguments, which reads it to skip the checkExpr already done above.
  n.checkFlags |= kArgumentsChecked;
  TypeId fnType = symbolAt(instance).type;
  checkArguments(call, fnType, m.ordered, instance);
  return returnTypeOf(fnType);
}

// Generic callees branch off before resolveCallee, which would infer from the arguments in written
// order; here they must first be put into parameter order by their roles.
TypeId checkRoleCall(NodeId call) {
  if (NodeId decl = genericCallee(call); decl != kNoNode) return checkGenericRoleCall(call, decl);
  Callee callee = resolveCallee(call);
  // Matching needs the Param nodes, and these are reached only through a symbol.
  if (callee.symbol == kNoSymbol) {
    errorAtNode(call, "역할 조사를 쓴 호출은 이름으로 부르는 함수여야 합니다");
  }
  node(call).symbol = callee.symbol;
  const Symbol& f = symbolAt(callee.symbol);
  bool variadic = typeAt(callee.fnType).isVariadic != 0;
  MatchedArguments m =
      matchArguments(call, paramNodesOf(callee.symbol), argumentItems(call), f.name, variadic);
  // An explicit instance is listed by the generic's name and, like every role-particle call
  // of a generic, skips the swap-risk test.
  const char* generic = genericCalleeName(call);
  if (collectCalls)
    recordCall(call, "호출 %s 이름 %s -> %s", positionText(call).c_str(), calleeAsWritten(call),
               generic != nullptr ? generic : f.name);
  if (generic == nullptr) {
    checkArgumentCount(call, callee.fnType, static_cast<int64_t>(m.ordered.size()), callee.symbol);
    checkSwapRisk(call, callee.symbol, &m.matchedByRole);
  }
  checkArguments(call, callee.fnType, m.ordered, callee.symbol);
  return returnTypeOf(callee.fnType);
}

bool isInterpolatedLiteral(NodeId arg) {
  const Node& n = node(arg);
  return n.kind == NodeKind::StringLit && hasInterpolation(n.text);
}

// Handles an interpolated string in the last fixed position of a variadic function.
// rewriteInterpolation returns the format text and puts the embedded expressions into `extras`,
// which follow the literal as the variadic arguments. Written extras cannot be mixed in: with n =
// 1, a call with k = 2 is an error.
void passInterpolation(NodeId literal, TypeId paramType, int64_t k, int64_t n,
                       std::vector<NodeId>& converted) {
  if (k > n) errorAtNode(literal, "보간 문자열에는 추가 서식 인자를 섞을 수 없습니다");
  std::vector<NodeId> extras;
  const char* format = rewriteInterpolation(literal, extras);
  Node& lit = node(literal);
  lit.text2 = format;
  lit.checkFlags |= kInterpolatedFormat;
  checkExpr(literal, paramType);
  converted.push_back(coerce(literal, paramType, literal, "인자"));
  converted.insert(converted.end(), extras.begin(), extras.end());
}

}  // namespace

// The role flag is consulted only for Call nodes; for other kinds the list entry is itself the
// expression.
NodeId argumentExpr(NodeId call, int64_t i) {
  const Node& n = node(call);
  NodeId arg = childAt(n.listStart, i);
  return n.kind == NodeKind::Call && hasRoleParticles(call) ? node(arg).child1 : arg;
}

TypeId checkCall(NodeId call) {
  const Node& callee = node(node(call).child1);
  // The built-in meaning applies only while no symbol of that name is visible, so a program's own
  // declaration wins.
  if (callee.kind == NodeKind::Name && std::strcmp(callee.text, "가변인자") == 0 &&
      lookup("가변인자") == kNoSymbol) {
    return checkVariadicAccess(call);
  }
  if (hasRoleParticles(call)) return checkRoleCall(call);
  // A generic callee is listed by its declared name, not by the instance made for the call.
  const char* generic = genericCalleeName(call);
  Callee resolved = resolveCallee(call);
  node(call).symbol = resolved.symbol;
  if (collectCalls)
    recordCall(call, "호출 %s 이름 %s -> %s", positionText(call).c_str(), calleeAsWritten(call),
               generic != nullptr ? generic : calleeName(resolved.symbol));
  std::vector<NodeId> args = writtenArguments(call);
  // An indirect call skips both tests here; its argument count is still checked in checkArguments.
  if (resolved.symbol != kNoSymbol) {
    checkArgumentCount(call, resolved.fnType, static_cast<int64_t>(args.size()), resolved.symbol);
    checkSwapRisk(call, resolved.symbol, nullptr);
  }
  checkArguments(call, resolved.fnType, args, resolved.symbol);
  return returnTypeOf(resolved.fnType);
}

void checkArgumentCount(NodeId call, TypeId fnType, int64_t count, SymbolId callee) {
  const TypeRecord& fn = typeAt(fnType);
  int64_t n = fn.argCount;
  // argCount covers the fixed parameters only. With two of them, a variadic function takes 2 or
  // more arguments and any other function exactly 2.
  if (count < n || (count > n && !fn.isVariadic)) {
    std::string counts =
        boundedText(kCountBuffer, formatText("%lld개 필요, %lld개 있음", static_cast<long long>(n),
                                             static_cast<long long>(count)));
    errorAtNode(call, "'%s' 호출의 인자 개수가 다릅니다: %s",
                callee == kNoSymbol ? "함수" : symbolAt(callee).name, counts.c_str());
  }
}

// Takes the arguments in parameter order and stores their converted forms in the call's second
// list. Fixed positions are coerced to the parameter type, the rest get the variadic promotion:
// with n = 1 and k = 3, argument 0 is coerced and arguments 1 and 2 are promoted.
void checkArguments(NodeId call, TypeId fnType, const std::vector<NodeId>& args, SymbolId callee) {
  const TypeRecord& fn = typeAt(fnType);
  int64_t n = fn.argCount;
  auto k = static_cast<int64_t>(args.size());
  checkArgumentCount(call, fnType, k, callee);
  bool alreadyChecked = (node(call).checkFlags & kArgumentsChecked) != 0;
  std::vector<NodeId> converted;
  converted.reserve(args.size());
  for (int64_t i = 0; i < k; ++i) {
    NodeId arg = args[static_cast<size_t>(i)];
    if (i < n) {
      TypeId p = paramTypeOf(fnType, i);
      if (i == n - 1 && fn.isVariadic && isInterpolatedLiteral(arg)) {
        passInterpolation(arg, p, k, n, converted);
        // Nothing is left to convert: passInterpolation rejects k > n, so this literal at n - 1
        // was the last argument.
        break;
      }
      if (!alreadyChecked) checkExpr(arg, p);
      char context[kContextBuffer];
      // Messages count arguments from 1, so index 0 is shown as 1.
      std::snprintf(context, sizeof context, "인자 %lld", static_cast<long long>(i + 1));
      converted.push_back(coerce(arg, p, arg, context));
    } else {
      if (!alreadyChecked) checkExpr(arg, kNoType);
      converted.push_back(promoteVariadic(arg));
    }
  }
  Node& c = node(call);
  c.list2Start = appendRun(converted);
  c.list2Count = static_cast<int64_t>(converted.size());
}

// Variadic arguments are passed as 64-bit values. Narrower integers widen by their own signedness,
// to kInteger or kUnsignedInteger, and narrower floats become kReal; 64-bit numbers, references
// and functions pass unchanged, and any other type is an error.
NodeId promoteVariadic(NodeId arg) {
  TypeId t = decay(node(arg).checkedType);
  if (isInteger(t) && typeBits(t) < 64) {
    TypeId wide = typeSigned(t) ? kInteger : kUnsignedInteger;
    checkWidening(arg, wide);
    return makeConversion(arg, wide);
  }
  if (isFloat(t) && typeBits(t) < 64) return makeConversion(arg, kReal);
  if (isInteger(t) || isFloat(t) || isReference(t) || isFunction(t)) return arg;
  errorAtNode(arg, "'%s' 타입은 가변 인자로 넘길 수 없습니다", typeName(t).c_str());
}

}  // namespace sop
