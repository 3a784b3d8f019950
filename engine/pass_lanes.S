/* SPDX-License-Identifier: GPL-3.0-or-later */
/*
 * fractal_run_pass_lanes: passes of z <- z^2 + c for three points at once
 * on the x87 unit.
 *
 *   uint32_t fractal_run_pass_lanes(PassRun* run,           rdi
 *                                   uint64_t boundBits,     rsi
 *                                   int64_t rounds);        rdx, at least 1
 *
 * `rounds` counts down after each round, so at least one round runs
 * whatever it is: the driver always asks for 1 or more.
 *
 * One point's pass is a chain of dependent multiplies and adds, each
 * waiting for the last, while the unit starts about one a cycle: three
 * independent points, written one after the other in each round, keep it
 * busy. Each round runs one pass of each lane. A lane whose point reaches
 * its cap or certainly escapes stores the point's result and takes the
 * next prepared point itself, while the others go on; with none left it
 * goes idle: the rounds skip it, so the last points of a batch run as fast
 * as one point alone. The kernel returns after `rounds` rounds, when every
 * lane is idle, or at an event the C++ driver (pass_lanes.cpp) decides in
 * extended arithmetic: an S it cannot place against the bound, a repeat.
 * Every return writes all lanes back to the PassRun.
 *
 * The state between passes. A pass of the map, written as the one-point
 * loop writes it, reads X and Y and computes
 *     t1 = X*X, t2 = Y*Y, t3 = t1 - t2, Re = t3 + cR,
 *     t4 = X*2, t5 = t4*Y, Im = t5 + cI,
 *     s1 = Re*Re, s2 = Im*Im, S = s1 + s2.
 * The next pass's t1 and t2 are this pass's s1 and s2: the same operands,
 * so the same correctly rounded products. So a lane keeps only
 *     D = t3 and T5 = t5 of its next pass,
 * and a pass is
 *     Re = D + cR, Im = T5 + cI, T1 = Re*Re, T2 = Im*Im,
 *     T5' = (Re*2)*Im, D' = T1 - T2, S = T1 + T2.
 * The claims the code relies on, cited by number beside it:
 *
 * [1] Each of the eight rounded operations has the operands, and so the
 *     result, of the one-point loop's. Additions and multiplications are
 *     commutative in every rounding and every sign of zero, so the
 *     operand order of each x87 form is free (S = T2 + T1 is T1 + T2);
 *     the subtraction D' = T1 - T2 keeps its order (`fsubrp st(i), st`
 *     is st(i) = st - st(i)).
 * [2] The constants. x87 arithmetic has no 80-bit memory operand, and
 *     `fld m80` costs more than `fld m64` + `fadd m64`. The driver stores
 *     each part of the constant as two doubles hi and lo with hi + lo
 *     exactly the part (it takes a point into a lane only when that holds
 *     bit for bit). `fld m64` then `fadd m64` rebuilds the part exactly:
 *     the doubles are exact in extended, and their sum is the extended
 *     value itself, so the rounding of that add changes nothing.
 * [3] Re*2 by `fmul` of the double 2.0 is the loop's t4 = X*2 bit for
 *     bit: exact for every finite Re, subnormals included, and the same
 *     infinity where it overflows.
 * [4] The escape test. S is stored as a double and its bits compared, as
 *     an unsigned integer, with boundBits, the bits of the largest double
 *     B not above the bound (the driver computes it; bound >= 0). For
 *     doubles of positive sign the order of the bits is the order of the
 *     values, and rounding to the nearest double is monotonic: if S >= B
 *     then the double of S is >= B, B being a double. So bits below
 *     boundBits mean S < B <= bound: the pass certainly counts, and S is
 *     finite. Every other S (above or at B, within a double's rounding of
 *     the bound, infinite, NaN, or a negative sign, which a sum of squares
 *     never has) takes the exact path out of the loop, which forms S whole
 *     again from T1 and T2 (the same sum, [1]), since the fast path's
 *     double store popped it, and completes the pass. Any overflow inside
 *     a pass reaches S as an infinity or a NaN, so it always takes that
 *     path. The double store may raise the overflow and precision flags;
 *     the unit's exceptions are masked (the driver makes sure of it) and
 *     nothing reads the flags.
 * [5] On the exact path (pass_lanes_exits.inc) S whole is compared with
 *     the bound (fucomip, exact): S finite (its double is, rax below the
 *     bits of +inf) and above the bound is a certain escape, with the
 *     count of the passes before it and Escaped true, since S >= bound.
 *     Everything else (S at or below the bound, S infinite or NaN, or
 *     beyond the double range) returns as EVENT_UNSURE with S stored
 *     whole, and the driver decides as the one-point loop does.
 * [6] A point at its cap has passed the double test on its last pass, so
 *     its S is finite and below the bound: count = cap + 1, Escaped false.
 * [7] The repeat search (Brent's method, as in escape_time.cpp). Each pass
 *     that counts compares the bits of S's double with those saved with
 *     the state, an integer compare that needs no register. S of a pass is
 *     a function of the state before it, so on a cycle of states S repeats
 *     with them, and a saved state on the cycle past its first pass shows
 *     the repeat as equal bits (if the save was the cycle's first pass,
 *     the next window finds it). Equal bits are only a candidate, which a
 *     path out of the loop confirms by comparing D and T5 in value with
 *     the saved ones (fucomip; never unordered: S finite and below B means
 *     T1 and T2 are finite, so Re and Im are below 2^8192 and Re*2, T5' and
 *     D' are finite, here and when the state was saved). Orbits that
 *     converge through their last bits give many candidates that are no
 *     repeat; they cost that path and no return. A repeat returns as
 *     EVENT_REPEAT. When WINDOW_LEFT runs out the lane saves its state,
 *     S's bits and LEFT, and the next window is twice as long.
 * [8] A certain escape on the double alone. The driver stores in
 *     RUN_ESCAPE_BITS the bits of U, the least double not below the bound
 *     (+inf's when there is none). Rounding to the nearest double is
 *     monotonic: S <= U gives double(S) <= U. So a double of S finite and
 *     of positive sign (bits below +inf's) with bits above U's means
 *     S > U >= bound: S is finite and escapes, counted as in [5], with no
 *     need of S whole.
 *
 * Register plan. The x87 stack holds the lanes between passes, top first:
 *     st0 = T5 of lane 0, st1 = D of lane 0,
 *     st2 = T5 of lane 1, st3 = D of lane 1, st4, st5 likewise lane 2:
 * r = 6 registers; depths are written r+k, k values pushed. A pass of the
 * lane whose T5 is at st(a) pushes at most two values and writes its own
 * two registers in place, so the stack never holds more than the eight
 * registers it has (lane 2's pass reaches st7). The positions of the other
 * lanes only shift while values are pushed. A pass takes 12 operations on
 * the arithmetic ports: the 8 rounded ones, the 2 exact adds that rebuild
 * the constant's parts [2], and 2 register copies (`fld st(0)` of Re and
 * `fst st(i)` of T2 into D's register, dead by then), with one `fxch`; S
 * leaves by `fstp m64`, which takes no arithmetic port. No register
 * survives a return: the kernel loads all six on entry and stores and pops
 * all six before each return, so the stack is empty as it was on entry, as
 * the calling convention demands. rax carries S's double bits from the
 * escape test into the lane's exits; r8 to r10 hold the lanes' PassPoints.
 *
 * The control word. The driver sets 64-bit precision, rounding to nearest
 * and all exceptions masked around every call and restores the caller's
 * afterwards; the kernel does not touch it.
 */
