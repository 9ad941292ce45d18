// A consistency check of lowered IR, run by the tests on every module they build: it catches
// a fault of the lowering or the inliner where it arises rather than in the code generator.
#include <unordered_set>

#include "ir/ir.h"
#include "lexer/diagnostics.h"

namespace sop {

namespace {

struct FunctionCheck {
  const IrFunction& f;
  std::vector<bool> defined;  // by temp: written by an earlier instruction
  std::unordered_set<SymbolId> locals;
  std::string fault;

  // Only the first fault is kept. Returning false lets a check report and stop in one statement.
  bool fail(size_t at, const std::string& what) {
    if (fault.empty())
      fault = formatText("%s: 명령 %lld: %s", f.name ? f.name : "(이름 없음)",
                         static_cast<long long>(at), what.c_str());
    return false;
  }

  bool validTemp(Temp t) const { return t >= 0 && t < static_cast<Temp>(f.tempTypes.size()); }

  bool read(size_t at, Temp t, IrRead how, const char* field) {
    if (how == IrRead::None) return true;
    if (t == kNoTemp && how == IrRead::OptionalTemp) return true;
    long long n = static_cast<long long>(t);
    if (!validTemp(t)) return fail(at, formatText("%s의 임시값 %%%lld이(가) 없습니다", field, n));
    // Earlier means earlier in the list, not on every path: a temp written in just one branch
    // passes, while one first written further down fails even if a loop would reach it.
    if (!defined[t])
      return fail(at, formatText("%s의 임시값 %%%lld을(를) 정의 전에 씁니다", field, n));
    return true;
  }

  bool checkInstr(size_t at, const IrInstr& in) {
    const IrOpInfo& info = irOpInfo(in.op);
    if (!read(at, in.a, info.readsA, "a") || !read(at, in.b, info.readsB, "b")) return false;
    if (in.op == IrOp::호출) {
      if (!in.name && in.a == kNoTemp) return fail(at, "호출 대상이 없습니다");
      const std::vector<Temp>& pool = irState.module.argPool;
      if (in.argCount < 0 ||
          (in.argCount > 0 &&
           (in.argStart < 0 || in.argStart + in.argCount > static_cast<int64_t>(pool.size()))))
        return fail(at, "인자가 인자 목록 밖에 있습니다");
      for (int64_t i = 0; i < in.argCount; i++)
        if (!read(at, pool[in.argStart + i], IrRead::Temp, "인자")) return false;
      if (in.argCount > f.maxCallArgs) return fail(at, "maxCallArgs보다 인자가 많습니다");
    }
    bool writes = info.result == IrResult::Always ||
                  (info.result == IrResult::Optional && in.dest != kNoTemp);
    if (writes) {
      if (!validTemp(in.dest)) return fail(at, "결과 임시값이 없습니다");
      defined[in.dest] = true;
    } else if (in.dest != kNoTemp) {
      return fail(at, "결과가 없는 명령에 결과 임시값이 있습니다");
    }
    if ((in.op == IrOp::라벨 || in.op == IrOp::점프 || in.op == IrOp::분기) && !in.name)
      return fail(at, "라벨 이름이 없습니다");
    if (in.op == IrOp::분기 && !in.name2) return fail(at, "분기의 둘째 라벨이 없습니다");
    // The code generator lays out exactly the listed locals; an address of any other
    // variable would have no frame slot.
    if (in.op == IrOp::지역주소 && !locals.count(SymbolId{in.imm}))
      return fail(
          at, formatText("지역주소 %s이(가) 함수의 지역 목록에 없습니다", in.name ? in.name : ""));
    return true;
  }
};

// Labels are collected before any jump is checked, because jumps may go forward. Names are
// compared as text, not by pointer.
bool checkLabels(FunctionCheck& check, std::unordered_set<std::string_view>& programLabels) {
  const IrFunction& f = check.f;
  std::unordered_set<std::string_view> own;
  for (size_t i = 0; i < f.instrs.size(); i++) {
    const IrInstr& in = f.instrs[i];
    if (in.op != IrOp::라벨 || !in.name) continue;
    // Uniqueness holds across the whole set passed in, but targets are looked up in `own`, so a
    // jump into another function is a fault.
    if (!programLabels.insert(in.name).second)
      return check.fail(i, formatText("라벨 %s이(가) 두 번 정의됩니다", in.name));
    own.insert(in.name);
  }
  for (size_t i = 0; i < f.instrs.size(); i++) {
    const IrInstr& in = f.instrs[i];
    if (in.op == IrOp::점프 && in.name && !own.count(in.name))
      return check.fail(i, formatText("정의되지 않은 라벨 %s(으)로 점프합니다", in.name));
    if (in.op == IrOp::분기 && in.name && in.name2 && (!own.count(in.name) || !own.count(in.name2)))
      return check.fail(i, "정의되지 않은 라벨로 분기합니다");
  }
  return true;
}

std::string verify(const IrFunction& f, std::unordered_set<std::string_view>& programLabels) {
  FunctionCheck check{f,
                      std::vector<bool>(f.tempTypes.size(), false),
                      std::unordered_set<SymbolId>(f.locals.begin(), f.locals.end()),
                      {}};
  for (TypeId t : f.tempTypes)
    if (t < 0) return check.fail(0, "임시값의 타입이 없습니다"), check.fault;
  if (f.paramCount < 0 || f.paramCount > static_cast<int64_t>(f.locals.size()))
    return check.fail(0, "paramCount가 지역 목록보다 큽니다"), check.fault;
  if (!f.instrNodes.empty() && f.instrNodes.size() != f.instrs.size())
    return check.fail(0, "명령과 그 구문 위치의 수가 다릅니다"), check.fault;
  if (f.instrs.empty() || f.instrs.back().op != IrOp::반환 || f.instrs.back().a != kNoTemp)
    return check.fail(f.instrs.size(), "값 없는 반환으로 끝나지 않습니다"), check.fault;
  for (size_t i = 0; i < f.instrs.size(); i++)
    if (!check.checkInstr(i, f.instrs[i])) return check.fault;
  checkLabels(check, programLabels);
  return check.fault;
}

}  // namespace

// Starts with an empty label set, so a clash with another function's label shows up only in
// verifyModule.
std::string verifyFunction(const IrFunction& f) {
  std::unordered_set<std::string_view> labels;
  return verify(f, labels);
}

std::string verifyModule() {
  std::unordered_set<std::string_view> labels;
  for (const IrFunction& f : irState.module.functions) {
    std::string fault = verify(f, labels);
    if (!fault.empty()) return fault;
  }
  return std::string();
}

}  // namespace sop
