// Rewrites that the code generator makes to its own copy of a function before it selects
// instructions: repeated computations within straight-line code read once (local_cse.cpp),
// invariant computations moved out of loops (loop_invariants.cpp) and products of a loop
// counter kept up to date by additions (strength_reduction.cpp). The lowered function, and so
// the IR dump, stay as the lowering made them.
//
// Every rewrite keeps what a program can observe: only computations that cannot fault, call
// or write memory move, so a run-time check or a call still happens exactly where it did,
// with the same source position, and a loop that runs no iteration only did some arithmetic.
#pragma once
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "codegen/codegen.h"
#include "ir/ir.h"

namespace sop {

// The function to generate: `fn` itself when nothing applies, else `copy` rewritten.
const IrFunction& improveFunction(const IrFunction& fn, IrFunction& copy);

// ---- The working form shared by the passes ----

// Every temp `in` reads: its uses, and also the operand of 교체, which the instruction just
// before it computes and which it reads in place.
template <class Visit>
void forEachRead(const IrInstr& in, Visit&& visit) {
  if (in.op == IrOp::교체) {
    if (in.a >= 0) visit(in.a);
    return;
  }
  forEachUse(in, visit);
}

// One instruction with what travels with it when it moves: its source node, its node in an
// inlined callee (debug information), and its index in the lowered function (-1 for an
// instruction a pass made), by which the inlined calls' ranges are found again.
struct LoopItem {
  IrInstr in;
  NodeId node = kNoNode;
  NodeId inlinedNode = kNoNode;
  int64_t origin = -1;
};

struct LoopWork {
  IrFunction* fn = nullptr;  // the copy: its temps and locals grow as passes add them
  std::vector<LoopItem> items;
  // Per temp: how many instructions write it, and the one that does when there is one.
  std::vector<int32_t> defCount;
  std::vector<int64_t> defAt;
  std::vector<int32_t> useCount;  // reads of each temp in the whole function
  // By temp, for one loop at a time: set for the temps of the loop and cleared after it, so
  // that a loop costs its own size rather than the function's number of temps.
  std::vector<char> mark;
  std::vector<int64_t> reader;
  // By symbol id, for the function's locals: the local's address is only ever used to load or
  // store the local itself, so no other access can reach its memory. Sized for the program's
  // symbols and kept from function to function (only the current locals' entries are set).
  std::vector<char> privateLocal;
};

// A loop: the label its back edges jump to, and the last of those jumps. Every way into the
// loop passes the label, and the instruction before the label falls through into it, so code
// placed right before the label runs once each time the loop is entered.
struct LoopRange {
  int64_t head;
  int64_t end;
};

// The loops of the current items, innermost (shortest) first.
std::vector<LoopRange> findLoops(const LoopWork& w);
// Does the loop call anything (or swap a function)? A value kept in a register across the loop
// would then need a callee-saved register (pushed by every activation, which deep recursion feels)
// for the saving of an instruction or two next to a call: such loops are left as they are.
bool callsIn(const LoopWork& w, const LoopRange& loop);
// Is temp `t` (possibly) written inside the loop? A temp written more than once counts as
// written everywhere.
bool definedIn(const LoopWork& w, const LoopRange& loop, Temp t);
// Recounts the definitions and reads of every temp.
void countDefinitions(LoopWork& w);
// Finds the locals whose address never escapes.
void findPrivateLocals(LoopWork& w);
// The local whose address temp `t` holds (a 지역주소 written once), or -1.
SymbolId localAddressed(const LoopWork& w, Temp t);
bool isPrivate(const LoopWork& w, SymbolId s);
void setPrivate(LoopWork& w, SymbolId s, bool isPrivate);
Temp addTemp(LoopWork& w, TypeId type);

// Makes a computation that repeats an earlier one of its stretch of code read that one's value;
// true when one did.
bool eliminateCommonValues(LoopWork& w);
// Moves invariant computations out of loop `loop`; true when something moved.
bool hoistInvariants(LoopWork& w, const LoopRange& loop);
// Where a reduction put its instructions: `startCount` before the loop's label at `head`,
// `stepCount` after the counter's store at `storeAt`, and `readCount` in place of the product
// at `productAt`. moved() is the new index of an instruction that was at x.
struct LoopShift {
  int64_t head, startCount, storeAt, stepCount, productAt, readCount;
  int64_t moved(int64_t x) const;
};
// Replaces a product of a counter of loop `loop` by a local that follows it; true when one was
// replaced, with where the instructions moved in `shift`.
bool reduceInductionProducts(LoopWork& w, const LoopRange& loop, LoopShift& shift);

}  // namespace sop
