/* SPDX-License-Identifier: GPL-3.0-or-later */
/*
 * The passes of z <- z^2 + c for three points at once on the x87 unit, in
 * three forms that differ only in how a pass finds the constant:
 *
 *   uint32_t fractal_run_pass_lanes(PassRun* run,           rdi
 *                                   uint64_t boundBits,     rsi
 *                                   int64_t rounds);        rdx, at least 1
 *
 * rebuilds each lane's constant in its own pass (points of any constants);
 * fractal_run_pass_lanes_shared_re, with the same arguments, rebuilds c's
 * real part once a round for all three lanes (a Mandelbrot column, whose
 * points share it); fractal_run_pass_lanes_shared_c rebuilds both parts
 * once a round (Julia, whose points share all of c). The driver
 * (pass_lanes.cpp) picks the form and checks that the points share the
 * part bit for bit.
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
 * lane is idle, or at an event the C++ driver decides in extended
 * arithmetic: an S it cannot place against the bound, a repeat. Every
 * return writes all lanes back to the PassRun.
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
 *     is st(i) = st - st(i), `fsubp st(i), st` is st(i) = st(i) - st).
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
 * [9] The shared part (the shared forms). The driver runs a batch in a
 *     shared form only when every point's constant has that part bit for
 *     bit the same, and stores it in the run as two doubles, as in [2].
 *     At the start of each round the kernel rebuilds it once, exactly [2],
 *     and adds it to each lane's D (and, sharing both parts, T5) in the
 *     lane's own register: Re = D + cR (Im = T5 + cI) with the loop's
 *     operands [1], so each lane's pass reads the Re (and Im) its own
 *     rebuild would have given. The last of the three adds pops the part.
 * [10] A round resumed in its middle (the shared forms). Within a round,
 *     the lanes whose pass has run hold D' and T5' for the next round's
 *     adds, and the others hold Re (and Im) from this round's. A lane's
 *     exits change only its own registers and go on with the lane after
 *     it, whose registers are as the round left them. A lane that takes a
 *     point loads its D and T5, which the next round's adds complete with
 *     the part that point shares [9]. An idle lane's registers receive the
 *     part at each round's start, and its skipped pass sets them back to
 *     0, so an idle lane always holds 0 or the part: exact, finite values.
 *     A return from the middle of a round stores every lane's registers as
 *     they are (a later lane's Re in LANE_D, its Im in LANE_T5) and names
 *     in RUN_RESUME the lane the next call starts with, the one after the
 *     event's lane; the driver changes only the lane of the event, whose
 *     pass has run, so the next call's entry, which jumps to that lane's
 *     pass, finds the round as it was left. The form that rebuilds each
 *     lane's constant holds D and T5 in every lane between passes and
 *     resumes the same way, which it does not need.
 *
 * Register plan. The x87 stack holds the lanes between passes, top first:
 *     st0 = T5 of lane 0, st1 = D of lane 0,
 *     st2 = T5 of lane 1, st3 = D of lane 1, st4, st5 likewise lane 2
 * (in the shared forms, Re in D's register and Im in T5's once the round's
 * adds [9] have run). r = 6 registers; depths are written r+k, k values
 * pushed. A pass of the lane whose T5 is at st(a) pushes at most two values
 * and writes its own two registers in place, so the stack never holds more
 * than the eight registers it has (lane 2's pass reaches st7). The start
 * of a round in a shared form pushes the one shared part, r+1. The
 * positions of the other lanes only shift while values are pushed. The
 * part is not kept in a seventh register through the passes: at its peak
 * a pass holds four values of its lane (T1 and T2, which D' and S both
 * need, T5', and the first of D' and S to be formed), which with the
 * other lanes' four and the part would make nine; so the part lives only
 * through the round's start.
 *
 * Port operations a lane-pass (x87 `fld m64` and `fstp m64` take none;
 * `fld st(i)` does):
 * - each lane's constant: 12 (the 8 rounded ones, the 2 exact adds that
 *   rebuild the constant's parts [2], and 2 register copies: `fld st(0)`
 *   of Re and `fst st(i)` of T2 into D's register, dead by then);
 * - c's real part shared: 11, and 1 a round for the part's rebuild (the
 *   copies are `fld st(i)` of Re, which stays in D's register as T1's
 *   operand, and `fld st(0)` of T2, since T1 takes D's register);
 * - all of c shared: 10, and 2 a round;
 * each with one `fxch`; S leaves by `fstp m64`. No register survives a
 * return: the kernel loads all six on entry and stores and pops all six
 * before each return, so the stack is empty as it was on entry, as the
 * calling convention demands. rax carries S's double bits from the escape
 * test into the lane's exits; r8 to r10 hold the lanes' PassPoints.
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

/* The form a kernel takes (`form` below): `lane` rebuilds each lane's
 * constant in its pass, `re` shares c's real part, `c` all of c. `k` is
 * the kernel's label prefix. */

