/* The instrument behind the GPIB and VISA test doubles: answers "*IDN?" with its identity,
 * remembers "HEADER value" set commands and answers "HEADER?" with the value last set ("0" when
 * none), and answers the error query with no error. A silent instrument answers nothing. */
#ifndef DOUBLEINSTRUMENT_H
#define DOUBLEINSTRUMENT_H

#include <stddef.h>

#define DOUBLE_SETTINGS 16
#define DOUBLE_TEXT 256

struct double_instrument {
    char identity[DOUBLE_TEXT];
    int silent;
    char keys[DOUBLE_SETTINGS][DOUBLE_TEXT];
    char values[DOUBLE_SETTINGS][DOUBLE_TEXT];
    char answer[DOUBLE_TEXT * 2];
    int answer_pending;
};

/* Takes one command (line ends removed here) and prepares the answer, if any. */
void double_instrument_command(struct double_instrument *instrument, const char *bytes,
                               size_t count);

/* Appends the bytes to the text as a quoted string with C escapes. */
void double_append_quoted(char *text, size_t size, const void *bytes, size_t count);

/* Appends a line to the call log held in text and, when the environment names one, to the file. */
void double_log(char *text, size_t size, const char *file_variable, const char *line);

#endif
