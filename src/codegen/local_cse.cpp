// Local common-subexpression elimination: within a stretch of straight-line code, a
// computation that repeats one made before it (the same operation on the same values) reads
// that value instead: `i * n` of two indexes, the address of one global taken twice, a field
// loaded twice through one reference with no store or call between.
//
// Values are numbered as they are met. A load of a private local is the local's value until
// the next store to it, so two loads of one local count as one value although each is a temp
// of its own (each stays a load: a local's load costs nothing, the code generator reads the
// local in place). A load from any other memory is the same value until the next store (other
// than to a private local), call or memory copy. A repeat whose value a call takes as an
// argument becomes a copy of the first (the argument list belongs to the lowered function);
// otherwise it goes, and its readers read the first.
//
// Constants and local addresses fold into their users and comparisons into their branches, so
// they are left alone; so is an address computation that folds into its one load or store.
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "codegen/codegen.h"
#include "codegen/loop_passes.h"

namespace sop {

namespace {

struct ValueKey {
  IrOp op;
  const char* name;
  int64_t imm;
  int32_t type;
  int32_t resultType;
  int64_t a;
  int64_t b;
  int64_t epoch;  // loads from shared memory: the memory's state
  bool operator==(const ValueKey& o) const {
    bool sameName = name == o.name || (name && o.name && std::strcmp(name, o.name) == 0);
    return op == o.op && sameName && imm == o.imm && type == o.type && resultType == o.resultType &&
           a == o.a && b == o.b && epoch == o.epoch;
  }
};

struct ValueKeyHash {
  size_t operator()(const ValueKey& k) const {
    size_t h = std::hash<std::string_view>()(k.name ? std::string_view(k.name) : "");
    for (int64_t v : {static_cast<int64_t>(k.op), k.imm, static_cast<int64_t>(k.type),
                      static_cast<int64_t>(k.resultType), k.a, k.b, k.epoch})
      h = h * 1000003u ^ std::hash<int64_t>()(v);
    return h;
  }
};

// How each temp is read, from one scan before the numbering.
struct Readers {
  std::vector<int32_t> count;
  std::vector<char> byCall;   // an argument or the target of a call
  std::vector<char> bySwap;   // 교체's operand, read in place right after it is made
  std::vector<int64_t> last;  // the last instruction that reads it
};

Readers readersOf(const LoopWork& w) {
  size_t temps = w.fn->tempTypes.size();
  Readers r{std::vector<int32_t>(temps, 0), std::vector<char>(temps, 0),
            std::vector<char>(temps, 0), std::vector<int64_t>(temps, -1)};
  for (int64_t i = 0; i < static_cast<int64_t>(w.items.size()); i++) {
    const IrInstr& in = w.items[i].in;
    forEachRead(in, [&](Temp u) {
      r.count[u]++;
      r.last[u] = i;
      if (in.op == IrOp::호출) r.byCall[u] = 1;
      if (in.op == IrOp::교체) r.bySwap[u] = 1;
    });
  }
  return r;
}

bool isNumbered(IrOp op) {
  switch (op) {
    case IrOp::이항:
    case IrOp::변환:
    case IrOp::부호반전:
    case IrOp::비트반전:
    case IrOp::논리부정:
    case IrOp::전역주소:
    case IrOp::함수주소:
    case IrOp::문자열:
    case IrOp::실수상수:
    case IrOp::오프셋:
    case IrOp::원소주소:
    case IrOp::적재: return true;
    default: return false;
  }
}

class Numbering {
 public:
  explicit Numbering(LoopWork& w) : w_(w), readers_(readersOf(w)) {
    renamed_.assign(w.fn->tempTypes.size(), kNoTemp);
  }

  bool run() {
    bool changed = false;
    for (int64_t i = 0; i < static_cast<int64_t>(w_.items.size()); i++) {
      IrInstr& in = w_.items[i].in;
      rename(in);
      if (in.op == IrOp::라벨) table_.clear();  // control may arrive from elsewhere
      noteEffects(in);
      changed |= number(i);
    }
    if (changed) dropRemoved();
    return changed;
  }

 private:
  void rename(IrInstr& in) {
    if (in.op == IrOp::교체) return;  // its operand is computed right before it
    if (in.a >= 0 && renamed_[in.a] >= 0 && irOpInfo(in.op).readsA != IrRead::None)
      in.a = renamed_[in.a];
    if (in.b >= 0 && renamed_[in.b] >= 0 && irOpInfo(in.op).readsB != IrRead::None)
      in.b = renamed_[in.b];
  }