#include "engine/pass_lanes_layout.h"

        .intel_syntax noprefix

#include "engine/pass_lanes_exits.inc"

/* The double 2.0, by which a pass doubles Re on the multiply port. */
        .section .rodata
        .p2align 3
.Ltwo:
        .double 2.0

/* One pass of the lane whose T5 is at st(a) and D at st(b) = st(a + 1)
 * between passes; a1, a2, b1, b2 are a + 1, a + 2, b + 1, b + 2 (the
 * assembler takes no sums inside st()), `point` the register holding the
 * lane's PassPoint, `left` and `window` the registers of its counters;
 * checkIdle no leaves out the idle test, for the loop that runs only while
 * every lane is busy. On the right: the stack depth (r + pushed values) and
 * what the pushed values and the lane's registers hold; numbers in
 * brackets are the claims of the proof above that the step relies on. */
.macro PASS lane, point, left, window, a, a1, a2, b1, b2, checkIdle=yes
.ifc \checkIdle, yes
        cmp     qword ptr FIELD(\lane, LANE_IDLE), 0
        jne     .Lnext\lane             /* an idle lane costs no pass */
.endif
        fld     qword ptr [\point + POINT_CR_HI] /* r+1 */
        fadd    qword ptr [\point + POINT_CR_LO] /*  cR, exact [2]             */
        fadd    st, st(\b1)             /*  Re = cR + D; b dead now            */
        fld     qword ptr [\point + POINT_CI_HI] /* r+2 */
        fadd    qword ptr [\point + POINT_CI_LO] /*  cI, exact [2]             */
        faddp   st(\a2), st             /* r+1  Re; a: Im = T5 + cI            */
        fld     st(0)                   /* r+2  Re, Re                         */
        fmul    st(1), st               /*  Re, T1 = Re*Re                     */
        fmul    qword ptr [rip + .Ltwo] /*  Re*2, T1 [3]                       */
        fmul    st, st(\a2)             /*  T5' = (Re*2)*Im, T1; a: Im         */
        fxch    st(\a2)                 /*  Im, T1; a: T5'                     */
        fmul    st, st(0)               /*  T2 = Im*Im, T1                     */
        fst     st(\b2)                 /*  T2, T1; b: T2                      */
        fadd    st, st(1)               /*  S = T2 + T1, T1 [1]                */
        fstp    qword ptr FIELD(\lane, LANE_S_BITS) /* r+1  T1: S as a double */
        mov     rax, qword ptr FIELD(\lane, LANE_S_BITS)
        cmp     rax, rsi
        jae     .Lexact\lane            /* [4] */
        fsubrp  st(\b1), st             /* r  b: D' = T1 - T2 [1]              */
        COUNT_PASS \lane, \left, \window, \checkIdle
