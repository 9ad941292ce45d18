// The call index (--dump-calls: where each function is defined and what every call resolved
// to) and the swap-risk list (--dump-risky), with the swap-risk test that fills the list or,
// in an ordinary build, rejects the call.
#pragma once
#include <vector>

#include "checker/symbols.h"
#include "parser/node.h"

namespace sop {

// One-line records in the order they were made, with the node each one is about (for the
// JSON form of the call index, which gives the whole path of its file).
struct RecordList {
  std::vector<const char*> lines;
  std::vector<NodeId> nodes;
};
using CallIndex = RecordList;
using RiskList = RecordList;

const CallIndex& callIndex();
const RiskList& riskList();
void resetCallIndex();  // empties both lists

// `at`: the declaration or call the record is about. The checker makes call records only
// with collectCalls (--dump-calls): formatting one for every call costs a tenth of the check.
void recordCall(NodeId at, const char* format, ...) __attribute__((format(printf, 2, 3)));
void recordRisk(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "file:line:column" with the file reduced to its last path component.
std::string positionText(NodeId n);
// The text of a role in messages: "을/를", "에", "에서", "로", "와/과", or "무표".
const char* roleText(const char* role);
bool sameRole(const char* a, const char* b);

// The swap-risk test for a direct call of `f`. `matchedByRole` holds one flag per parameter,
// or is null for a plain parenthesised call.
void checkSwapRisk(NodeId call, SymbolId f, const std::vector<bool>* matchedByRole);
// After checking, with collectRisks: functions whose parameters share a role and a type.
void scanParameterGroups();

}  // namespace sop
