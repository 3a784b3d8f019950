/* SPDX-License-Identifier: GPL-3.0-or-later */
/*
 * fractal_run_pass_lanes: passes of z <- z^2 + c for three points at once
 * on the x87 unit.
 *
 *   uint32_t fractal_run_pass_lanes(PassRun* run,           rdi
 *                                   uint64_t boundBits,     rsi
 *                                   int64_t rounds);        rdx
 *
 * One point's pass is a chain of dependent multiplies and adds, each about
 * 6.5 cycles, while the unit starts about one a cycle: three independent
 * points, written one after the other in each round, keep it busy. Each
 * round runs one pass of each lane. A lane whose point reaches its cap or
 * certainly escapes stores the point's result and takes the next prepared
 * point itself, while the others go on; with none left it goes idle:
 * the rounds skip it, so the last points of a batch run as fast as one
 * point alone. The kernel returns after `rounds` rounds, when
 * every lane is idle, or at an event the C++ driver (pass_lanes.cpp)
 * decides in extended arithmetic: an S it cannot place against the bound,
 * a repeat. Every return writes all lanes back to the PassRun.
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
 *     T5' = (Re+Re)*Im, D' = T1 - T2, S = T1 + T2:
 * eight rounded operations (Re+Re is Re*2 exactly, overflow included),
 * each with the operands, and so the result, of the one-point loop's.
 * Additions and multiplications are commutative in every rounding and
 * every sign of zero, so the operand order of each x87 form is free.
 *
 * Register plan. The x87 stack holds the lanes between passes, top first:
 *     st0 = T5 of lane 0, st1 = D of lane 0,
 *     st2 = T5 of lane 1, st3 = D of lane 1, st4, st5 likewise lane 2.
 * A pass of the lane whose T5 is at st(p0) pushes at most two values,
 * and writes its own two registers in place, so the stack never holds more
 * than the eight registers it has; the peak (T1, T2, the lane's two
 * registers) is the four live values the pass needs. The positions of
 * the other lanes only shift while values are pushed. No register
 * survives a return: the kernel loads all six on entry and stores and
 * pops all six before each return, so the stack is empty as it was on
 * entry, as the calling convention demands.
 *
 * The constants. x87 arithmetic has no 80-bit memory operand, and
 * `fld m80` is slow enough to limit the loop if every use took it. The
 * driver stores each part of the constant whole and as two doubles hi and
 * lo with hi + lo exactly the part (it takes a point into a lane only when
 * that holds bit for bit). `fld m64` then `fadd m64` rebuilds the part
 * exactly: the doubles are exact in extended, and their sum is the
 * extended value itself, so the rounding of that add changes nothing.
 * The lanes alternate the two forms, which was measured fastest.
 *
 * The escape test. S is stored as a double and its bits compared, as an
 * unsigned integer, with boundBits, the bits of the largest double B not
 * above the bound (the driver computes it; bound >= 0). For doubles of
 * positive sign the order of the bits is the order of the values, and
 * rounding to the nearest double is monotonic: if S >= B then the double
 * of S is >= B, B being a double. So bits below boundBits mean S < B <=
 * bound: the pass certainly counts, and S is finite. Every other S (above
 * or at B, within a double's rounding of the bound, infinite, NaN, or
 * a negative sign, which a sum of squares never has) takes
 * the path out of the loop, which compares S whole with the bound (fucomip,
 * exact): S finite (its double is) and above the bound is a certain escape,
 * with the count of the passes before it and Escaped true, since S >= bound.
 * Everything else (S at or below the bound, S infinite or NaN, or beyond
 * the double range) returns as EVENT_UNSURE with S stored whole, and the
 * driver decides as the one-point loop does. Any overflow inside a pass
 * reaches S as an infinity or a NaN, so it always reaches the driver.
 * A point at its cap has passed the double test on its last pass, so its
 * S is finite and below the bound: count = cap + 1, Escaped false.
 * The double store may raise the overflow and precision flags; the
 * unit's exceptions are masked (the driver makes sure of it) and nothing
 * reads the flags.
 *
 * The repeat search (Brent's method, as in escape_time.cpp). Each pass
 * that counts compares the bits of S's double with those saved with the
 * state, an integer compare that needs no register. S of a pass is a
 * function of the state before it, so on a cycle of states S repeats with
 * them, and a saved state on the cycle past its first pass shows the
 * repeat as equal bits (if the save was the cycle's first pass, the next
 * window finds it). Equal bits are only a candidate, which a path out of the loop confirms by comparing D and T5
 * in value with the saved ones (fucomip; never unordered: S finite and
 * below B means T1 and T2 are finite, so Re and Im are below 2^8192 and
 * Re+Re, T5' and D' are finite, here and when the state was saved). Orbits
 * that converge through their last bits give many candidates that are
 * no repeat; they cost that path and no return. A repeat returns as
 * EVENT_REPEAT. When WINDOW_LEFT runs out the lane saves its state, S's
 * bits and LEFT, and the next window is twice as long.
 *
 * The control word. The driver sets 64-bit precision, rounding to nearest
 * and all exceptions masked around every call and restores the caller's
 * afterwards; the kernel does not touch it.
 */
