// The order of the functions in the code: they may be generated in any order and put into
// their final one afterwards, because a function's code does not depend on where it stands
// (jumps inside it are relative, calls between functions are patched once all are placed).
#pragma once
#include <cstdint>
#include <vector>

namespace sop {

// Rebuilds codeBuf from the functions generated so far (by their index in frameRecords) in
// the order `order` gives, without gaps; the functions it leaves out are dropped. Everything
// recorded about the code moves with it: function labels, fixups, frame records, prologue
// steps and the source map. Debug facts are not moved (not for a build with --디버그).
void reorderFunctions(const std::vector<int64_t>& order);

}  // namespace sop
