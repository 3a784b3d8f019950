/* SPDX-License-Identifier: GPL-3.0-or-later */
/* Where the x87 pass kernel (engine/pass_lanes.S) finds each field of its
 * lanes, and the codes it returns. Plain defines, so that the assembler
 * source and the C++ driver (engine/pass_lanes.cpp, which checks every
 * offset against its struct) read the same numbers. */
#ifndef FRACTAL_ENGINE_PASS_LANES_LAYOUT_H
#define FRACTAL_ENGINE_PASS_LANES_LAYOUT_H

/* Points in flight at once. */
#define LANE_COUNT 3
/* Bytes from one lane to the next. */
#define LANE_BYTES 192

/* 80-bit fields, 16 bytes apart. */
#define LANE_D 0        /* the next pass's X*X - Y*Y */
#define LANE_T5 16      /* the next pass's (X*2)*Y */
#define LANE_S 32       /* S of the pass that left the kernel unsure */
#define LANE_SAVED_D 48 /* the state saved for the repeat search */
#define LANE_SAVED_T5 64
#define LANE_CR 80 /* the constant, each part whole */
#define LANE_CI 96
/* 64-bit fields. */
#define LANE_CR_HI 112 /* the constant's parts as two doubles each, */
#define LANE_CR_LO 120 /* hi + lo being exactly the part */
#define LANE_CI_HI 128
#define LANE_CI_LO 136
#define LANE_S_BITS 144       /* S of the last pass as a double's bits */
#define LANE_SAVED_S_BITS 152 /* the same when the state was saved */
#define LANE_LEFT 160         /* passes still to run to the cap */
#define LANE_WINDOW_LEFT 168  /* passes until the next save */
#define LANE_WINDOW 176       /* the length of the window after that */
#define LANE_SAVED_LEFT 184   /* LANE_LEFT when the state was saved */

/* Returned: an event in the low two bits, the lane it concerns above them. */
#define EVENT_ROUNDS 0 /* every round asked for has run */
#define EVENT_UNSURE 1 /* S as a double is not certainly at most the bound */
#define EVENT_CAP 2    /* the lane has run all its passes */
#define EVENT_REPEAT 3 /* the state equals the saved one in value */
#define EVENT_LANE_SHIFT 2

#endif