#include "engine/pass_lanes_layout.h"

        .intel_syntax noprefix

#include "engine/pass_lanes_exits.inc"

/* Pushes a part of the constant of the point at `point`, whole (m80) or
 * rebuilt from its two doubles. */
.macro PUSH_PART point, whole, hi, lo, form
.ifc \form, split
        fld     qword ptr [\point + \hi]
        fadd    qword ptr [\point + \lo]
.else
        fld     tbyte ptr [\point + \whole]
.endif
.endm

/* One pass of a lane whose T5 is at st(p0) and D at st(p1); p2 and p3 are
 * the next two positions (the assembler takes no sums inside st()), and
 * `point` the register holding the lane's PassPoint. Stack depth d and
 * the lane's registers after each step on the right. */
.macro PASS lane, point, p0, p1, p2, p3, formR, formI
        cmp     qword ptr FIELD(\lane, LANE_IDLE), 0
        jne     .Lnext\lane            /* an idle lane costs no pass */
        PUSH_PART \point, POINT_CR, POINT_CR_HI, POINT_CR_LO, \formR /* d7 cR */
        faddp   st(\p2), st             /* d6  p1: Re = D + cR              */
        PUSH_PART \point, POINT_CI, POINT_CI_HI, POINT_CI_LO, \formI /* d7 cI */
        faddp   st(\p1), st             /* d6  p0: Im = T5 + cI             */
        fld     st(\p0)                 /* d7  st0 = Im; Im p1, Re p2       */
        fmul    st, st(0)               /*     st0 = T2 = Im*Im             */
        fld     st(\p2)                 /* d8  st0 = Re, st1 = T2; Im p2, Re p3 */
        fmul    st, st(0)               /*     st0 = T1 = Re*Re             */
        fxch    st(\p3)                 /*     st0 = Re; p3 = T1            */
        fadd    st, st(0)               /*     st0 = Re+Re                  */
        fmulp   st(\p2), st             /* d7  p1 = T5' = Im*(Re+Re); st0 = T2, p2 = T1 */
        fld     st(\p2)                 /* d8  st0 = T1, st1 = T2; T1 also p3 */
        fsub    st, st(1)               /*     st0 = D' = T1 - T2           */
        fxch    st(\p3)                 /*     st0 = T1; p3 = D'            */
        faddp   st(1), st               /* d7  st0 = S = T2 + T1; T5' p1, D' p2 */
        END_PASS \lane               /* d6  S popped: T5' p0, D' p1 */
.endm

        .text
        .globl  fractal_run_pass_lanes
        .type   fractal_run_pass_lanes, @function
        .p2align 5
fractal_run_pass_lanes:
        .cfi_startproc
        mov     r8, qword ptr FIELD(0, LANE_POINT)
        mov     r9, qword ptr FIELD(1, LANE_POINT)
        mov     r10, qword ptr FIELD(2, LANE_POINT)
        fld     tbyte ptr FIELD(2, LANE_D)
        fld     tbyte ptr FIELD(2, LANE_T5)
        fld     tbyte ptr FIELD(1, LANE_D)
        fld     tbyte ptr FIELD(1, LANE_T5)
        fld     tbyte ptr FIELD(0, LANE_D)
        fld     tbyte ptr FIELD(0, LANE_T5)  /* d6 */
        .p2align 4
.Lround:
        PASS    0, r8, 0, 1, 2, 3, split, whole
        PASS    1, r9, 2, 3, 4, 5, whole, split
        PASS    2, r10, 4, 5, 6, 7, split, whole
        dec     rdx
        jnz     .Lround
        mov     eax, EVENT_ROUNDS
.Lreturn:                               /* d6, every lane in its place */
        fstp    tbyte ptr FIELD(0, LANE_T5)
        fstp    tbyte ptr FIELD(0, LANE_D)
        fstp    tbyte ptr FIELD(1, LANE_T5)
        fstp    tbyte ptr FIELD(1, LANE_D)
        fstp    tbyte ptr FIELD(2, LANE_T5)
        fstp    tbyte ptr FIELD(2, LANE_D)  /* d0 */
        mov     qword ptr FIELD(0, LANE_POINT), r8
        mov     qword ptr FIELD(1, LANE_POINT), r9
        mov     qword ptr FIELD(2, LANE_POINT), r10
        ret

        LANE_EXITS 0, r8, 0, 1, 2, POINT_T5, POINT_D, LANE_SAVED_T5, LANE_SAVED_D
        LANE_EXITS 1, r9, 2, 3, 4, POINT_T5, POINT_D, LANE_SAVED_T5, LANE_SAVED_D
        LANE_EXITS 2, r10, 4, 5, 6, POINT_T5, POINT_D, LANE_SAVED_T5, LANE_SAVED_D
        .cfi_endproc
        .size   fractal_run_pass_lanes, . - fractal_run_pass_lanes

        .section .note.GNU-stack, "", @progbits
