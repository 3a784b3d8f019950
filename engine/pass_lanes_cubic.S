/* SPDX-License-Identifier: GPL-3.0-or-later */
/*
 * fractal_run_cubic_lanes: passes of z <- (5z - 2z^3) / 3 for two points
 * at once on the x87 unit.
 *
 *   uint32_t fractal_run_cubic_lanes(PassRun* run,          rdi
 *                                    uint64_t boundBits,    rsi
 *                                    int64_t rounds);       rdx, at least 1
 *
 * The same run, lanes, events, refills, idle lanes, escape test and
 * repeat search as the quadratic kernel (pass_lanes.S, whose comment holds
 * the proofs of the escape test and the search, claims [4] to [8]), with
 * two differences: a lane holds its iterate X, Y rather than D and T5, and
 * only the first CUBIC_LANE_COUNT lanes of the run are used. Every call
 * starts with the first lane, since between passes every lane holds its
 * iterate. One point's pass is a chain
 * of five dependent multiplies and adds and a division by 3, while its
 * 23 operations could start in about half the time: a second point fills
 * the gaps of the first. The two divisions of each pass, which the unit
 * cannot start one a cycle, keep the gain below two. A third lane would
 * fit the registers exactly (2 + 2 + 4, the escape test's load of the
 * bound making eight) and gained about a tenth in measurements on a
 * heavily loaded machine; two leave the stack room to spare.
 *
 * A pass as the one-point loop writes it (escape_time.cpp, CubicMap):
 *     a1 = Y*Y, a2 = X*6, a3 = a1*a2, a4 = X*5, a5 = X*X, a6 = a5*X,
 *     a7 = a6*2, a8 = a4 - a7, a9 = a3 + a8, Re = a9/3,
 *     b1 = X*X, b2 = b1*6, b3 = b2*Y, b4 = Y*5, b5 = Y*Y, b6 = b5*Y,
 *     b7 = b6*2, b8 = b4 + b7, b9 = b8 - b3, Im = b9/3,
 *     s1 = Re*Re, s2 = Im*Im, S = s1 + s2.
 * The kernel runs each of these operations with the same operands, so
 * each correctly rounded result is the loop's, in any order the data
 * allow:
 * - b1 is a5 and b5 is a1 (the same product of the same operands); the
 *   kernel computes each twice, as the code reads, so that a lane never
 *   holds more than its iterate between passes.
 * - 6, 5 and 3 are exact as floats, and `fmul`/`fdiv dword ptr` converts
 *   the float exactly to extended and rounds once, as the loop's
 *   X * 6 (the integer converted exactly) and a9 / 3 do. a9/3 is the
 *   division a9 / 3, never a9 times a rounded third.
 * - a6*2 and b6*2 are a6 + a6 and b6 + b6, exact to the last bit,
 *   overflow to infinity included.
 * - Multiplication and addition are commutative in every rounding and for
 *   every sign of zero, so their x87 operand order is free; the two
 *   subtractions keep theirs: `fsub st, st(i)` is st - st(i) and
 *   `fsubp st(1), st` is st(1) - st, as the assembler's Intel syntax
 *   writes them. A NaN result is a NaN whichever operand gave it, and
 *   any NaN or infinity reaches S, which is all that is read of it
 *   (pass_lanes.S).
 * - S leaves by its double store, which pops it. A pass whose double is
 *   doubtful [4] and no certain escape [8] forms S whole again from Re
 *   and Im, which the lane holds by then: s1 = Re*Re, s2 = Im*Im and
 *   S = s1 + s2 are the same operations on the same operands, so the same
 *   S, which the exact compare [5] reads.
 *
 * Register plan. Between passes the stack holds, top first,
 *     st0 = X of lane 0, st1 = Y of lane 0, st2 = X of lane 1, st3 = Y.
 * The pass of the lane whose X is at st(q0) (and Y at q1 = q0 + 1)
 * computes Im first, while X and Y are both still needed: b7 in one
 * pushed register, b4 in a second, summed to b8; then b3 in the second,
 * b9, Im. Im takes Y's place and Y goes to the top for its last use, a1;
 * a2 in a second register, a3; a7 in the second; X's last use a4 = X*5
 * takes place with a7 in X's slot; a8, a9, Re into X's slot, and S with
 * two pushes, popped by its double store (no arithmetic port, where
 * `fstp st(0)` would take one). So a pass never pushes more than two
 * values: a lane peaks
 * at four registers and the stack at six. No register survives a return:
 * the kernel loads all four on entry and stores and pops all four before
 * each return.
 *
 * The repeat search compares the iterate itself with the saved one, as the
 * one-point loop does; the escape_time.cpp proof that equal values suffice
 * covers the cubic map.
 *
 * The control word. The driver sets 64-bit precision, rounding to nearest
 * and all exceptions masked around every call and restores the caller's
 * afterwards; the kernel does not touch it.
 */
