// The checker's internal interfaces between its files (declarations, statements,
// expressions, calls, verbs).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "checker/conversions.h"
#include "checker/symbols.h"
#include "checker/types.h"
#include "parser/node.h"

namespace sop {

// Declarations (program_check.cpp).
void checkGlobalVariable(NodeId decl);
SymbolId checkFunctionSignature(NodeId decl);
void completeStruct(NodeId decl, TypeId t);
void checkFunctionBody(SymbolId f);
// In test mode: a function named 시험_… must be a test (no parameters; 공허 결과 or no result).
void checkTestShape(NodeId decl, size_t paramCount, TypeId ret);
// The function the start stub calls: 시작하기, or in test mode the generated test runner.
const char* entryFunctionName();
void checkLocalVariable(NodeId decl);
// Whether a function body always ends in a return (or an endless loop, or 종료).
bool alwaysTerminates(NodeId block);

// The folded value of a constant initialiser or a case value.
struct FoldedValue {
  int64_t kind;  // kInitInteger, kInitFloat or kInitString
  int64_t integer = 0;
  double real = 0;
  const char* text = nullptr;
};
FoldedValue foldConstant(NodeId expr, TypeId t);
// A "{" that is not escaped stands between the quotes.
bool hasInterpolation(const char* tokenText);

// Statements (statement_check.cpp).
void checkBlock(NodeId block, bool newScope);
void checkStatement(NodeId stmt);
void checkCondition(NodeId expr);
TypeId checkAssignable(NodeId target);

// Expressions (expression_check.cpp, operator_check.cpp).
TypeId checkExpr(NodeId expr, TypeId expected);
TypeId checkUnary(NodeId expr, TypeId expected);
TypeId checkBinary(NodeId expr, TypeId expected);
TypeId commonType(NodeId left, NodeId right, NodeId opNode, const char* op);
TypeId checkErrorConstruction(NodeId call, TypeId expected);
// The return type of the function being checked, -1 for none.
TypeId currentReturnType();

// Calls (call_check.cpp, interpolation.cpp).
TypeId checkCall(NodeId call);
void checkArguments(NodeId call, TypeId fnType, const std::vector<NodeId>& args, SymbolId callee);
// The count error of a call with `count` arguments that no parameter list of `fnType` takes.
// Callers run it before the swap-risk test, which would otherwise describe a call that cannot
// compile at all.
void checkArgumentCount(NodeId call, TypeId fnType, int64_t count, SymbolId callee);
NodeId promoteVariadic(NodeId arg);
const char* rewriteInterpolation(NodeId literal, std::vector<NodeId>& extraArgs);
// The expression of an argument as written: the Item's expression for a role-particle call.
NodeId argumentExpr(NodeId call, int64_t i);

// Verb sentences and role particles (verb_resolution.cpp, argument_matching.cpp).
TypeId checkVerbCall(NodeId call);
struct MatchedArguments {
  std::vector<NodeId> ordered;      // argument expressions in parameter order, then the extras
  std::vector<bool> matchedByRole;  // per parameter
};
// `params`: Param nodes; `args`: argument Items of the call as written.
MatchedArguments matchArguments(NodeId call, const std::vector<NodeId>& params,
                                const std::vector<NodeId>& args, const char* name,
                                bool extrasAllowed);
TypeId peekType(NodeId expr);

}  // namespace sop