.endm

/* The path of a pass whose S's double is doubtful [4]: a certain escape
 * on the double alone [8] ends the point at once; otherwise S whole again
 * from T1 and T2, the same sum [1], and the pass completed as the fast
 * path completes it, for the lane exits' .Lwhole (r+1, S on top, the
 * lane's registers in place). */
.macro EXACT_S lane, point, left, b2
.Lexact\lane:                           /* r+1  T1; a: T5', b: T2 */
        ESCAPE_IF_CERTAIN \lane, \point, \left, .Lrebuild\lane
.Lrebuild\lane:
        fld     st(0)                   /* r+2  T1, T1 */
        fadd    st, st(\b2)             /*  S = T1 + T2, T1 */
        fxch    st(1)                   /*  T1, S */
        fsubrp  st(\b2), st             /* r+1  S; b: D' = T1 - T2 */
        jmp     .Lwhole\lane            /* the exits' exact compare [5] */
.endm

        .text
        .globl  fractal_run_pass_lanes
        .type   fractal_run_pass_lanes, @function
        .p2align 5
fractal_run_pass_lanes:
        .cfi_startproc
        PUSH_SAVED rbx
        PUSH_SAVED rbp
        PUSH_SAVED r12
        PUSH_SAVED r13
        PUSH_SAVED r14
        PUSH_SAVED r15
        mov     r8, qword ptr FIELD(0, LANE_POINT)
        mov     r9, qword ptr FIELD(1, LANE_POINT)
        mov     r10, qword ptr FIELD(2, LANE_POINT)
        LOAD_COUNTERS 0, rbx, rbp
        LOAD_COUNTERS 1, r12, r13
        LOAD_COUNTERS 2, r14, r15
        fld     tbyte ptr FIELD(2, LANE_D)
        fld     tbyte ptr FIELD(2, LANE_T5)
        fld     tbyte ptr FIELD(1, LANE_D)
        fld     tbyte ptr FIELD(1, LANE_T5)
        fld     tbyte ptr FIELD(0, LANE_D)
        fld     tbyte ptr FIELD(0, LANE_T5)  /* r */
        .p2align 4
.Lround:                                /* a round that skips idle lanes */
        PASS    0, r8, rbx, rbp, 0, 1, 2, 2, 3
        PASS    1, r9, r12, r13, 2, 3, 4, 4, 5
        PASS    2, r10, r14, r15, 4, 5, 6, 6, 7
        dec     rdx
        jz      .Lrounds
        cmp     qword ptr RUN(RUN_BUSY), LANE_COUNT
        jne     .Lround
        .p2align 4
.Lbusy:                                 /* a round while every lane is busy */
        PASS    0, r8, rbx, rbp, 0, 1, 2, 2, 3, no
        PASS    1, r9, r12, r13, 2, 3, 4, 4, 5, no
        PASS    2, r10, r14, r15, 4, 5, 6, 6, 7, no
        dec     rdx
        jnz     .Lbusy
.Lrounds:
        mov     eax, EVENT_ROUNDS
.Lreturn:                               /* r, every lane in its place */
        fstp    tbyte ptr FIELD(0, LANE_T5)
        fstp    tbyte ptr FIELD(0, LANE_D)
        fstp    tbyte ptr FIELD(1, LANE_T5)
        fstp    tbyte ptr FIELD(1, LANE_D)
        fstp    tbyte ptr FIELD(2, LANE_T5)
        fstp    tbyte ptr FIELD(2, LANE_D)  /* empty */
        mov     qword ptr FIELD(0, LANE_POINT), r8
        mov     qword ptr FIELD(1, LANE_POINT), r9
        mov     qword ptr FIELD(2, LANE_POINT), r10
        STORE_COUNTERS 0, rbx, rbp
        STORE_COUNTERS 1, r12, r13
        STORE_COUNTERS 2, r14, r15
        .cfi_remember_state
        POP_SAVED r15
        POP_SAVED r14
        POP_SAVED r13
        POP_SAVED r12
        POP_SAVED rbp
        POP_SAVED rbx
        ret
        .cfi_restore_state

        /* A lane's exits go on in the round that skips idle lanes, from
         * the lane after it: a round left from the busy loop ends there. */
        LANE_EXITS 0, r8, rbx, rbp, 0, 1, 2, POINT_T5, POINT_D, LANE_SAVED_T5, LANE_SAVED_D
        LANE_EXITS 1, r9, r12, r13, 2, 3, 4, POINT_T5, POINT_D, LANE_SAVED_T5, LANE_SAVED_D
        LANE_EXITS 2, r10, r14, r15, 4, 5, 6, POINT_T5, POINT_D, LANE_SAVED_T5, LANE_SAVED_D
        EXACT_S 0, r8, rbx, 3
        EXACT_S 1, r9, r12, 5
        EXACT_S 2, r10, r14, 7
        .cfi_endproc
        .size   fractal_run_pass_lanes, . - fractal_run_pass_lanes

        .section .note.GNU-stack, "", @progbits