#include "engine/pass_lanes_layout.h"

        .intel_syntax noprefix

#include "engine/pass_lanes_exits.inc"

#define FIVE dword ptr [rip + .Lfive]
#define SIX dword ptr [rip + .Lsix]
#define THREE dword ptr [rip + .Lthree]

/* One pass of a lane whose X is at st(q0) and Y at st(q1); q2 and q3 are
 * the next two positions, `point` the register with the lane's PassPoint.
 * Depth r+k (k values pushed; r = 4 between passes) and where X and Y (or
 * what replaced them) are, right. */
.macro PASS lane, left, window, q0, q1, q2, q3
        cmp     qword ptr FIELD(\lane, LANE_IDLE), 0
        jne     .Lnext\lane             /* an idle lane costs no pass */
        fld     st(\q1)                 /* r+1 st0 = Y; X q1, Y q2          */
        fmul    st, st(0)               /*     b5 = Y*Y                     */
        fmul    st, st(\q2)             /*     b6 = b5*Y                    */
        fadd    st, st(0)               /*     b7 = b6*2                    */
        fld     st(\q2)                 /* r+2 st0 = Y, st1 = b7; X q2, Y q3 */
        fmul    FIVE                    /*     b4 = Y*5                     */
        faddp   st(1), st               /* r+1 b8 = b4 + b7; X q1, Y q2     */
        fld     st(\q1)                 /* r+2 st0 = X, st1 = b8; X q2, Y q3 */
        fmul    st, st(0)               /*     b1 = X*X                     */
        fmul    SIX                     /*     b2 = b1*6                    */
        fmul    st, st(\q3)             /*     b3 = b2*Y                    */
        fsubp   st(1), st               /* r+1 b9 = b8 - b3; X q1, Y q2     */
        fdiv    THREE                   /*     Im = b9/3                    */
        fxch    st(\q2)                 /*     st0 = Y; Im q2               */
        fmul    st, st(0)               /*     a1 = Y*Y                     */
        fld     st(\q1)                 /* r+2 st0 = X, st1 = a1; X q2, Im q3 */
        fmul    SIX                     /*     a2 = X*6                     */
        fmulp   st(1), st               /* r+1 a3 = a1*a2; X q1, Im q2      */
        fld     st(\q1)                 /* r+2 st0 = X, st1 = a3; X q2, Im q3 */
        fmul    st, st(0)               /*     a5 = X*X                     */
        fmul    st, st(\q2)             /*     a6 = a5*X                    */
        fadd    st, st(0)               /*     a7 = a6*2                    */
        fxch    st(\q2)                 /*     st0 = X; a7 q2               */
        fmul    FIVE                    /*     a4 = X*5                     */
        fsub    st, st(\q2)             /*     a8 = a4 - a7                 */
        faddp   st(1), st               /* r+1 a9 = a3 + a8; a7 q1, Im q2   */
        fdiv    THREE                   /*     Re = a9/3                    */
        fst     st(\q1)                 /*     Re q1                        */
        fmul    st, st(0)               /*     s1 = Re*Re                   */
        fld     st(\q2)                 /* r+2 st0 = Im, st1 = s1; Re q2, Im q3 */
        fmul    st, st(0)               /*     s2 = Im*Im                   */
        faddp   st(1), st               /* r+1 S = s1 + s2; Re q1, Im q2    */
        fstp    qword ptr FIELD(\lane, LANE_S_BITS) /* r  S as a double; Re q0, Im q1 */
        mov     rax, qword ptr FIELD(\lane, LANE_S_BITS)
        cmp     rax, rsi
        jae     .Lexact\lane            /* [4] */
        COUNT_PASS \lane, \left, \window