/* The start of a round: the shared parts into every lane [9]. At r, the
 * lanes' registers as between passes. */
.macro ROUND_START form
.ifnc \form, lane
        fld     qword ptr RUN(RUN_CR_HI) /* r+1 */
        fadd    qword ptr RUN(RUN_CR_LO) /*  cR, exact [2]                     */
        fadd    st(2), st               /*  lane 0: Re = D + cR, in D's        */
        fadd    st(4), st               /*  lane 1 likewise                    */
        faddp   st(6), st               /* r  lane 2 likewise                  */
.endif
.ifc \form, c
        fld     qword ptr RUN(RUN_CI_HI) /* r+1 */
        fadd    qword ptr RUN(RUN_CI_LO) /*  cI, exact [2]                     */
        fadd    st(1), st               /*  lane 0: Im = T5 + cI, in T5's      */
        fadd    st(3), st               /*  lane 1 likewise                    */
        faddp   st(5), st               /* r  lane 2 likewise                  */
.endif
.endm

/* One pass of the lane whose T5 is at st(a) and D at st(b) = st(a + 1)
 * between passes; a1, a2, b1, b2 are a + 1, a + 2, b + 1, b + 2 (the
 * assembler takes no sums inside st()), `point` the register holding the
 * lane's PassPoint, `left` and `window` the registers of its counters;
 * checkIdle no leaves out the idle test, for the loop that runs only while
 * every lane is busy. On the right: the stack depth (r + pushed values) and
 * what the pushed values and the lane's registers hold; numbers in
 * brackets are the claims of the proof above that the step relies on. */
.macro PASS form, lane, point, left, window, a, a1, a2, b1, b2, checkIdle, k
.ifc \checkIdle, yes
        cmp     qword ptr FIELD(\lane, LANE_IDLE), 0
.ifc \form, lane
        jne     .Lnext\k\lane           /* an idle lane costs no pass */
.else
        jne     .Lskip\k\lane           /* an idle lane costs no pass */
.endif
.endif
.ifc \form, lane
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
        jae     .Lexact\k\lane          /* [4] */
        fsubrp  st(\b1), st             /* r  b: D' = T1 - T2 [1]              */
.else
.ifc \form, re                          /* r  a: T5, b: Re [9] */
        fld     qword ptr [\point + POINT_CI_HI] /* r+1 */
        fadd    qword ptr [\point + POINT_CI_LO] /*  cI, exact [2]             */
        faddp   st(\a1), st             /* r  a: Im = T5 + cI                  */
.endif                                  /* r  a: Im, b: Re [9] */
        fld     st(\a1)                 /* r+1  Re                             */
        fmul    st(\b1), st             /*  Re; b: T1 = Re*Re                  */
        fmul    qword ptr [rip + .Ltwo] /*  Re*2 [3]                           */
        fmul    st, st(\a1)             /*  T5' = (Re*2)*Im; a: Im             */
        fxch    st(\a1)                 /*  Im; a: T5'                         */
        fmul    st, st(0)               /*  T2 = Im*Im                         */
        fld     st(0)                   /* r+2  T2, T2                         */
        fadd    st, st(\b2)             /*  S = T2 + T1, T2 [1]                */
        fstp    qword ptr FIELD(\lane, LANE_S_BITS) /* r+1  T2: S as a double */
        mov     rax, qword ptr FIELD(\lane, LANE_S_BITS)
        cmp     rax, rsi
        jae     .Lexact\k\lane          /* [4] */
        fsubp   st(\b1), st             /* r  b: D' = T1 - T2 [1]              */
.endif
        COUNT_PASS \lane, \left, \window, \checkIdle, \k
.endm

/* The path of a pass whose S's double is doubtful [4]: a certain escape
 * on the double alone [8] ends the point at once; otherwise S whole again
 * from T1 and T2, the same sum [1], and the pass completed as the fast
 * path completes it, for the lane exits' .Lwhole (r+1, S on top, the
 * lane's registers in place). */