  void noteEffects(const IrInstr& in) {
    if (in.op == IrOp::호출 || in.op == IrOp::복사메모리 || in.op == IrOp::교체) memory_++;
    if (in.op != IrOp::저장) return;
    SymbolId s = localAddressed(w_, in.a);
    if (s >= 0 && isPrivate(w_, s))
      versions_[static_cast<int64_t>(s)]++;
    else
      memory_++;
  }

  // The value an operand stands for: a private local's load is the local as it is now.
  int64_t valueOf(Temp t) const {
    auto found = localValue_.find(static_cast<int64_t>(t));
    return found == localValue_.end() ? static_cast<int64_t>(t) : found->second;
  }

  bool singleDef(Temp t) const { return t < 0 || w_.defCount[t] == 1; }

  // An address that folds into its one load or store costs nothing where it is.
  bool foldsIntoAccess(const IrInstr& in) const {
    if (in.op != IrOp::오프셋 && in.op != IrOp::원소주소) return false;
    if (readers_.count[in.dest] != 1) return false;
    const IrInstr& user = w_.items[readers_.last[in.dest]].in;
    return (user.op == IrOp::적재 || user.op == IrOp::저장) && user.a == in.dest;
  }

  bool number(int64_t i) {
    const IrInstr& in = w_.items[i].in;
    if (in.dest < 0 || !isNumbered(in.op) || !singleDef(in.dest)) return false;
    if (in.op == IrOp::적재) {
      SymbolId s = localAddressed(w_, in.a);
      if (s >= 0 && isPrivate(w_, s)) {
        localValue_[static_cast<int64_t>(in.dest)] = localValueId(s);
        return false;
      }
    }
    if (!singleDef(in.a) || !singleDef(in.b) || readers_.bySwap[in.dest]) return false;
    if (foldsIntoAccess(in)) return false;
    const IrOpInfo& info = irOpInfo(in.op);
    ValueKey key{in.op,
                 in.name,
                 in.op == IrOp::문자열 || in.op == IrOp::실수상수 || in.op == IrOp::전역주소 ||
                         in.op == IrOp::함수주소 || in.op == IrOp::오프셋 || in.op == IrOp::원소주소
                     ? in.imm
                     : 0,
                 static_cast<int32_t>(static_cast<int64_t>(in.type)),
                 static_cast<int32_t>(static_cast<int64_t>(w_.fn->tempTypes[in.dest])),
                 info.readsA != IrRead::None ? valueOf(in.a) : -1,
                 info.readsB != IrRead::None ? valueOf(in.b) : -1,
                 in.op == IrOp::적재 ? memory_ : 0};
    auto [found, inserted] = table_.emplace(key, in.dest);
    if (inserted) return false;
    repeat(i, found->second);
    return true;
  }

  int64_t localValueId(SymbolId s) {
    int64_t version = versions_[static_cast<int64_t>(s)];
    auto [found, inserted] =
        localIds_.emplace(std::make_pair(static_cast<int64_t>(s), version), nextLocalId_);
    if (inserted) nextLocalId_--;
    return found->second;
  }

  void repeat(int64_t i, Temp first) {
    IrInstr& in = w_.items[i].in;
    if (readers_.byCall[in.dest]) {
      IrInstr copy{IrOp::복사};
      copy.dest = in.dest;
      copy.a = first;
      in = copy;
      return;
    }
    renamed_[in.dest] = first;
    removed_.push_back(i);
  }

  void dropRemoved() {
    size_t kept = 0, next = 0;
    for (size_t i = 0; i < w_.items.size(); i++) {
      if (next < removed_.size() && removed_[next] == static_cast<int64_t>(i)) {
        next++;
        continue;
      }
      w_.items[kept++] = w_.items[i];
    }
    w_.items.resize(kept);
    countDefinitions(w_);
  }

  struct PairHash {
    size_t operator()(const std::pair<int64_t, int64_t>& p) const {
      return std::hash<int64_t>()(p.first) * 31 ^ std::hash<int64_t>()(p.second);
    }
  };

  LoopWork& w_;
  Readers readers_;
  std::vector<Temp> renamed_;
  std::vector<int64_t> removed_;
  std::unordered_map<ValueKey, Temp, ValueKeyHash> table_;
  std::unordered_map<int64_t, int64_t> localValue_;  // by temp
  std::unordered_map<int64_t, int64_t> versions_;    // by symbol
  std::unordered_map<std::pair<int64_t, int64_t>, int64_t, PairHash> localIds_;
  int64_t nextLocalId_ = -2;
  int64_t memory_ = 0;
};

}  // namespace

bool eliminateCommonValues(LoopWork& w) { return Numbering(w).run(); }

}  // namespace sop
