// Strength reduction of induction products: in a loop whose counter k changes only by
// `k = k + c` (c a constant), a product `k * m` of an m that no iteration changes is read from
// a local p instead, which is set to `k * m` before the loop and increased by `c * m` right
// after the store to k. So p equals k * m wherever the product is read, and a multiplication
// per iteration becomes an addition. Counter and product are 64-bit integers, whose
// multiplication wraps exactly as the sum of its steps does.
#include <utility>
#include <vector>

#include "codegen/codegen.h"
#include "codegen/loop_passes.h"
#include "platform/fresh_start.h"

namespace sop {

namespace {

// The locals that hold products, made once per type and reused by every function (a function
// lists those it uses among its locals).
std::vector<std::pair<TypeId, SymbolId>> productPool;

void resetProductPool() { productPool.clear(); }
[[maybe_unused]] const bool resetRegistered = registerReset(ResetStage::Codegen, resetProductPool);

bool listsLocal(const IrFunction& fn, SymbolId s) {
  for (SymbolId t : fn.locals)
    if (t == s) return true;
  return false;
}

SymbolId productLocal(LoopWork& w, TypeId type) {
  // A function's products take the pooled locals it does not list yet.
  for (const auto& [t, s] : productPool)
    if (typesEqual(t, type) && !listsLocal(*w.fn, s)) {
      w.fn->locals.push_back(s);
      setPrivate(w, s, true);
      return s;
    }
  SymbolId s = newSymbol(SymbolKind::Variable, "__곱", type);
  symbolAt(s).storage = StorageClass::Local;
  productPool.emplace_back(type, s);
  w.fn->locals.push_back(s);
  setPrivate(w, s, true);
  return s;
}

bool isWord(TypeId t) { return t >= 0 && isInteger(t) && typeBits(t) == 64; }

// No label, jump, branch or return between items `from` and `to`, nor a store to `s`.
bool sameStretch(const LoopWork& w, int64_t from, int64_t to, SymbolId s) {
  for (int64_t i = from + 1; i < to; i++) {
    const IrInstr& in = w.items[i].in;
    if (in.op == IrOp::라벨 || in.op == IrOp::점프 || in.op == IrOp::분기 || in.op == IrOp::반환)
      return false;
    if (in.op == IrOp::저장 && localAddressed(w, in.a) == s) return false;
  }
  return true;
}

int64_t defInLoop(const LoopWork& w, const LoopRange& loop, Temp t) {
  if (t < 0 || w.defCount[t] != 1) return -1;
  int64_t at = w.defAt[t];
  return at > loop.head && at <= loop.end ? at : -1;
}

const IrInstr* constantDef(const LoopWork& w, Temp t) {
  if (t < 0 || w.defCount[t] != 1) return nullptr;
  const IrInstr& def = w.items[w.defAt[t]].in;
  return def.op == IrOp::상수 && !def.wideLiteral ? &def : nullptr;
}

// The local that load `t`, made in the loop, reads.
SymbolId loadedLocal(const LoopWork& w, const LoopRange& loop, Temp t) {
  int64_t at = defInLoop(w, loop, t);
  if (at < 0 || w.items[at].in.op != IrOp::적재) return kNoSymbol;
  return localAddressed(w, w.items[at].in.a);
}

// A counter: a private 64-bit local stored once in the loop, with its own value plus a
// constant loaded in the same stretch of code.
struct Counter {
  SymbolId local = kNoSymbol;
  int64_t storeAt = -1;
  uint64_t step = 0;
  Temp address = kNoTemp;
};

bool readCounter(const LoopWork& w, const LoopRange& loop, SymbolId k, Counter& c) {
  int64_t stores = 0;
  for (int64_t i = loop.head; i <= loop.end; i++) {
    const IrInstr& in = w.items[i].in;
    if (in.op == IrOp::저장 && localAddressed(w, in.a) == k) {
      stores++;
      c.storeAt = i;
      c.address = in.a;
    }
  }
  if (stores != 1) return false;
  const IrInstr& store = w.items[c.storeAt].in;
  int64_t valueAt = defInLoop(w, loop, store.b);
  if (valueAt < 0) return false;
  const IrInstr& value = w.items[valueAt].in;
  bool add = value.op == IrOp::이항 && value.operation == IrOperation::Add;
  bool sub = value.op == IrOp::이항 && value.operation == IrOperation::Sub;
  if (!add && !sub) return false;
  for (int side = 0; side < (add ? 2 : 1); side++) {
    Temp own = side == 0 ? value.a : value.b;
    const IrInstr* constant = constantDef(w, side == 0 ? value.b : value.a);
    if (!constant || loadedLocal(w, loop, own) != k) continue;
    if (!sameStretch(w, defInLoop(w, loop, own), c.storeAt, k)) continue;
    uint64_t v = static_cast<uint64_t>(constant->imm);
    c.step = sub ? 0 - v : v;
    c.local = k;
    return true;
  }
  return false;
}

// The factor m of a product, as it can be had anywhere in the loop and before it: a temp made
// before the loop, a constant, or a private local that the loop does not store (read afresh
// where it is needed, which costs nothing for a local in a register).
struct Factor {
  Temp temp = kNoTemp;
  const IrInstr* constant = nullptr;
  SymbolId local = kNoSymbol;
  Temp localAddress = kNoTemp;  // a temp of the local's address type
};

// One product to reduce: `k * m` at `at`.
struct Product {
  int64_t at = -1;
  Counter counter;
  Factor factor;
};

bool storedInLoop(const LoopWork& w, const LoopRange& loop, SymbolId s) {
  for (int64_t i = loop.head; i <= loop.end; i++) {
    const IrInstr& in = w.items[i].in;
    if (in.op == IrOp::저장 && localAddressed(w, in.a) == s) return true;
  }
  return false;
}

bool readFactor(const LoopWork& w, const LoopRange& loop, Temp t, Factor& f) {
  f = Factor();
  if (!isWord(w.fn->tempTypes[t])) return false;
  if (!definedIn(w, loop, t)) {
    f.temp = t;
    return true;
  }
  f.constant = constantDef(w, t);
  if (f.constant) return true;
  SymbolId s = loadedLocal(w, loop, t);
  if (s < 0 || !isPrivate(w, s) || storedInLoop(w, loop, s)) return false;
  f.local = s;
  f.localAddress = w.items[w.defAt[t]].in.a;
  return true;
}

bool findProduct(const LoopWork& w, const LoopRange& loop, Product& p) {
  for (int64_t i = loop.head + 1; i <= loop.end; i++) {
    const IrInstr& in = w.items[i].in;
    if (in.op != IrOp::이항 || in.operation != IrOperation::Mul || in.dest < 0) continue;
    TypeId type = w.fn->tempTypes[in.dest];
    if (!isWord(type)) continue;
    for (int side = 0; side < 2; side++) {
      Temp own = side == 0 ? in.a : in.b;
      SymbolId k = loadedLocal(w, loop, own);
      if (k < 0 || !isPrivate(w, k) || !typesEqual(symbolAt(k).type, type)) continue;
      if (!readFactor(w, loop, side == 0 ? in.b : in.a, p.factor)) continue;
      if (p.factor.local == k) continue;
      if (!sameStretch(w, defInLoop(w, loop, own), i, k)) continue;
      if (!readCounter(w, loop, k, p.counter)) continue;
      p.at = i;
      return true;
    }
  }
  return false;
}

LoopItem made(IrInstr in, NodeId node) {
  LoopItem item;
  item.in = in;
  item.node = node;
  return item;
}

Temp emitItem(LoopWork& w, std::vector<LoopItem>& out, IrInstr in, TypeId type, NodeId node) {
  in.dest = addTemp(w, type);
  out.push_back(made(in, node));
  return in.dest;
}

Temp constantItem(LoopWork& w, std::vector<LoopItem>& out, TypeId type, uint64_t v, NodeId node) {
  IrInstr in{IrOp::상수};
  in.imm = static_cast<int64_t>(v);
  return emitItem(w, out, in, type, node);
}

Temp addressItem(LoopWork& w, std::vector<LoopItem>& out, SymbolId s, TypeId ref, NodeId node) {
  IrInstr in{IrOp::지역주소};
  in.imm = s;
  in.name = symbolAt(s).name;
  return emitItem(w, out, in, ref, node);
}

Temp binaryItem(LoopWork& w, std::vector<LoopItem>& out, IrOperation op, Temp a, Temp b,
                TypeId type, NodeId node) {
  IrInstr in{IrOp::이항};
  in.operation = op;
  in.a = a;
  in.b = b;
  return emitItem(w, out, in, type, node);
}

void storeItem(std::vector<LoopItem>& out, Temp address, Temp value, TypeId type, NodeId node) {
  IrInstr in{IrOp::저장};
  in.a = address;
  in.b = value;
  in.type = type;
  out.push_back(made(in, node));
}

Temp loadItem(LoopWork& w, std::vector<LoopItem>& out, Temp address, TypeId type, NodeId node) {
  IrInstr in{IrOp::적재};
  in.a = address;
  return emitItem(w, out, in, type, node);
}

// The factor's value at the place `out` is emitted to.
Temp factorItem(LoopWork& w, const Factor& f, TypeId type, std::vector<LoopItem>& out,
                NodeId node) {
  if (f.constant) return constantItem(w, out, type, static_cast<uint64_t>(f.constant->imm), node);
  if (f.local < 0) return f.temp;
  Temp address = addressItem(w, out, f.local, w.fn->tempTypes[f.localAddress], node);
  return loadItem(w, out, address, type, node);
}

// The product's start value, before the loop: p = k * m. Returns the step's temp when it must
// be computed there (a step other than 1 times a factor that is not a constant), else -1.
Temp emitStart(LoopWork& w, const Product& p, SymbolId product, std::vector<LoopItem>& out) {
  const IrInstr& mul = w.items[p.at].in;
  NodeId node = w.items[p.at].node;
  TypeId type = w.fn->tempTypes[mul.dest];
  TypeId ref = w.fn->tempTypes[p.counter.address];
  Temp factor = factorItem(w, p.factor, type, out, node);
  Temp k = loadItem(w, out, addressItem(w, out, p.counter.local, ref, node), type, node);
  Temp start = binaryItem(w, out, mul.operation, k, factor, type, node);
  storeItem(out, addressItem(w, out, product, ref, node), start, type, node);
  if (p.factor.constant || p.counter.step == 1) return kNoTemp;
  Temp c = constantItem(w, out, type, p.counter.step, node);
  return binaryItem(w, out, mul.operation, factor, c, type, node);
}

// p += step, right after the counter's store.
void emitStep(LoopWork& w, const Product& p, SymbolId product, Temp step,
              std::vector<LoopItem>& out) {
  const IrInstr& mul = w.items[p.at].in;
  NodeId node = w.items[p.counter.storeAt].node;
  TypeId type = w.fn->tempTypes[mul.dest];
  TypeId ref = w.fn->tempTypes[p.counter.address];
  Temp address = addressItem(w, out, product, ref, node);
  Temp now = loadItem(w, out, address, type, node);
  if (p.factor.constant) {
    uint64_t v = p.counter.step * static_cast<uint64_t>(p.factor.constant->imm);
    step = constantItem(w, out, type, v, node);
  } else if (step < 0) {
    step = factorItem(w, p.factor, type, out, node);
  }
  storeItem(out, address, binaryItem(w, out, IrOperation::Add, now, step, type, node), type, node);
}

LoopShift rewrite(LoopWork& w, const LoopRange& loop, const Product& p) {
  SymbolId product = productLocal(w, w.fn->tempTypes[w.items[p.at].in.dest]);
  std::vector<LoopItem> start, step, read;
  Temp stepTemp = emitStart(w, p, product, start);
  emitStep(w, p, product, stepTemp, step);
  // The product itself becomes a load of p into the same temp.
  LoopItem& mul = w.items[p.at];
  TypeId ref = w.fn->tempTypes[p.counter.address];
  Temp address = addressItem(w, read, product, ref, mul.node);
  IrInstr load{IrOp::적재};
  load.dest = mul.in.dest;
  load.a = address;
  read.push_back(made(load, mul.node));
  read.back().origin = mul.origin;
  static std::vector<LoopItem> items;  // the new list; its storage goes back and forth
  items.clear();
  items.reserve(w.items.size() + start.size() + step.size() + read.size());
  for (int64_t i = 0; i < static_cast<int64_t>(w.items.size()); i++) {
    if (i == loop.head) items.insert(items.end(), start.begin(), start.end());
    if (i == p.at) {
      items.insert(items.end(), read.begin(), read.end());
      continue;
    }
    items.push_back(w.items[i]);
    if (i == p.counter.storeAt) items.insert(items.end(), step.begin(), step.end());
  }
  std::swap(w.items, items);
  return LoopShift{loop.head,
                   static_cast<int64_t>(start.size()),
                   p.counter.storeAt,
                   static_cast<int64_t>(step.size()),
                   p.at,
                   static_cast<int64_t>(read.size())};
}

}  // namespace

bool reduceInductionProducts(LoopWork& w, const LoopRange& loop, LoopShift& shift) {
  Product p;
  if (callsIn(w, loop) || !findProduct(w, loop, p)) return false;
  shift = rewrite(w, loop, p);
  return true;
}

int64_t LoopShift::moved(int64_t x) const {
  return x + (x >= head ? startCount : 0) + (x > storeAt ? stepCount : 0) +
         (x > productAt ? readCount - 1 : 0);
}

}  // namespace sop
