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
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "codegen/codegen.h"
#include "codegen/loop_passes.h"

namespace sop {

namespace {

struct ValueKey {
  IrOp op;
  IrOperation operation;
  const char* name;
  int64_t imm;
  int32_t type;
  int32_t resultType;
  int64_t a;
  int64_t b;
  int64_t epoch;  // loads from shared memory: the memory's state
  bool operator==(const ValueKey& o) const {
    bool sameName = name == o.name || (name && o.name && std::strcmp(name, o.name) == 0);
    return op == o.op && operation == o.operation && sameName && imm == o.imm && type == o.type &&
           resultType == o.resultType && a == o.a && b == o.b && epoch == o.epoch;
  }
};

struct ValueKeyHash {
  size_t operator()(const ValueKey& k) const {
    size_t h = std::hash<std::string_view>()(k.name ? std::string_view(k.name) : "");
    for (int64_t v :
         {static_cast<int64_t>(k.op), static_cast<int64_t>(k.operation), k.imm,
          static_cast<int64_t>(k.type), static_cast<int64_t>(k.resultType), k.a, k.b, k.epoch})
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

void readersOf(const LoopWork& w, Readers& r) {
  size_t temps = w.fn->tempTypes.size();
  r.count.assign(temps, 0);
  r.byCall.assign(temps, 0);
  r.bySwap.assign(temps, 0);
  r.last.assign(temps, -1);
  for (int64_t i = 0; i < static_cast<int64_t>(w.items.size()); i++) {
    const IrInstr& in = w.items[i].in;
    forEachRead(in, [&](Temp u) {
      r.count[u]++;
      r.last[u] = i;
      if (in.op == IrOp::호출) r.byCall[u] = 1;
      if (in.op == IrOp::교체) r.bySwap[u] = 1;
    });
  }
}

// The numbered values of the current stretch of code: open addressing over a table that
// keeps its storage from function to function; a new stretch only moves the generation on.
class ValueTable {
 public:
  void begin(size_t entries) {
    size_t size = 16;
    while (size < 2 * entries) size *= 2;
    if (slots_.size() < size) slots_.assign(size, Slot());
    mask_ = slots_.size() - 1;
    clear();
  }
  void clear() {
    if (++generation_ != 0) return;
    for (Slot& slot : slots_) slot.generation = 0;  // after 2^32 stretches
    generation_ = 1;
  }
  // The temp holding `key`'s value, or -1 after making `value` hold it.
  Temp findOrAdd(const ValueKey& key, Temp value) {
    size_t at = ValueKeyHash()(key) & mask_;
    for (;; at = (at + 1) & mask_) {
      Slot& slot = slots_[at];
      if (slot.generation != generation_) {
        slot = Slot{key, value, generation_};
        return kNoTemp;
      }
      if (slot.key == key) return slot.value;
    }
  }

 private:
  struct Slot {
    ValueKey key{};
    Temp value = kNoTemp;
    uint32_t generation = 0;
  };
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  uint32_t generation_ = 0;
};

// The tables of the numbering, kept from function to function.
struct NumberingTables {
  Readers readers;
  std::vector<Temp> renamed;
  std::vector<int64_t> removed;
  ValueTable table;
  std::vector<int64_t> localValue;  // by temp: a private local's value that a load read, or 0
  std::vector<int64_t> versions;    // by symbol: stores to the local so far
};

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
  Numbering(LoopWork& w, NumberingTables& t) : w_(w), t_(t) {
    readersOf(w, t.readers);
    size_t temps = w.fn->tempTypes.size();
    t.renamed.assign(temps, kNoTemp);
    t.removed.clear();
    t.localValue.assign(temps, 0);
    if (t.versions.size() < w.privateLocal.size()) t.versions.resize(w.privateLocal.size(), 0);
    for (SymbolId s : w.fn->locals) t.versions[s] = 0;
    t.table.begin(w.items.size());
  }

  bool run() {
    bool changed = false;
    for (int64_t i = 0; i < static_cast<int64_t>(w_.items.size()); i++) {
      IrInstr& in = w_.items[i].in;
      rename(in);
      if (in.op == IrOp::라벨) t_.table.clear();  // control may arrive from elsewhere
      noteEffects(in);
      changed |= number(i);
    }
    if (changed) dropRemoved();
    return changed;
  }

 private:
  void rename(IrInstr& in) {
    if (in.op == IrOp::교체) return;  // its operand is computed right before it
    if (in.a >= 0 && t_.renamed[in.a] >= 0 && irOpInfo(in.op).readsA != IrRead::None)
      in.a = t_.renamed[in.a];
    if (in.b >= 0 && t_.renamed[in.b] >= 0 && irOpInfo(in.op).readsB != IrRead::None)
      in.b = t_.renamed[in.b];
  }

  void noteEffects(const IrInstr& in) {
    if (in.op == IrOp::호출 || in.op == IrOp::복사메모리 || in.op == IrOp::교체) memory_++;
    if (in.op != IrOp::저장) return;
    SymbolId s = localAddressed(w_, in.a);
    if (s >= 0 && isPrivate(w_, s))
      t_.versions[s]++;
    else
      memory_++;
  }

  // The value an operand stands for: a private local's load is the local as it is now.
  int64_t valueOf(Temp t) const {
    return t >= 0 && t_.localValue[t] != 0 ? t_.localValue[t] : static_cast<int64_t>(t);
  }

  bool singleDef(Temp t) const { return t < 0 || w_.defCount[t] == 1; }

  // An address that folds into its one load or store costs nothing where it is.
  bool foldsIntoAccess(const IrInstr& in) const {
    if (in.op != IrOp::오프셋 && in.op != IrOp::원소주소) return false;
    if (t_.readers.count[in.dest] != 1) return false;
    const IrInstr& user = w_.items[t_.readers.last[in.dest]].in;
    return (user.op == IrOp::적재 || user.op == IrOp::저장) && user.a == in.dest;
  }

  bool number(int64_t i) {
    const IrInstr& in = w_.items[i].in;
    if (in.dest < 0 || !isNumbered(in.op) || !singleDef(in.dest)) return false;
    if (in.op == IrOp::적재) {
      SymbolId s = localAddressed(w_, in.a);
      if (s >= 0 && isPrivate(w_, s)) {
        t_.localValue[in.dest] = localValueId(s);
        return false;
      }
    }
    if (!singleDef(in.a) || !singleDef(in.b) || t_.readers.bySwap[in.dest]) return false;
    if (foldsIntoAccess(in)) return false;
    const IrOpInfo& info = irOpInfo(in.op);
    ValueKey key{in.op,
                 in.operation,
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
    Temp first = t_.table.findOrAdd(key, in.dest);
    if (first < 0) return false;
    repeat(i, first);
    return true;
  }

  // The value of private local `s` as it is now: one number per local and store count, below
  // -1 so that it cannot be a temp's.
  int64_t localValueId(SymbolId s) const {
    int64_t span = static_cast<int64_t>(w_.privateLocal.size());
    return -2 - (t_.versions[s] * span + s);
  }

  void repeat(int64_t i, Temp first) {
    IrInstr& in = w_.items[i].in;
    if (t_.readers.byCall[in.dest]) {
      IrInstr copy{IrOp::복사};
      copy.dest = in.dest;
      copy.a = first;
      in = copy;
      return;
    }
    t_.renamed[in.dest] = first;
    t_.removed.push_back(i);
  }

  void dropRemoved() {
    size_t kept = 0, next = 0;
    for (size_t i = 0; i < w_.items.size(); i++) {
      if (next < t_.removed.size() && t_.removed[next] == static_cast<int64_t>(i)) {
        next++;
        continue;
      }
      w_.items[kept++] = w_.items[i];
    }
    w_.items.resize(kept);
    countDefinitions(w_);
  }

  LoopWork& w_;
  NumberingTables& t_;
  int64_t memory_ = 0;
};

}  // namespace

bool eliminateCommonValues(LoopWork& w) {
  static NumberingTables tables;
  return Numbering(w, tables).run();
}

}  // namespace sop
