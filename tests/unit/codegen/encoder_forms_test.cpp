// Every encoder form, with the exact bytes it must produce and the instruction those bytes
// mean. The bytes are compared here; the meaning is checked by handing all rows to LLVM's
// disassembler (llvm-mc -disassemble), which must print exactly the instruction of each row.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "codegen/encoder.h"
#include "test_tools.h"

namespace sop {
namespace {

// Checks an instruction encoder from one table, in which each row pairs a call into the encoder
// with the bytes and the assembler text it must yield. The calls write into the shared codeBuf, so
// encode() resets the encoder, runs the row's call and reads the buffer back as hex. One test
// compares that hex with the row's bytes. Another writes the hex of all rows to a file, has
// llvm-mc decode it and compares each printed line with the row at the same position, so a wrong
// byte string copied into the table does not pass unnoticed.
struct FormCase {
  // Compared as a plain string with the output of normalize(), so spelling counts: single blanks,
  // no tabs, decimal numbers and llvm-mc's choice of mnemonic, such as movabs for a 64-bit
  // immediate. A displacement of 0 is not printed, so 48 8B 45 00 reads as [rbp] although it
  // carries a displacement byte.
  const char* instruction;  // as llvm-mc prints it in Intel syntax
  // Must match codeHex() character for character: two uppercase digits per byte, one blank between
  // bytes, none at the ends. To work out a row such as 48 63 45 F8: 48 is REX.W, 63 the movsxd
  // opcode, 45 is 01 000 101 in binary (one displacement byte, register rax, base rbp), and F8 is
  // -8.
  const char* bytes;        // hex, space separated
  // A plain function pointer, so a row's lambda can't capture anything; registers and operands are
  // written out in its body. The result comes back through codeBuf. Some rows pass unusual
  // arguments on purpose to pin what the encoder makes of them: a sar by 65 encodes a count of 1,
  // and sseArith with the name "rem" gives addsd.
  void (*emit)();
};

// clang-format off
const FormCase kCases[] = {
    // movRegImm: no xor idiom, no short forms.
    {"mov eax, 0", "B8 00 00 00 00", [] { movRegImm(rax, 0, false); }},
    {"mov eax, 4294967295", "B8 FF FF FF FF", [] { movRegImm(rax, 0xFFFFFFFFll, false); }},
    {"mov eax, 5", "B8 05 00 00 00", [] { movRegImm(rax, 5, true); }},
    {"mov r15d, 5", "41 BF 05 00 00 00", [] { movRegImm(r15, 5, false); }},
    {"mov r12, -1", "49 C7 C4 FF FF FF FF", [] { movRegImm(r12, -1, false); }},
    {"mov rax, -2147483648", "48 C7 C0 00 00 00 80", [] { movRegImm(rax, INT32_MIN, false); }},
    {"movabs rax, -1", "48 B8 FF FF FF FF FF FF FF FF", [] { movRegImm(rax, -1, true); }},
    {"movabs rcx, -2147483649", "48 B9 FF FF FF 7F FF FF FF FF",
     [] { movRegImm(rcx, -2147483649ll, false); }},
    {"movabs r9, 4886718345", "49 B9 89 67 45 23 01 00 00 00",
     [] { movRegImm(r9, 0x123456789ll, false); }},
    // movRegReg
    {"mov rax, rcx", "48 89 C8", [] { movRegReg(rax, rcx); }},
    {"mov r8, rsp", "49 89 E0", [] { movRegReg(r8, rsp); }},
    {"mov rbp, r15", "4C 89 FD", [] { movRegReg(rbp, r15); }},
    // loadMem: every width and signedness; rsp/r12 need SIB 24. The displacement takes no
    // byte when it is 0 (but rbp/r13 keep one, since mod 00 there means RIP or no base), one
    // byte from -128 to 127, else four.
    {"mov rax, qword ptr [rbp]", "48 8B 45 00", [] { loadMem(rax, rbp, 0, 64, true); }},
    {"mov rax, qword ptr [rsp + 8]", "48 8B 44 24 08", [] { loadMem(rax, rsp, 8, 64, false); }},
    {"mov r11, qword ptr [r12]", "4D 8B 1C 24", [] { loadMem(r11, r12, 0, 64, true); }},
    {"mov rdx, qword ptr [r13 - 16]", "49 8B 55 F0", [] { loadMem(rdx, r13, -16, 64, true); }},
    {"mov rax, qword ptr [rbp - 128]", "48 8B 45 80", [] { loadMem(rax, rbp, -128, 64, true); }},
    {"mov rax, qword ptr [rbp - 129]", "48 8B 85 7F FF FF FF", [] { loadMem(rax, rbp, -129, 64, true); }},
    {"mov rax, qword ptr [rbp + 127]", "48 8B 45 7F", [] { loadMem(rax, rbp, 127, 64, true); }},
    {"mov rax, qword ptr [rbp + 128]", "48 8B 85 80 00 00 00", [] { loadMem(rax, rbp, 128, 64, true); }},
    {"mov rax, qword ptr [r13]", "49 8B 45 00", [] { loadMem(rax, r13, 0, 64, true); }},
    {"mov rax, qword ptr [rip + 16]", "48 8B 05 10 00 00 00", [] { loadMem(rax, ripBase, 16, 64, true); }},
    {"movsxd rax, dword ptr [rbp - 8]", "48 63 45 F8", [] { loadMem(rax, rbp, -8, 32, true); }},
    {"mov eax, dword ptr [rbp - 8]", "8B 45 F8", [] { loadMem(rax, rbp, -8, 32, false); }},
    {"mov r9d, dword ptr [rcx]", "44 8B 09", [] { loadMem(r9, rcx, 0, 32, false); }},
    {"movsx rax, word ptr [rbp]", "48 0F BF 45 00", [] { loadMem(rax, rbp, 0, 16, true); }},
    {"movzx rax, word ptr [rbp]", "48 0F B7 45 00", [] { loadMem(rax, rbp, 0, 16, false); }},
    {"movsx rsi, byte ptr [rdi + 1]", "48 0F BE 77 01", [] { loadMem(rsi, rdi, 1, 8, true); }},
    {"movzx r14, byte ptr [r8]", "4D 0F B6 30", [] { loadMem(r14, r8, 0, 8, false); }},
    // loadMemSib: REX.X for r8-r15 as index; scale 3 encodes as 1.
    {"mov rax, qword ptr [rcx + 8*rdx]", "48 8B 04 D1",
     [] { loadMemSib(rax, rcx, rdx, 8, 0, 64, true); }},
    {"mov r8d, dword ptr [r13 + 4*r12 + 16]", "47 8B 44 A5 10",
     [] { loadMemSib(r8, r13, r12, 4, 16, 32, false); }},
    {"mov rax, qword ptr [r13 + 8*rcx]", "49 8B 44 CD 00",
     [] { loadMemSib(rax, r13, rcx, 8, 0, 64, true); }},
    {"mov rax, qword ptr [rbp + rcx - 1000]", "48 8B 84 0D 18 FC FF FF",
     [] { loadMemSib(rax, rbp, rcx, 1, -1000, 64, true); }},
    {"mov rax, qword ptr [rcx + rdx]", "48 8B 04 11",
     [] { loadMemSib(rax, rcx, rdx, 3, 0, 64, true); }},
    {"movsx rax, word ptr [rsp + 2*rbx - 4]", "48 0F BF 44 5C FC",
     [] { loadMemSib(rax, rsp, rbx, 2, -4, 16, true); }},
    // storeMem: byte stores of registers 4-7 force REX (spl, bpl, sil, dil, not ah-bh).
    {"mov qword ptr [rsp], rax", "48 89 04 24", [] { storeMem(rsp, 0, rax, 64); }},
    {"mov dword ptr [rbp - 4], ecx", "89 4D FC", [] { storeMem(rbp, -4, rcx, 32); }},
    {"mov word ptr [rbp - 4], cx", "66 89 4D FC", [] { storeMem(rbp, -4, rcx, 16); }},
    {"mov word ptr [r10], r9w", "66 45 89 0A", [] { storeMem(r10, 0, r9, 16); }},
    {"mov byte ptr [rbx + 8], sil", "40 88 73 08", [] { storeMem(rbx, 8, rsi, 8); }},
    {"mov byte ptr [rbx + 8], spl", "40 88 63 08", [] { storeMem(rbx, 8, rsp, 8); }},
    {"mov byte ptr [rbx + 8], bl", "88 5B 08", [] { storeMem(rbx, 8, rbx, 8); }},
    {"mov byte ptr [r12], dil", "41 88 3C 24", [] { storeMem(r12, 0, rdi, 8); }},
    {"mov byte ptr [rax], r10b", "44 88 10", [] { storeMem(rax, 0, r10, 8); }},
    {"mov qword ptr [rip + 256], r8", "4C 89 05 00 01 00 00", [] { storeMem(ripBase, 256, r8, 64); }},
    {"mov word ptr [rax + 2*rcx + 4], dx", "66 89 54 48 04",
     [] { storeMemSib(rax, rcx, 2, 4, rdx, 16); }},
    {"mov byte ptr [rax + rbx], bpl", "40 88 2C 18",
     [] { storeMemSib(rax, rbx, 1, 0, rbp, 8); }},
    {"mov qword ptr [r15 + 8*r14], r13", "4F 89 2C F7",
     [] { storeMemSib(r15, r14, 8, 0, r13, 64); }},
    // storeImm: imm32 for 64 and 32 bits, imm16, imm8.
    {"mov qword ptr [rbp - 8], -1", "48 C7 45 F8 FF FF FF FF",
     [] { storeImm(rbp, -8, -1, 64); }},
    {"mov dword ptr [rbp - 8], 7", "C7 45 F8 07 00 00 00", [] { storeImm(rbp, -8, 7, 32); }},
    {"mov word ptr [rbp - 8], 4660", "66 C7 45 F8 34 12", [] { storeImm(rbp, -8, 0x1234, 16); }},
    {"mov byte ptr [rbp - 8], 127", "C6 45 F8 7F", [] { storeImm(rbp, -8, 127, 8); }},
    {"mov byte ptr [r12], 1", "41 C6 04 24 01", [] { storeImm(r12, 0, 1, 8); }},
    {"mov dword ptr [rcx + 8*r9], 5", "42 C7 04 C9 05 00 00 00",
     [] { storeImmSib(rcx, r9, 8, 0, 5, 32); }},
    {"mov word ptr [rax + rcx], 65535", "66 C7 04 08 FF FF",
     [] { storeImmSib(rax, rcx, 1, 0, -1, 16); }},
    // lea
    {"lea rcx, [rbp - 16]", "48 8D 4D F0", [] { leaMem(rcx, rbp, -16); }},
    {"lea rsp, [rbp - 24]", "48 8D 65 E8", [] { leaMem(rsp, rbp, -24); }},
    {"lea r10, [r12 + 32]", "4D 8D 54 24 20", [] { leaMem(r10, r12, 32); }},
    {"lea rax, [rcx + rdx]", "48 8D 04 11", [] { leaMemSib(rax, rcx, rdx, 1, 0); }},
    {"lea rdx, [rax + 8*r11 + 8]", "4A 8D 54 D8 08", [] { leaMemSib(rdx, rax, r11, 8, 8); }},
    // Register extension.
    {"movsx rax, cl", "48 0F BE C1", [] { signExtendReg(rax, rcx, 8); }},
    {"movsx rax, sil", "48 0F BE C6", [] { signExtendReg(rax, rsi, 8); }},
    {"movsx rax, cx", "48 0F BF C1", [] { signExtendReg(rax, rcx, 16); }},
    {"movsxd rax, ecx", "48 63 C1", [] { signExtendReg(rax, rcx, 32); }},
    {"movsxd r8, r9d", "4D 63 C1", [] { signExtendReg(r8, r9, 32); }},
    {"movzx rax, al", "48 0F B6 C0", [] { zeroExtendReg(rax, rax, 8); }},
    {"movzx rsi, sil", "48 0F B6 F6", [] { zeroExtendReg(rsi, rsi, 8); }},
    {"movzx rax, cx", "48 0F B7 C1", [] { zeroExtendReg(rax, rcx, 16); }},
    {"mov eax, ecx", "8B C1", [] { zeroExtendReg(rax, rcx, 32); }},
    {"mov r10d, r11d", "45 8B D3", [] { zeroExtendReg(r10, r11, 32); }},
    // aluRegReg / aluRegImm: every operation, an unknown name is cmp; an immediate from -128 to
    // 127 takes one byte (83), any other four (81).
    {"add rax, rcx", "48 01 C8", [] { aluRegReg("add", rax, rcx); }},
    {"or rax, rcx", "48 09 C8", [] { aluRegReg("or", rax, rcx); }},
    {"and rax, rcx", "48 21 C8", [] { aluRegReg("and", rax, rcx); }},
    {"sub rax, rcx", "48 29 C8", [] { aluRegReg("sub", rax, rcx); }},
    {"xor rax, rcx", "48 31 C8", [] { aluRegReg("xor", rax, rcx); }},
    {"cmp rax, rcx", "48 39 C8", [] { aluRegReg("cmp", rax, rcx); }},
    {"cmp rdx, rbx", "48 39 DA", [] { aluRegReg("other", rdx, rbx); }},
    {"add r8, r15", "4D 01 F8", [] { aluRegReg("add", r8, r15); }},
    {"add rax, 1", "48 83 C0 01", [] { aluRegImm("add", rax, 1); }},
    {"or rax, 1", "48 83 C8 01", [] { aluRegImm("or", rax, 1); }},
    {"and rax, 255", "48 81 E0 FF 00 00 00", [] { aluRegImm("and", rax, 255); }},
    {"sub r13, -8", "49 83 ED F8", [] { aluRegImm("sub", r13, -8); }},
    {"xor rcx, 1", "48 83 F1 01", [] { aluRegImm("xor", rcx, 1); }},
    {"cmp rax, 0", "48 83 F8 00", [] { aluRegImm("cmp", rax, 0); }},
    {"cmp rsi, 3", "48 83 FE 03", [] { aluRegImm("lt?", rsi, 3); }},
    {"sub rsp, 40", "48 83 EC 28", [] { subRspImm(40); }},
    {"add rax, 127", "48 83 C0 7F", [] { aluRegImm("add", rax, 127); }},
    {"add rax, 128", "48 81 C0 80 00 00 00", [] { aluRegImm("add", rax, 128); }},
    {"cmp rax, -128", "48 83 F8 80", [] { aluRegImm("cmp", rax, -128); }},
    {"and rcx, -129", "48 81 E1 7F FF FF FF", [] { aluRegImm("and", rcx, -129); }},
    // Multiplication, shifts, division and the unary forms.
    {"imul rax, rcx", "48 0F AF C1", [] { imulRegReg(rax, rcx); }},
    {"imul r9, rax", "4C 0F AF C8", [] { imulRegReg(r9, rax); }},
    {"imul rcx, rdx, 24", "48 6B CA 18", [] { imulRegImm(rcx, rdx, 24); }},
    {"imul r12, r12, -3", "4D 6B E4 FD", [] { imulRegImm(r12, r12, -3); }},
    {"imul rax, rcx, -128", "48 6B C1 80", [] { imulRegImm(rax, rcx, -128); }},
    {"imul rax, rcx, 128", "48 69 C1 80 00 00 00", [] { imulRegImm(rax, rcx, 128); }},
    {"shl rax, 3", "48 C1 E0 03", [] { shiftImm("shl", rax, 3); }},
    {"shr rdx, 63", "48 C1 EA 3F", [] { shiftImm("shr", rdx, 63); }},
    {"sar r9, 1", "49 C1 F9 01", [] { shiftImm("sar", r9, 65); }},
    {"shl rax, cl", "48 D3 E0", [] { shiftCl("shl", rax); }},
    {"shr rbx, cl", "48 D3 EB", [] { shiftCl("shr", rbx); }},
    {"sar r11, cl", "49 D3 FB", [] { shiftCl("sar", r11); }},
    {"cqo", "48 99", [] { cqo(); }},
    {"idiv rcx", "48 F7 F9", [] { idivReg(rcx); }},
    {"div r10", "49 F7 F2", [] { divReg(r10); }},
    {"neg r8", "49 F7 D8", [] { negReg(r8); }},
    {"not rax", "48 F7 D0", [] { notReg(rax); }},
    {"test rax, rcx", "48 85 C8", [] { testRegReg(rax, rcx); }},
    {"test r12, r12", "4D 85 E4", [] { testRegReg(r12, r12); }},
    // setcc: every condition; registers 4-7 force REX.
    {"sete al", "0F 94 C0", [] { setcc(Cond::E, rax); }},
    {"setne al", "0F 95 C0", [] { setcc(Cond::Ne, rax); }},
    {"setl al", "0F 9C C0", [] { setcc(Cond::L, rax); }},
    {"setge al", "0F 9D C0", [] { setcc(Cond::Ge, rax); }},
    {"setle al", "0F 9E C0", [] { setcc(Cond::Le, rax); }},
    {"setg al", "0F 9F C0", [] { setcc(Cond::G, rax); }},
    {"setb al", "0F 92 C0", [] { setcc(Cond::B, rax); }},
    {"setae al", "0F 93 C0", [] { setcc(Cond::Ae, rax); }},
    {"setbe al", "0F 96 C0", [] { setcc(Cond::Be, rax); }},
    {"seta al", "0F 97 C0", [] { setcc(Cond::A, rax); }},
    {"setp al", "0F 9A C0", [] { setcc(Cond::P, rax); }},
    {"setnp al", "0F 9B C0", [] { setcc(Cond::Np, rax); }},
    {"setnp cl", "0F 9B C1", [] { setcc(Cond::Np, rcx); }},
    {"setne sil", "40 0F 95 C6", [] { setcc(Cond::Ne, rsi); }},
    {"sete spl", "40 0F 94 C4", [] { setcc(Cond::E, rsp); }},
    {"sete dil", "40 0F 94 C7", [] { setcc(Cond::E, rdi); }},
    {"setl bl", "0F 9C C3", [] { setcc(Cond::L, rbx); }},
    {"setg r9b", "41 0F 9F C1", [] { setcc(Cond::G, r9); }},
    // push, pop, ret, indirect call.
    {"push rbp", "55", [] { pushReg(rbp); }},
    {"push r12", "41 54", [] { pushReg(r12); }},
    {"pop rbx", "5B", [] { popReg(rbx); }},
    {"pop r15", "41 5F", [] { popReg(r15); }},
    {"ret", "C3", [] { ret(); }},
    {"call rax", "FF D0", [] { callReg(rax); }},
    {"call r11", "41 FF D3", [] { callReg(r11); }},
    // Control transfers and RIP-relative references: the field is 0 until patched, and a jump
    // to a local label is long until its function ends and the jumps are sized.
    {"jmp 0", "E9 00 00 00 00", [] { jmpLabel(".f.끝1"); }},
    {"je 0", "0F 84 00 00 00 00", [] { jccLabel(Cond::E, "x"); }},
    {"jne 0", "0F 85 00 00 00 00", [] { jccLabel(Cond::Ne, "x"); }},
    {"jl 0", "0F 8C 00 00 00 00", [] { jccLabel(Cond::L, "x"); }},
    {"jge 0", "0F 8D 00 00 00 00", [] { jccLabel(Cond::Ge, "x"); }},
    {"jle 0", "0F 8E 00 00 00 00", [] { jccLabel(Cond::Le, "x"); }},
    {"jg 0", "0F 8F 00 00 00 00", [] { jccLabel(Cond::G, "x"); }},
    {"jb 0", "0F 82 00 00 00 00", [] { jccLabel(Cond::B, "x"); }},
    {"jae 0", "0F 83 00 00 00 00", [] { jccLabel(Cond::Ae, "x"); }},
    {"jbe 0", "0F 86 00 00 00 00", [] { jccLabel(Cond::Be, "x"); }},
    {"ja 0", "0F 87 00 00 00 00", [] { jccLabel(Cond::A, "x"); }},
    {"jp 0", "0F 8A 00 00 00 00", [] { jccLabel(Cond::P, "x"); }},
    {"jnp 0", "0F 8B 00 00 00 00", [] { jccLabel(Cond::Np, "x"); }},
    {"call 0", "E8 00 00 00 00", [] { callLabel("더하기"); }},
    {"call qword ptr [rip]", "FF 15 00 00 00 00", [] { callImport("ExitProcess"); }},
    {"call qword ptr [rip]", "FF 15 00 00 00 00", [] { callSwapSlot("더하기"); }},
    {"lea rax, [rip]", "48 8D 05 00 00 00 00", [] { leaRip(rax, FixupString, nullptr, 3); }},
    {"lea r11, [rip]", "4C 8D 1D 00 00 00 00", [] { leaRip(r11, FixupSwapSlot, "f", 0); }},
    {"mov rcx, qword ptr [rip]", "48 8B 0D 00 00 00 00", [] { loadRip(rcx, FixupImport, "Sleep", 0); }},
    {"mov r15, qword ptr [rip]", "4C 8B 3D 00 00 00 00", [] { loadRip(r15, FixupGlobal, "g", 0); }},
    // SSE moves.
    {"movaps xmm0, xmm1", "0F 28 C1", [] { movapsRegReg(xmm0, xmm1); }},
    {"movaps xmm8, xmm15", "45 0F 28 C7", [] { movapsRegReg(xmm8, xmm15); }},
    {"movaps xmm6, xmm9", "41 0F 28 F1", [] { movapsRegReg(xmm6, xmm9); }},
    {"movups xmm6, xmmword ptr [rbp - 32]", "0F 10 75 E0", [] { movupsLoad(xmm6, rbp, -32); }},
    {"movups xmm15, xmmword ptr [rsp]", "44 0F 10 3C 24", [] { movupsLoad(xmm15, rsp, 0); }},
    {"movups xmmword ptr [rbp - 32], xmm6", "0F 11 75 E0", [] { movupsStore(rbp, -32, xmm6); }},
    {"movups xmmword ptr [rbp - 160], xmm12", "44 0F 11 A5 60 FF FF FF",
     [] { movupsStore(rbp, -160, xmm12); }},
    {"movq xmm0, rax", "66 48 0F 6E C0", [] { movqToXmm(xmm0, rax); }},
    {"movq xmm9, r10", "66 4D 0F 6E CA", [] { movqToXmm(xmm9, r10); }},
    {"movq rax, xmm0", "66 48 0F 7E C0", [] { movqFromXmm(rax, xmm0, 64); }},
    {"movd eax, xmm0", "66 0F 7E C0", [] { movqFromXmm(rax, xmm0, 32); }},
    {"movd r8d, xmm1", "66 41 0F 7E C8", [] { movqFromXmm(r8, xmm1, 32); }},
    {"movq rcx, xmm11", "66 4C 0F 7E D9", [] { movqFromXmm(rcx, xmm11, 64); }},
    {"movsd xmm0, qword ptr [rbp - 8]", "F2 0F 10 45 F8", [] { movsLoad(xmm0, rbp, -8, 64); }},
    {"movss xmm0, dword ptr [rbp - 8]", "F3 0F 10 45 F8", [] { movsLoad(xmm0, rbp, -8, 32); }},
    {"movsd xmm10, qword ptr [r12]", "F2 45 0F 10 14 24", [] { movsLoad(xmm10, r12, 0, 64); }},
    {"movsd xmm1, qword ptr [rip + 8]", "F2 0F 10 0D 08 00 00 00", [] { movsLoad(xmm1, ripBase, 8, 64); }},
    {"movsd xmm1, qword ptr [rip]", "F2 0F 10 0D 00 00 00 00", [] { movsLoadConstant(xmm1, 8, 64); }},
    {"movss xmm9, dword ptr [rip]", "F3 44 0F 10 0D 00 00 00 00",
     [] { movsLoadConstant(xmm9, 0, 32); }},
    {"xorps xmm0, xmm0", "0F 57 C0", [] { xorpsRegReg(xmm0, xmm0); }},
    {"xorps xmm12, xmm12", "45 0F 57 E4", [] { xorpsRegReg(xmm12, xmm12); }},
    {"movsd qword ptr [rbp + 16], xmm1", "F2 0F 11 4D 10", [] { movsStore(rbp, 16, xmm1, 64); }},
    {"movss dword ptr [rsp + 32], xmm3", "F3 0F 11 5C 24 20", [] { movsStore(rsp, 32, xmm3, 32); }},
    {"movsd xmm2, qword ptr [rax + 8*rcx]", "F2 0F 10 14 C8",
     [] { movsLoadSib(xmm2, rax, rcx, 8, 0, 64); }},
    {"movss xmm8, dword ptr [rdx + 4*r9 + 4]", "F3 46 0F 10 44 8A 04",
     [] { movsLoadSib(xmm8, rdx, r9, 4, 4, 32); }},
    {"movss dword ptr [rax + 4*rcx], xmm3", "F3 0F 11 1C 88",
     [] { movsStoreSib(rax, rcx, 4, 0, xmm3, 32); }},
    {"movsd qword ptr [r8 + rdx + 8], xmm14", "F2 45 0F 11 74 10 08",
     [] { movsStoreSib(r8, rdx, 1, 8, xmm14, 64); }},
    // SSE arithmetic, comparison and conversions.
    {"addsd xmm0, xmm1", "F2 0F 58 C1", [] { sseArith("add", xmm0, xmm1, 64); }},
    {"subsd xmm0, xmm1", "F2 0F 5C C1", [] { sseArith("sub", xmm0, xmm1, 64); }},
    {"mulsd xmm0, xmm1", "F2 0F 59 C1", [] { sseArith("mul", xmm0, xmm1, 64); }},
    {"divsd xmm0, xmm1", "F2 0F 5E C1", [] { sseArith("div", xmm0, xmm1, 64); }},
    {"addss xmm2, xmm3", "F3 0F 58 D3", [] { sseArith("add", xmm2, xmm3, 32); }},
    {"subss xmm2, xmm3", "F3 0F 5C D3", [] { sseArith("sub", xmm2, xmm3, 32); }},
    {"mulss xmm2, xmm3", "F3 0F 59 D3", [] { sseArith("mul", xmm2, xmm3, 32); }},
    {"divss xmm2, xmm3", "F3 0F 5E D3", [] { sseArith("div", xmm2, xmm3, 32); }},
    {"addsd xmm8, xmm0", "F2 44 0F 58 C0", [] { sseArith("rem", xmm8, xmm0, 64); }},
    {"ucomisd xmm0, xmm1", "66 0F 2E C1", [] { ucomis(xmm0, xmm1, 64); }},
    {"ucomiss xmm0, xmm1", "0F 2E C1", [] { ucomis(xmm0, xmm1, 32); }},
    {"ucomisd xmm7, xmm13", "66 41 0F 2E FD", [] { ucomis(xmm7, xmm13, 64); }},
    {"cvtsi2sd xmm0, rax", "F2 48 0F 2A C0", [] { cvtIntToFloat(xmm0, rax, 64); }},
    {"cvtsi2ss xmm0, rax", "F3 48 0F 2A C0", [] { cvtIntToFloat(xmm0, rax, 32); }},
    {"cvtsi2sd xmm9, r8", "F2 4D 0F 2A C8", [] { cvtIntToFloat(xmm9, r8, 64); }},
    {"cvttsd2si rax, xmm0", "F2 48 0F 2C C0", [] { cvtFloatToInt(rax, xmm0, 64); }},
    {"cvttss2si rax, xmm0", "F3 48 0F 2C C0", [] { cvtFloatToInt(rax, xmm0, 32); }},
    {"cvttsd2si r10, xmm12", "F2 4D 0F 2C D4", [] { cvtFloatToInt(r10, xmm12, 64); }},
    {"cvtsd2ss xmm0, xmm1", "F2 0F 5A C1", [] { cvtDoubleToSingle(xmm0, xmm1); }},
    {"cvtss2sd xmm0, xmm1", "F3 0F 5A C1", [] { cvtSingleToDouble(xmm0, xmm1); }},
    {"cvtss2sd xmm10, xmm6", "F3 44 0F 5A D6", [] { cvtSingleToDouble(xmm10, xmm6); }},
};
// clang-format on

std::string codeHex() {
  // Stays empty when nothing was emitted, so an encoder call that writes no bytes shows up as a
  // mismatch against a row's text.
  std::string out;
  // Exactly enough for the longest piece: a blank, two hex digits and the terminating null.
  char byte[4];
  for (int64_t i = 0; i < codeBuf.length; i++) {
    // The separator goes in front of each byte except the first, which leaves no trailing blank to
    // break the string comparison. The zero padding matters too: the value 5 must come out as 05,
    // so the bytes B8 05 give "B8 05".
    std::snprintf(byte, sizeof byte, i ? " %02X" : "%02X", codeBuf.data[i]);
    out += byte;
  }
  return out;
}

// Runs one row in isolation and returns its bytes as text. Both table tests go through here, so
// they judge the same encoder output. The order is fixed: reset, emit, then read before the next
// row resets the buffer.
std::string encode(const FormCase& form) {
  // Without the reset, bytes left from the previous row would stand in front of this one's and the
  // comparison would fail from the second row on.
  resetEncoder();
  // Nothing is patched after this call, so rows that refer to labels, imports or constants are
  // read with their four-byte field still 0. That is why the expected text of a jump is "jmp 0"
  // and a constant load shows a bare [rip].
  form.emit();
  // Returns a copy as a string, which stays valid when the next row overwrites the buffer.
  return codeHex();
}

// Needs no outside tool, so the byte check runs even where llvm-mc is absent.
TEST(EncoderForms, BytesOfEveryForm) {
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all the wrong rows, each
  // named by its instruction. The left side is a std::string, so the two are compared by content
  // and not by pointer.
  for (const FormCase& form : kCases) EXPECT_EQ(encode(form), form.bytes) << form.instruction;
}

// A 64-bit value already fills the register, so there is nothing to extend. These calls can't be
// rows of the table, since a row stands for one instruction and the disassembler would print no
// line for an empty one.
TEST(EncoderForms, ExtensionFrom64BitsEmitsNothing) {
  // This test doesn't go through encode(), so it has to clear the bytes of earlier tests itself;
  // otherwise the length below would count them.
  resetEncoder();
  // The two registers differ on purpose: even then no move is emitted. A caller that wants a
  // 64-bit value in the destination register must copy it with movRegReg, unlike the 32-bit form,
  // which does write the destination.
  signExtendReg(rax, rcx, 64);
  zeroExtendReg(rax, rcx, 64);
  // One check covers both calls, because the length is the sum of what they emitted.
  EXPECT_EQ(codeLength(), 0);
}

// The command's output; false when it could not be run or failed.
bool runCommand(const std::string& command, std::string& output) {
  // Starts as a failure, so the result is false unless tools::runCommand stores a 0 here.
  int status = -1;
  // Appends to the caller's string and does so whatever the status is, so that a failing command's
  // messages can still be shown in the test's report.
  output += tools::runCommand(command, &status);
  return status == 0;
}

// One disassembled instruction: tabs become spaces, surrounding blanks and the "# xmm0 =
// mem[0],zero" comments of the SSE loads go.
std::string normalize(const std::string& line) {
  // Built up one character at a time, because the decision to keep a blank depends on what has
  // been kept so far.
  std::string out;
  // When the line has no '#', find returns npos and substr takes the whole line, so lines without
  // a comment need no special case.
  for (char c : line.substr(0, line.find('#'))) {
    // Tabs are turned into blanks before the test below, so that a mix of tabs and blanks counts
    // as a single run.
    if (c == '\t') c = ' ';
    // Drops a blank at the start of the line or after another blank. The empty test must come
    // first, as back() is not allowed on an empty string. A line of tab, mov, tab, "rax, rcx"
    // becomes "mov rax, rcx", the form used in the table.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // A line that held only blanks or a comment comes back empty, which the caller uses to leave it
  // out. At most one trailing blank can be left by the loop, for example the one before a removed
  // comment.
  return out;
}

// Ties the bytes to their meaning through an independent decoder. The comparison goes by position,
// so the file must hold the rows in table order and the printed lines must be reduced to exactly
// one per row.
TEST(EncoderForms, LlvmDisassemblesEveryFormAsItsInstruction) {
  SOP_REQUIRE_TOOL(tools::llvmMc, "llvm-mc");
  // A std::string, so that the command line below can be put together with +.
  std::string mc = tools::llvmMc;
  // The process id keeps test processes that run at the same time from overwriting each other's
  // input.
  std::string input = testing::TempDir() + std::to_string(getpid()) + "_encoder_forms.txt";
  {
    // The stream lives in its own block so that it is flushed and closed before llvm-mc opens the
    // file; left open, part of the rows could still sit in its buffer.
    std::ofstream file(input);
    for (const FormCase& form : kCases) {
      // Encodes afresh instead of copying form.bytes, so the disassembler judges what the encoder
      // really emits.
      std::string hex = encode(form);
      file << "0x";
      // The first byte got its prefix above, and each blank brings the prefix of the byte after
      // it. "48 89 C8" is written as "0x48 0x89 0xC8", the notation llvm-mc reads.
      for (char c : hex) file << (c == ' ' ? std::string(" 0x") : std::string(1, c));
      file << "\n";
    }
  }
  std::string output;
  // Variant 1 selects Intel syntax, which the table uses, and the x86_64 triple selects 64-bit
  // decoding, in which 40 to 4F are REX prefixes. Because 2>&1 mixes in the error stream, a
  // warning about bytes that can't be decoded lands in the output and upsets the line count below.
  // An ASSERT is used as there is nothing to compare when the command fails.
  ASSERT_TRUE(runCommand(
      mc + " -disassemble -triple=x86_64 -output-asm-variant=1 " + input + " 2>&1", output))
      << output;
  // The text to examine is already in memory, so the input file is no longer needed.
  std::remove(input.c_str());
  std::vector<std::string> lines;
  size_t start = 0;
  // Walks the output line by line; start is the first character of the current line.
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    // A last line without a newline is still taken whole; start then becomes one past the size and
    // the loop ends.
    if (end == std::string::npos) end = output.size();
    std::string line = normalize(output.substr(start, end - start));
    // Blank lines and the .text directive are not instructions. Keeping either would shift the
    // lines against the table rows.
    if (!line.empty() && line != ".text") lines.push_back(line);
    start = end + 1;
  }
  // Must hold before the loop, which indexes kCases by line number. A wrong encoding may decode as
  // two instructions or swallow bytes of the next row, and then the later lines no longer belong
  // to their rows, so the raw output is printed instead.
  ASSERT_EQ(lines.size(), std::size(kCases)) << output;
  for (size_t i = 0; i < lines.size(); i++)
    EXPECT_EQ(lines[i], kCases[i].instruction) << "bytes " << kCases[i].bytes;
}

}  // namespace
}  // namespace sop