.macro EXACT_S form, lane, point, left, b2, k
.Lexact\k\lane:
        ESCAPE_IF_CERTAIN \lane, \point, \left, .Lrebuild\k\lane, k=\k
.Lrebuild\k\lane:
.ifc \form, lane                        /* r+1  T1; a: T5', b: T2 */
        fld     st(0)                   /* r+2  T1, T1 */
        fadd    st, st(\b2)             /*  S = T1 + T2, T1 */
        fxch    st(1)                   /*  T1, S */
        fsubrp  st(\b2), st             /* r+1  S; b: D' = T1 - T2 */
.else                                   /* r+1  T2; a: T5', b: T1 */
        fld     st(0)                   /* r+2  T2, T2 */
        fadd    st, st(\b2)             /*  S = T2 + T1, T2 */
        fxch    st(1)                   /*  T2, S */
        fsubp   st(\b2), st             /* r+1  S; b: D' = T1 - T2 */
.endif
        jmp     .Lwhole\k\lane          /* the exits' exact compare [5] */
.endm

/* An idle lane's skipped pass in a shared form (r): its registers have
 * received the round's shared parts and go back to 0 [10]. The form that
 * rebuilds each lane's constant skips straight to the next lane. */
.macro SKIP form, lane, a1, b1, k
.ifnc \form, lane
.Lskip\k\lane:
        fldz                            /* r+1 */
        fstp    st(\b1)                 /* r  b: 0 */
.ifc \form, c
        fldz                            /* r+1 */
        fstp    st(\a1)                 /* r  a: 0 */
.endif
        jmp     .Lnext\k\lane
.endif
.endm

/* The three passes of a round, each lane in its registers and counters. */
.macro ROUND form, checkIdle, k
        ROUND_START \form
        PASS    \form, 0, r8, rbx, rbp, 0, 1, 2, 2, 3, \checkIdle, \k
        PASS    \form, 1, r9, r12, r13, 2, 3, 4, 4, 5, \checkIdle, \k
        PASS    \form, 2, r10, r14, r15, 4, 5, 6, 6, 7, \checkIdle, \k
.endm

.macro KERNEL name, form, k
        .text
        .globl  \name
        .type   \name, @function
        .p2align 5
\name:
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
        /* Where the last call left the round [10]: at its start, or at
         * lane 1's or lane 2's pass, which follow lane 0's and 1's. */
        mov     rax, qword ptr RUN(RUN_RESUME)
        cmp     rax, 1
        jb      .Lround\k
        je      .Lnext\k\()0
        jmp     .Lnext\k\()1
        .p2align 4
.Lround\k:                              /* a round that skips idle lanes */
        ROUND   \form, yes, \k
        dec     rdx
        jz      .Lrounds\k
        cmp     qword ptr RUN(RUN_BUSY), LANE_COUNT
        jne     .Lround\k
        .p2align 4
.Lbusy\k:                               /* a round while every lane is busy */
        ROUND   \form, no, \k
        dec     rdx
        jnz     .Lbusy\k
.Lrounds\k:
        mov     eax, EVENT_ROUNDS
        mov     qword ptr RUN(RUN_RESUME), 0
.Lreturn\k:                             /* r, every lane in its place */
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
         * the lane after it: a round left from the busy loop ends there. A
         * return names that lane for the next call [10]. */
        LANE_EXITS 0, r8, rbx, rbp, 0, 1, 2, POINT_T5, POINT_D, LANE_SAVED_T5, LANE_SAVED_D, 1, \k
        LANE_EXITS 1, r9, r12, r13, 2, 3, 4, POINT_T5, POINT_D, LANE_SAVED_T5, LANE_SAVED_D, 2, \k
        LANE_EXITS 2, r10, r14, r15, 4, 5, 6, POINT_T5, POINT_D, LANE_SAVED_T5, LANE_SAVED_D, 0, \k
        EXACT_S \form, 0, r8, rbx, 3, \k
        EXACT_S \form, 1, r9, r12, 5, \k
        EXACT_S \form, 2, r10, r14, 7, \k
        SKIP    \form, 0, 1, 2, \k
        SKIP    \form, 1, 3, 4, \k
        SKIP    \form, 2, 5, 6, \k
        .cfi_endproc
        .size   \name, . - \name
.endm

        KERNEL  fractal_run_pass_lanes, lane, p
        KERNEL  fractal_run_pass_lanes_shared_re, re, r
        KERNEL  fractal_run_pass_lanes_shared_c, c, c

        .section .note.GNU-stack, "", @progbits
