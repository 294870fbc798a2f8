// SPDX-License-Identifier: GPL-3.0-or-later
#include "doubleinstrument.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>

// Plays an instrument that reads text commands and holds at most one pending answer.
// double_instrument_command() drops the old answer, then replies to a query through set_answer()
// or stores a header and value in the key table. double_instrument_take() then works out how much
// of that answer a read gets and how long it waits, from the answer's shape and the time
// set_answer() stamped on it. It changes nothing, so the caller checks and clears answer_pending.
// No function here locks, so callers sharing an instrument or a log text must serialise their
// calls.
static void copy_text(char *target, size_t size, const char *source, size_t count)
{
    if (count >= size)
        count = size - 1;
    memcpy(target, source, count);
    target[count] = '\0';
}

// Stamps the start time that the split shape counts its gap from. The buffer is twice DOUBLE_TEXT,
// so a stored text of up to 255 characters fits with its line end.
static void set_answer(struct double_instrument *instrument, const char *text)
{
    snprintf(instrument->answer, sizeof instrument->answer, "%s\r\n", text);
    instrument->answer_pending = 1;
    instrument->answered_at_us = double_now_us();
}

long long double_now_us(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

int double_instrument_take(const struct double_instrument *instrument, int timeout_ms,
                           size_t *length, int *wait_ms)
{
    const size_t whole = strlen(instrument->answer);
    *length = whole;
    *wait_ms = 0;
    if (instrument->shape == DOUBLE_CUT_SHORT) {
        *length = whole / 2;
        *wait_ms = timeout_ms;
        return 0;
    }
    if (instrument->shape == DOUBLE_SPLIT) {
        // The gap runs from the command, not from the read: with a gap of 150 ms, a read 100 ms
        // after the command waits about 50 ms more, and one after 150 ms or later does not wait.
        const long long rest_at = instrument->answered_at_us + DOUBLE_SPLIT_GAP_MS * 1000LL;
        const long long left_us = rest_at - double_now_us();
        if (left_us > (long long)timeout_ms * 1000) {
            *length = whole / 2;
            *wait_ms = timeout_ms;
            return 0;
        }
        // Rounded up, so that the wait never ends before the second half is due: 1 us left gives 1
        // ms, 49001 us give 50 ms.
        if (left_us > 0)
            *wait_ms = (int)((left_us + 999) / 1000);
    }
    return 1;
}

void double_instrument_command(struct double_instrument *instrument, const char *bytes,
                               size_t count)
{
    char command[DOUBLE_TEXT];
    while (count > 0 && (bytes[count - 1] == '\n' || bytes[count - 1] == '\r'))
        --count;
    copy_text(command, sizeof command, bytes, count);
    // A new command discards an answer not yet read, even when it brings none itself.
    instrument->answer_pending = 0;
    if (instrument->silent || command[0] == '\0')
        return;

    if (strcasecmp(command, "*IDN?") == 0) {
        set_answer(instrument, instrument->identity);
        return;
    }
    if (strcasecmp(command, ":SYS:ERR?") == 0) {
        set_answer(instrument, "0,\"No error\"");
        return;
    }

    // At least 1 here, since an empty command has already returned; the index below relies on it.
    size_t length = strlen(command);
    if (command[length - 1] == '?') {
        command[length - 1] = '\0';
        for (int i = 0; i < DOUBLE_SETTINGS; ++i) {
            if (strcasecmp(instrument->keys[i], command) == 0) {
                set_answer(instrument, instrument->values[i]);
                return;
            }
        }
        set_answer(instrument, "0");
        return;
    }

    char *blank = strchr(command, ' ');
    if (blank == NULL)
        return;
    *blank = '\0';
    const char *value = blank + 1;
    int free_slot = -1;
    // A key already stored wins over an empty slot found earlier, so setting a header again
    // replaces its value. Empty keys mark free slots, which requires the struct to start zeroed.
    for (int i = 0; i < DOUBLE_SETTINGS; ++i) {
        if (strcasecmp(instrument->keys[i], command) == 0) {
            free_slot = i;
            break;
        }
        if (free_slot < 0 && instrument->keys[i][0] == '\0')
            free_slot = i;
    }
    // With all slots taken, a new header is dropped and its query keeps answering "0".
    if (free_slot < 0)
        return;
    copy_text(instrument->keys[free_slot], DOUBLE_TEXT, command, strlen(command));
    copy_text(instrument->values[free_slot], DOUBLE_TEXT, value, strlen(value));
}

void double_append_quoted(char *text, size_t size, const void *bytes, size_t count)
{
    // Unsigned, because isprint() is undefined for negative values other than EOF.
    const unsigned char *data = bytes;
    size_t used = strlen(text);
    char piece[8];
    if (used + 1 < size)
        text[used++] = '"';
    for (size_t i = 0; i < count; ++i) {
        const unsigned char c = data[i];
        if (c == '\n')
            strcpy(piece, "\\n");
        else if (c == '\r')
            strcpy(piece, "\\r");
        else if (c == '"' || c == '\\')
            snprintf(piece, sizeof piece, "\\%c", c);
        else if (isprint(c))
            snprintf(piece, sizeof piece, "%c", c);
        else
            snprintf(piece, sizeof piece, "\\x%02x", c);
        // Keeps two bytes back for the closing quote and the terminator. Text that does not fit
        // ends before a whole escape, never inside one.
        const size_t length = strlen(piece);
        if (used + length + 2 >= size)
            break;
        memcpy(text + used, piece, length);
        used += length;
    }
    if (used + 1 < size)
        text[used++] = '"';
    text[used] = '\0';
}

void double_log(char *text, size_t size, const char *file_variable, const char *line)
{
    const size_t used = strlen(text);
    const size_t length = strlen(line);
    // A line that does not fit is left out of the text whole, but still goes to the file.
    if (used + length + 2 < size) {
        memcpy(text + used, line, length);
        text[used + length] = '\n';
        text[used + length + 1] = '\0';
    }
    const char *file_name = getenv(file_variable);
    if (file_name != NULL && file_name[0] != '\0') {
        FILE *file = fopen(file_name, "a");
        if (file != NULL) {
            fprintf(file, "%s\n", line);
            fclose(file);
        }
    }
}
