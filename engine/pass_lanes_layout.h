/* SPDX-License-Identifier: GPL-3.0-or-later */
/* Where the two x87 pass kernels (engine/pass_lanes.S for the quadratic
 * map, engine/pass_lanes_cubic.S for the cubic one) find each field of
 * their lanes, their points and their run, the numbers they write, and the
 * codes they return. Plain defines, so that the assembler sources and the
 * C++ driver (engine/pass_lanes.cpp, which checks every offset against its
 * structs and every number against its own constants) read the same. */
#ifndef FRACTAL_ENGINE_PASS_LANES_LAYOUT_H
#define FRACTAL_ENGINE_PASS_LANES_LAYOUT_H

/* Points in flight at once: the lanes of a run, all of which the
 * quadratic kernel uses; the cubic one (pass_lanes_cubic.S) uses the first
 * CUBIC_LANE_COUNT and never reads the others. */
#define LANE_COUNT 3
#define CUBIC_LANE_COUNT 2

/* One lane: the point in flight. 80-bit fields 16 bytes apart, then
 * 64-bit ones. */
#define LANE_BYTES 192
#define LANE_D 0             /* the next pass's X*X - Y*Y */
#define LANE_T5 16           /* the next pass's (X*2)*Y */
#define LANE_S 32            /* S of the pass that left the kernel unsure */
#define LANE_SAVED_D 48      /* the state saved for the repeat search */
#define LANE_SAVED_T5 64     /* */
#define LANE_S_BITS 80       /* S of the last pass as a double's bits */
#define LANE_SAVED_S_BITS 88 /* the same when the state was saved */
#define LANE_LEFT 96         /* passes still to run to the cap */
#define LANE_WINDOW_LEFT 104 /* passes until the next save */
#define LANE_WINDOW 112      /* the length of the window after that */
#define LANE_SAVED_LEFT 120  /* LANE_LEFT when the state was saved */
#define LANE_POINT 128       /* the lane's point: its PassPoint */
#define LANE_IDLE 136        /* nonzero: no point, the lane's passes are skipped */

/* The cubic kernel's lanes hold the iterate itself where the quadratic
 * ones hold D and T5, and so does a point waiting for them. */
#define LANE_X LANE_D
#define LANE_Y LANE_T5
#define LANE_SAVED_X LANE_SAVED_D
#define LANE_SAVED_Y LANE_SAVED_T5
#define POINT_X POINT_D
#define POINT_Y POINT_T5

/* One point waiting for a lane, prepared by the driver. */
#define POINT_BYTES 112
#define POINT_CR 0     /* the constant, each part whole */
#define POINT_CI 16    /* */
#define POINT_D 32     /* the first pass's t3 */
#define POINT_T5 48    /* and its t5 */
#define POINT_CR_HI 64 /* the constant's parts as two doubles each, */
#define POINT_CR_LO 72 /* hi + lo being exactly the part */
#define POINT_CI_HI 80
#define POINT_CI_LO 88
#define POINT_INDEX 96 /* where its result goes */

/* The run, after the lanes. */
#define RUN_OFFSET (LANE_COUNT * LANE_BYTES)
#define RUN_BOUND 0        /* the escape bound, 80 bits */
#define RUN_NEXT 16        /* the next point to take */
#define RUN_END 24         /* one past the last */
#define RUN_RESULTS 32     /* EscapeResult[], by POINT_INDEX */
#define RUN_PASSES 40      /* passes of every point: the cap + 1 */
#define RUN_IDLE 48        /* the point of an idle lane */
#define RUN_BUSY 56        /* lanes holding a point */
#define RUN_ESCAPE_BITS 64 /* bits of the least double not below the bound */
#define RUN_CR_HI 72       /* in the shared forms, each part of the */
#define RUN_CR_LO 80       /* constant that every point of the run */
#define RUN_CI_HI 88       /* shares, as two doubles */
#define RUN_CI_LO 96       /* */
#define RUN_RESUME 104     /* the lane whose pass the next call starts with */

/* EscapeResult. */
#define RESULT_BYTES 8
#define RESULT_BYTES_LOG2 3 /* the shift that multiplies an index by RESULT_BYTES */
#define RESULT_COUNT 0
#define RESULT_ESCAPED 4

/* Passes of a point before its first save. Independent of the one-point
 * loop's kPassesBeforeSearch (escape_time.cpp): where the repeat search
 * starts changes no result, since a repeat found later ends the point with
 * the same count and S; it only changes what the search costs. */
#define PASSES_BEFORE_SEARCH 64

/* LANE_SAVED_S_BITS of a lane with nothing saved (kNothingSaved): all ones,
 * a NaN's bits, which no S that reaches the repeat test has. */
#define NOTHING_SAVED (-1)
/* LANE_LEFT and LANE_WINDOW_LEFT of an idle lane (kNever): never reached. */
#define NEVER 0x7FFFFFFFFFFFFFFF
/* The bits of the double +inf: every finite double of positive sign has
 * bits below them. */
#define DOUBLE_INF_BITS 0x7FF0000000000000

/* Returned: an event in the low two bits, the lane it concerns above them. */
#define EVENT_ROUNDS 0 /* every round asked for has run */
#define EVENT_UNSURE 1 /* a pass whose S the kernel could not decide */
#define EVENT_DONE 2   /* every lane is idle: no point is left */
#define EVENT_REPEAT 3 /* the state equals the saved one in value */
#define EVENT_LANE_SHIFT 2

#endif
