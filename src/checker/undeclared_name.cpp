// The error for an undeclared name. A name that lookup does not find is often a word whose
// particle was read as part of it (or the reverse), or a type used as a value; the hints
// say which reading the compiler made and how to write the intended one.
#include <cstring>
#include <string>
#include <string_view>

#include "checker/symbols.h"
#include "lexer/char_classes.h"
#include "lexer/token.h"

namespace sop {

namespace {

// Hint 1: a parameter's name followed by a particle, as in 값을 for the parameter 값.
void hintParameterWithParticle(NodeId at, std::string_view n) {
  SymbolId f = symbolTable.currentFunction;
  if (f == kNoSymbol) return;
  for (int64_t i = 0; i < symbolAt(f).paramCount; ++i) {
    std::string_view p = node(paramNode(f, i)).text;
    if (p.size() >= n.size() || n.substr(0, p.size()) != p) continue;
    std::string rest(n.substr(p.size()));
    if (!isParticle(rest)) continue;
    std::string name(n);
    errorAtNode(at,
                "선언되지 않은 이름입니다: '%s' — 매개변수를 이름 '%s', 조사 '%s'로 읽었습니다. "
                "이름 전체가 '%s'라면 '%s%s'처럼 역할 조사를 덧붙이세요",
                name.c_str(), std::string(p).c_str(), rest.c_str(), name.c_str(), name.c_str(),
                objectParticleFor(name.c_str()));
  }
}

// Hint 2: a declared name with a particle attached, as in 사과를 for the variable 사과.
void hintAttachedParticle(NodeId at, std::string_view n) {
  for (std::string_view p : particleTable) {
    if (n.size() <= p.size() || n.substr(n.size() - p.size()) != p) continue;
    if (p == "의") return;
    std::string shortened(n.substr(0, n.size() - p.size()));
    if (lookup(shortened.c_str()) == kNoSymbol) return;
    std::string name(n);
    errorAtNode(at,
                "선언되지 않은 이름입니다: '%s' — 역할 조사라면 '%s %s'처럼 띄어 쓰세요. "
                "붙여 쓴 낱말은 이름으로 읽습니다",
                name.c_str(), shortened.c_str(), std::string(p).c_str());
  }
}

}  // namespace

void reportUndeclaredName(NodeId at, const char* name) {
  std::string_view n(name);
  hintParameterWithParticle(at, n);
  hintAttachedParticle(at, n);
  SymbolId global = lookupGlobal(name);
  if (isBuiltinTypeWord(name) ||
      (global != kNoSymbol && symbolAt(global).kind == SymbolKind::TypeName)) {
    errorAtNode(at,
                "선언되지 않은 이름입니다: '%s' — '%s'은(는) 타입 이름입니다. "
                "변환식이라면 '(x로 %s)%s'처럼 괄호로 감싸세요",
                name, name, name, objectParticleFor(name));
  }
  explainParticleSplit(at, name);
  suggestSimilarName(name);
  errorAtNode(at, "선언되지 않은 이름입니다: '%s'", name);
}

}  // namespace sop