.endm

/* The path of a pass whose S's double is doubtful [4] (r, Re at st(q0),
 * Im at st(q1)): a certain escape on the double alone [8] ends the point
 * at once; otherwise S whole again, the same products and sum, for the
 * lane exits' .Lwhole (r+1, S on top). */
.macro EXACT_S lane, point, left, q0, q2
.Lexact\lane:
        ESCAPE_IF_CERTAIN \lane, \point, \left, .Lrebuild\lane, pushed=no
.Lrebuild\lane:
        fld     st(\q0)                 /* r+1 Re */
        fmul    st, st(0)               /*     s1 = Re*Re */
        fld     st(\q2)                 /* r+2 Im, s1 */
        fmul    st, st(0)               /*     s2 = Im*Im */
        faddp   st(1), st               /* r+1 S = s1 + s2 */
        jmp     .Lwhole\lane            /* the exits' exact compare [5] */
.endm

        .section .rodata
        .p2align 2
.Lfive:
        .long   0x40A00000              /* 5.0f */
.Lsix:
        .long   0x40C00000              /* 6.0f */
.Lthree:
        .long   0x40400000              /* 3.0f */

        .text
        .globl  fractal_run_cubic_lanes
        .type   fractal_run_cubic_lanes, @function
        .p2align 5
fractal_run_cubic_lanes:
        .cfi_startproc
        PUSH_SAVED rbx
        PUSH_SAVED rbp
        PUSH_SAVED r12
        PUSH_SAVED r13
        mov     r8, qword ptr FIELD(0, LANE_POINT)
        mov     r9, qword ptr FIELD(1, LANE_POINT)
        LOAD_COUNTERS 0, rbx, rbp
        LOAD_COUNTERS 1, r12, r13
        fld     tbyte ptr FIELD(1, LANE_Y)
        fld     tbyte ptr FIELD(1, LANE_X)
        fld     tbyte ptr FIELD(0, LANE_Y)
        fld     tbyte ptr FIELD(0, LANE_X)   /* r = 4 registers */
        .p2align 4
.Lround:
        PASS    0, rbx, rbp, 0, 1, 2, 3
        PASS    1, r12, r13, 2, 3, 4, 5
        dec     rdx
        jnz     .Lround
        mov     eax, EVENT_ROUNDS
.Lreturn:                               /* r, every lane in its place */
        fstp    tbyte ptr FIELD(0, LANE_X)
        fstp    tbyte ptr FIELD(0, LANE_Y)
        fstp    tbyte ptr FIELD(1, LANE_X)
        fstp    tbyte ptr FIELD(1, LANE_Y)   /* empty */
        mov     qword ptr FIELD(0, LANE_POINT), r8
        mov     qword ptr FIELD(1, LANE_POINT), r9
        STORE_COUNTERS 0, rbx, rbp
        STORE_COUNTERS 1, r12, r13
        .cfi_remember_state
        POP_SAVED r13
        POP_SAVED r12
        POP_SAVED rbp
        POP_SAVED rbx
        ret
        .cfi_restore_state

        LANE_EXITS 0, r8, rbx, rbp, 0, 1, 2, POINT_X, POINT_Y, LANE_SAVED_X, LANE_SAVED_Y
        LANE_EXITS 1, r9, r12, r13, 2, 3, 4, POINT_X, POINT_Y, LANE_SAVED_X, LANE_SAVED_Y
        EXACT_S 0, r8, rbx, 0, 2
        EXACT_S 1, r9, r12, 2, 4
        .cfi_endproc
        .size   fractal_run_cubic_lanes, . - fractal_run_cubic_lanes

        .section .note.GNU-stack, "", @progbits
