// Binding written arguments to parameters: first by role particle, then by position, then
// the extra arguments of a variadic function grouped by role.
#include "checker/call_index.h"
#include "checker/checking.h"
#include "lexer/diagnostics.h"

namespace sop {

MatchedArguments matchArguments(NodeId call, const std::vector<NodeId>& params,
                                const std::vector<NodeId>& args, const char* name,
                                bool extrasAllowed) {
  size_t np = params.size(), na = args.size();
  std::vector<int64_t> boundArg(np, -1);
  std::vector<bool> used(na, false);
  MatchedArguments m;
  m.matchedByRole.assign(np, false);
  auto role = [](NodeId n) { return node(n).text2; };    // a Param's role word
  auto argRole = [](NodeId n) { return node(n).text; };  // an argument Item's role word
  auto bind = [&](size_t p, size_t a) {
    boundArg[p] = static_cast<int64_t>(a);
    used[a] = true;
    node(node(args[a]).child1).argPosition = static_cast<int64_t>(a);
    node(args[a]).argPosition = static_cast<int64_t>(p);  // for tools: the parameter it took
  };
  for (size_t p = 0; p < np; ++p) {
    if (role(params[p]) == nullptr) continue;
    for (size_t a = 0; a < na; ++a) {
      if (!used[a] && argRole(args[a]) != nullptr && sameRole(argRole(args[a]), role(params[p]))) {
        bind(p, a);
        m.matchedByRole[p] = true;
        break;
      }
    }
  }
  // A parameter with a role may take a bare argument; a bare parameter never takes one
  // that carries a role.
  for (size_t p = 0; p < np; ++p) {
    if (boundArg[p] >= 0) continue;
    for (size_t a = 0; a < na; ++a) {
      if (!used[a] && argRole(args[a]) == nullptr) {
        bind(p, a);
        break;
      }
    }
  }
  for (size_t p = 0; p < np; ++p) {
    if (boundArg[p] < 0) {
      // A word read as a name and a particle (사과 → 사 + 과) may be the argument meant here.
      for (size_t a = 0; a < na; ++a) {
        NodeId expr = node(args[a]).child1;
        if (!used[a] && node(expr).kind == NodeKind::Name)
          explainParticleSplit(expr, node(expr).text);
      }
      errorAtNode(call, "'%s' 호출에 '%s'(%s) 인자가 없습니다", name, node(params[p]).text,
                  roleText(role(params[p])));
    }
  }
  m.ordered.reserve(na);
  for (size_t p = 0; p < np; ++p) m.ordered.push_back(node(args[boundArg[p]]).child1);
  for (size_t i = 0; i < na; ++i) {
    bool roleSeenBefore = false;
    for (size_t e = 0; e < i && !roleSeenBefore; ++e) {
      roleSeenBefore = sameRole(argRole(args[e]), argRole(args[i]));
    }
    if (roleSeenBefore) continue;
    for (size_t a = i; a < na; ++a) {
      if (used[a] || !sameRole(argRole(args[a]), argRole(args[i]))) continue;
      NodeId expr = node(args[a]).child1;
      if (!extrasAllowed) {
        errorAtNode(expr, "'%s' 호출에 남는 인자가 있습니다 (%s)", name,
                    roleText(argRole(args[a])));
      }
      used[a] = true;
      node(expr).argPosition = static_cast<int64_t>(a);
      m.ordered.push_back(expr);
    }
  }
  return m;
}

}  // namespace sop
