// Verb sentences: the verb stem names a function through conjugation-free name forms
// (추가하다 → 추가하기, 추가하, 추가, 추가기) or a type-prefixed name (목록_추가하기); an
// ambiguous or conjugated verb is an error with the names that were tried.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "checker/call_index.h"
#include "checker/checking.h"
#include "checker/generics.h"
#include "lexer/diagnostics.h"
#include "platform/settings.h"
#include "platform/text_arena.h"

namespace sop {

namespace {

// A candidate is a function symbol, or a generic function's declaration kept apart from
// symbols as −(node) − 2. Both kinds share one integer, so a candidate stays an int64_t and
// becomes a SymbolId only once it is known not to be generic (functionOf).
using Candidate = int64_t;

// Symbols are 0 and up and -1 means no candidate, so generics start at -2: node 5 becomes -7, and
// genericDeclOf turns -7 back into 5.
Candidate genericCandidate(NodeId decl) { return -decl - 2; }
bool isGenericCandidate(Candidate c) { return c < -1; }
NodeId genericDeclOf(Candidate c) { return NodeId{-c - 2}; }
SymbolId functionOf(Candidate c) { return SymbolId{c}; }

const char* candidateName(Candidate c) {
  return isGenericCandidate(c) ? node(genericDeclOf(c)).text : symbolAt(functionOf(c)).name;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// `name` ends with "_" + `form` (asked for every generic function at every verb call, so
// without making that text).
bool endsWithPart(std::string_view name, std::string_view form) {
  // The strict size comparison leaves at least one byte before the form, so the index of the
  // underscore cannot wrap below 0.
  return name.size() > form.size() && endsWith(name, form) &&
         name[name.size() - form.size() - 1] == '_';
}

// The stem 추가하 gives 추가하기, 추가하, 추가 and 추가기, while 먹 gives just 먹기 and 먹. All forms rank equally in
// resolveVerb; their order shows only in messages.
std::vector<std::string> nameForms(const std::string& s) {
  std::vector<std::string> forms{s + "기", s};
  // A Hangul syllable takes 3 bytes in UTF-8, so a stem that is just 하 is left alone instead of
  // being cut to an empty name.
  if (s.size() > 3 && endsWith(s, "하")) {
    std::string t = s.substr(0, s.size() - 3);
    forms.push_back(t);
    forms.push_back(t + "기");
  }
  return forms;
}

// A function by lookup, or an unbound name that is a generic function; else -1.
Candidate directCandidate(const std::string& form) {
  SymbolId s = lookup(form.c_str());
  // A name bound to something other than a function ends the search here, so a variable hides a
  // generic function of the same name.
  if (s != kNoSymbol) return symbolAt(s).kind == SymbolKind::Function ? s : -1;
  NodeId decl = genericFunctionDecl(form.c_str());
  return decl != kNoNode ? genericCandidate(decl) : -1;
}

std::vector<Candidate> prefixedCandidates(const std::vector<std::string>& forms) {
  std::vector<SymbolId> symbols;
  for (const std::string& f : forms) functionsEndingWith(f.c_str(), symbols);
  // std::unique drops only neighbouring duplicates, hence the sort. A function listed twice would
  // otherwise count as two candidates and make the verb ambiguous.
  std::sort(symbols.begin(), symbols.end());
  symbols.erase(std::unique(symbols.begin(), symbols.end()), symbols.end());
  std::vector<Candidate> out(symbols.begin(), symbols.end());
  for (NodeId decl : genericTables.genericFunctionOrder) {
    std::string_view name = node(decl).text;
    for (const std::string& f : forms) {
      if (endsWithPart(name, f)) {
        out.push_back(genericCandidate(decl));
        // One matching form is enough; going on could add the same generic twice.
        break;
      }
    }
  }
  // Ordering by name makes the lists in error messages independent of ids. Being stable, the sort
  // keeps symbols ahead of generics that have the same name.
  std::stable_sort(out.begin(), out.end(), [](Candidate a, Candidate b) {
    return std::strcmp(candidateName(a), candidateName(b)) < 0;
  });
  return out;
}

// The prefix names `t` when `t` or one of up to three pointees under it carries that name.
bool prefixNamesType(std::string_view prefix, TypeId t) {
  for (int depth = 0; depth <= 3 && t != kNoType; ++depth) {
    const TypeRecord& r = typeAt(t);
    if (r.name != nullptr && prefix == r.name) return true;
    // References carry no name of their own, so 문자열 needs this separate test.
    if (isStringType(t) && prefix == "문자열") return true;
    if (r.kind != TypeKind::Reference) break;
    t = r.elem;
  }
  return false;
}

// Keeps the candidates whose prefix names the type of at least one argument, whatever its
// position. Arguments of unknown type match nothing, so with no known types the result is empty.
std::vector<Candidate> filterByArgumentTypes(const std::vector<Candidate>& candidates,
                                             const std::vector<TypeId>& argTypes) {
  std::vector<Candidate> kept;
  for (Candidate c : candidates) {
    std::string_view name = candidateName(c);
    // Cut at the last underscore, so 연결_목록_추가하기 has the prefix 연결_목록.
    std::string_view prefix = name.substr(0, name.rfind('_'));
    for (TypeId t : argTypes) {
      if (t != kNoType && prefixNamesType(prefix, t)) {
        kept.push_back(c);
        break;
      }
    }
  }
  return kept;
}

std::string joinNames(const std::vector<Candidate>& candidates) {
  std::string out;
  for (Candidate c : candidates) {
    if (!out.empty()) out += ", ";
    out += candidateName(c);
  }
  return out;
}

std::string joinForms(const std::vector<std::string>& forms) {
  std::string out;
  for (const std::string& f : forms) {
    if (!out.empty()) out += ", ";
    out += f;
  }
  return out;
}

bool endsWithVowelEnding(const std::string& s) {
  return endsWith(s, "어") || endsWith(s, "아") || endsWith(s, "여");
}

[[noreturn]] void reportAmbiguous(NodeId at, const std::string& s,
                                  const std::vector<Candidate>& names) {
  errorAtNode(
      at, "동사 '%s다'에 해당하는 함수가 여럿입니다 (찾은 이름: %s) — 괄호 호출로 하나를 고르세요",
      s.c_str(), joinNames(names).c_str());
}

[[noreturn]] void reportNoFunction(NodeId at, const std::string& s,
                                   const std::vector<std::string>& forms) {
  std::string tried = joinForms(forms);
  // A conjugated spelling such as 먹어다 for the function 먹기.
  if (s.size() > 5 && endsWithVowelEnding(s)) {
    std::string u = s.substr(0, s.size() - 3);
    // The hint is given only if the shortened stem really names a function, so a stem that merely
    // ends in such a vowel gets the plain message.
    if (directCandidate(u + "기") != -1 || directCandidate(u) != -1) {
      std::string message = formatText(
          "동사 '%s다'에 해당하는 함수가 없습니다 (찾은 이름: %s) — '%s'은(는) 활용형으로 "
          "보입니다. '%s다'처럼 어간을 그대로 쓰세요",
          s.c_str(), tried.c_str(), s.c_str(), u.c_str());
      // The text is already formatted, so it is passed as an argument to %s and not as a format of
      // its own.
      errorAtNode(at, "%s", message.substr(0, 511).c_str());
    }
  }
  errorAtNode(at, "동사 '%s다'에 해당하는 함수가 없습니다 (찾은 이름: %s)", s.c_str(),
              tried.c_str());
}

// Unprefixed names come first: two of them are an error, and a single one wins unless a prefixed
// name also fits a known argument type. Without an unprefixed name, a lone prefixed candidate is
// taken whatever the argument types, and several are narrowed by those types. Each path returns a
// real candidate or reports an error, so callers never see -1.
Candidate resolveVerb(const std::string& s, NodeId at, const std::vector<NodeId>& args) {
  std::vector<std::string> forms = nameForms(s);
  std::vector<Candidate> direct;
  for (const std::string& f : forms) {
    if (Candidate c = directCandidate(f); c != -1) direct.push_back(c);
  }
  if (direct.size() > 1) reportAmbiguous(at, s, direct);
  std::vector<TypeId> argTypes;
  bool anyTyped = false;
  for (NodeId item : args) {
    // The arguments have not been checked yet, so their types are only peeked at; kNoType here
    // means unknown, not wrong.
    argTypes.push_back(peekType(node(item).child1));
    anyTyped = anyTyped || argTypes.back() != kNoType;
  }
  if (direct.size() == 1) {
    // With no known argument type the filter would keep nothing, so the search through prefixed
    // names is skipped.
    if (anyTyped) {
      std::vector<Candidate> prefixed = filterByArgumentTypes(prefixedCandidates(forms), argTypes);
      if (!prefixed.empty()) {
        errorAtNode(at,
                    "동사 '%s다'가 '%s'(으)로도, 접두어를 생략한 '%s'(으)로도 읽힙니다 — 괄호 "
                    "호출로 하나를 고르세요",
                    s.c_str(), candidateName(direct[0]), joinNames(prefixed).c_str());
      }
    }
    return direct[0];
  }
  std::vector<Candidate> prefixed = prefixedCandidates(forms);
  if (prefixed.size() == 1) return prefixed[0];
  if (prefixed.size() > 1) {
    std::vector<Candidate> filtered = filterByArgumentTypes(prefixed, argTypes);
    if (filtered.size() == 1) return filtered[0];
    // Lists the narrowed candidates when the types left several, and all of them when the types
    // ruled out every one.
    reportAmbiguous(at, s, filtered.empty() ? prefixed : filtered);
  }
  reportNoFunction(at, s, forms);
}

std::vector<NodeId> argumentItems(NodeId call) {
  const Node& n = node(call);
  std::vector<NodeId> items;
  items.reserve(static_cast<size_t>(n.listCount));
  for (int64_t i = 0; i < n.listCount; ++i) items.push_back(childAt(n.listStart, i));
  return items;
}

// Function types store kNoType for no return value, but an expression needs a real type, so that
// case becomes kVoid.
TypeId returnTypeOf(TypeId fnType) {
  TypeId r = typeAt(fnType).returnType;
  return r == kNoType ? kVoid : r;
}

}  // namespace

// Finds a type without checking the expression or reporting errors. Only variables, constants and
// member chains that start from them are understood; literals, calls and everything else give
// kNoType.
TypeId peekType(NodeId expr) {
  const Node& n = node(expr);
  if (n.kind == NodeKind::Name) {
    SymbolId s = lookup(n.text);
    if (s == kNoSymbol) return kNoType;
    SymbolKind k = symbolAt(s).kind;
    return k == SymbolKind::Variable || k == SymbolKind::Constant ? symbolAt(s).type : kNoType;
  }
  if (n.kind == NodeKind::Member) {
    TypeId base = peekType(n.child1);
    if (base == kNoType) return kNoType;
    // Decaying first lets the next line strip arrays and references alike, so a member of 목록, 목록
    // 참조 or 목록[4] is looked up in 목록. Only one reference level is removed.
    base = decay(base);
    if (isReference(base)) base = typeElem(base);
    if (!isStruct(base)) return kNoType;
    FieldId f = findField(base, n.text);
    return f < 0 ? kNoType : fieldAt(f).type;
  }
  return kNoType;
}

// Resolves the verb, puts the arguments in parameter order, stores the chosen function in the call
// node and checks the arguments against its type. The result is the function's return type, with
// 공허 when it returns nothing.
TypeId checkVerbCall(NodeId call) {
  std::string stem = node(call).text;
  std::vector<NodeId> items = argumentItems(call);
  Candidate c = resolveVerb(stem, call, items);
  if (isGenericCandidate(c)) {
    NodeId decl = genericDeclOf(c);
    const Node& d = node(decl);
    std::vector<NodeId> params;
    for (int64_t i = 0; i < d.listCount; ++i) params.push_back(childAt(d.listStart, i));
    MatchedArguments m = matchArguments(call, params, items, d.text, true);
    if (collectCalls)
      recordCall(call, "호출 %s 동사 %s -> %s", positionText(call).c_str(), stem.c_str(), d.text);
    // Inference works from the argument types, so the arguments are checked before the instance
    // exists and without an expected type.
    for (NodeId a : m.ordered) checkExpr(a, kNoType);
    SymbolId instance = inferAndInstantiate(decl, m.ordered, call);
    Node& n = node(call);
    n.symbol = instance;
    // Records that the arguments have already been through checkExpr, and is set before
    // checkArguments visits the same call.
    n.checkFlags |= kArgumentsChecked;
    checkArguments(call, symbolAt(instance).type, m.ordered, instance);
    return returnTypeOf(symbolAt(instance).type);
  }
  SymbolId function = functionOf(c);
  node(call).symbol = function;
  const Symbol& f = symbolAt(function);
  std::vector<NodeId> params;
  params.reserve(static_cast<size_t>(f.paramCount));
  for (int64_t i = 0; i < f.paramCount; ++i) params.push_back(paramNode(function, i));
  bool variadic = typeAt(f.type).isVariadic != 0;
  MatchedArguments m = matchArguments(call, params, items, f.name, variadic);
  if (collectCalls)
    recordCall(call, "호출 %s 동사 %s -> %s", positionText(call).c_str(), stem.c_str(), f.name);
  // Counts the arguments after matching, and comes before the checks that compare them with the
  // individual parameters.
  checkArgumentCount(call, f.type, static_cast<int64_t>(m.ordered.size()), function);
  checkSwapRisk(call, function, &m.matchedByRole);
  checkArguments(call, f.type, m.ordered, function);
  return returnTypeOf(f.type);
}

}  // namespace sop
