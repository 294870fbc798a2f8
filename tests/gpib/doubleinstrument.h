// SPDX-License-Identifier: GPL-3.0-or-later
/* The instrument behind the GPIB and VISA test doubles: answers "*IDN?" with its identity,
 * remembers "HEADER value" set commands and answers "HEADER?" with the value last set ("0" when
 * none), and answers the error query with no error. A silent instrument answers nothing.
 *
 * The shape of its answers: whole at once; split, the second half DOUBLE_SPLIT_GAP_MS after the
 * command (a read waits for it, as the bus waits within its time-out); or cut short, only the first
 * half and no end of message, so that a read runs into its time-out. */
#ifndef DOUBLEINSTRUMENT_H
#define DOUBLEINSTRUMENT_H

#include <stddef.h>

#define DOUBLE_SETTINGS 16
#define DOUBLE_TEXT 256

enum double_shape { DOUBLE_WHOLE = 0, DOUBLE_SPLIT = 1, DOUBLE_CUT_SHORT = 2 };
#define DOUBLE_SPLIT_GAP_MS 150

struct double_instrument {
    char identity[DOUBLE_TEXT];
    int silent;
    int shape;                /* enum double_shape */
    long long answered_at_us; /* when the pending answer began */
    char keys[DOUBLE_SETTINGS][DOUBLE_TEXT];
    char values[DOUBLE_SETTINGS][DOUBLE_TEXT];
    char answer[DOUBLE_TEXT * 2];
    int answer_pending;
};

/* Takes one command (line ends removed here) and prepares the answer, if any. */
void double_instrument_command(struct double_instrument *instrument, const char *bytes,
                               size_t count);

/* How much of the pending answer a read may take, and after how many milliseconds, for a read that
 * waits at most timeout_ms: *length receives the bytes, the result tells whether the answer ends
 * there. */
int double_instrument_take(const struct double_instrument *instrument, int timeout_ms,
                           size_t *length, int *wait_ms);

/* Monotonic microseconds. */
long long double_now_us(void);

/* Appends the bytes to the text as a quoted string with C escapes. */
void double_append_quoted(char *text, size_t size, const void *bytes, size_t count);

/* Appends a line to the call log held in text and, when the environment names one, to the file. */
void double_log(char *text, size_t size, const char *file_variable, const char *line);

#endif
