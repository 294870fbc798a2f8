// SPDX-License-Identifier: GPL-3.0-or-later
/* A stand-in for the GPIB library, built as libni4882.so: a simulated bus of listeners, and a log
 * of every call with its arguments.
 *
 * The bus is a list of entries separated by ';', each "N=identity" (a listener that answers) or
 * "N" (a silent listener). N is what the listener search reports for it: a primary address, or a
 * primary address with a secondary address in its high byte (3 + 96 * 256 = 24579). It comes from
 * OVRA_GPIB_DOUBLE_BUS when the library loads (default "5=ovra,GPIB double,0,1.0") or from
 * gpibdouble_set_bus(). OVRA_GPIB_DOUBLE_LOG names a file that receives the call log as well;
 * OVRA_GPIB_DOUBLE_LOAD_DELAY_MS slows the loading down, so that two threads meet in it.
 *
 * Built with GPIBDOUBLE_WITHOUT_THREADIBERR it lacks one of the library's functions. */
#include "doubleinstrument.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef unsigned short Addr4882_t;

#define CMPL 0x100
#define END 0x2000
#define TIMO 0x4000
#define ERR 0x8000
#define EDVR 0
#define ENOL 2
#define EABO 6
#define NOADDR 0xFFFF

#define MAX_LISTENERS 40
#define MAX_DEVICES 64
#define MAX_QUEUED 16
#define LOG_SIZE (256 * 1024)

struct listener {
    int reported; /* what the listener search reports */
    struct double_instrument instrument;
};

struct device {
    int used;
    int primary;
    int timeout_ms;
};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static struct listener bus[MAX_LISTENERS];
static int listener_count;
static struct device devices[MAX_DEVICES];
static int queued_status[MAX_QUEUED];
static int queued_count;
static char call_log[LOG_SIZE];
static long long write_times_us[2];

static __thread int ibsta;
static __thread int iberr;
static __thread int ibcnt;

static long long now_us(void)
{
    return double_now_us();
}

static void log_line(const char *line)
{
    double_log(call_log, sizeof call_log, "OVRA_GPIB_DOUBLE_LOG", line);
}

/* A new bus: every device is offline. */
static void set_bus_locked(const char *text)
{
    memset(bus, 0, sizeof bus);
    memset(devices, 0, sizeof devices);
    listener_count = 0;
    const char *entry = text;
    while (entry != NULL && *entry != '\0' && listener_count < MAX_LISTENERS) {
        const char *end = strchr(entry, ';');
        const size_t length = end ? (size_t)(end - entry) : strlen(entry);
        char item[DOUBLE_TEXT];
        snprintf(item, sizeof item, "%.*s", (int)length, entry);
        struct listener *listener = &bus[listener_count++];
        listener->reported = atoi(item);
        char *identity = strchr(item, '=');
        if (identity != NULL)
            snprintf(listener->instrument.identity, DOUBLE_TEXT, "%s", identity + 1);
        else
            listener->instrument.silent = 1;
        entry = end ? end + 1 : NULL;
    }
}

__attribute__((constructor)) static void load(void)
{
    const char *delay = getenv("OVRA_GPIB_DOUBLE_LOAD_DELAY_MS");
    if (delay != NULL) {
        const long ms = atol(delay);
        struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
        nanosleep(&pause, NULL);
    }
    const char *text = getenv("OVRA_GPIB_DOUBLE_BUS");
    set_bus_locked(text != NULL ? text : "5=ovra,GPIB double,0,1.0");
}

static int timeout_ms(int code)
{
    /* T10us .. T1000s; reads of a silent listener wait at most one second here. */
    static const int table[] = {0, 0, 0, 0, 0, 1, 3, 10, 30, 100, 300, 1000};
    if (code < 0)
        return 0;
    return code < (int)(sizeof table / sizeof table[0]) ? table[code] : 1000;
}

static struct listener *listener_at(int primary)
{
    for (int i = 0; i < listener_count; ++i)
        if (bus[i].reported == primary)
            return &bus[i];
    return NULL;
}

static struct device *device_of(int ud)
{
    if (ud <= 0 || ud >= MAX_DEVICES || !devices[ud].used)
        return NULL;
    return &devices[ud];
}

static int fail(int error)
{
    iberr = error;
    ibcnt = 0;
    ibsta = ERR;
    return ibsta;
}

/* ---- the library's functions ---- */

int ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    pthread_mutex_lock(&lock);
    int ud = -1;
    if (board == 0 && pad >= 0 && pad <= 30) {
        for (int i = 1; i < MAX_DEVICES; ++i) {
            if (!devices[i].used) {
                devices[i].used = 1;
                devices[i].primary = pad;
                devices[i].timeout_ms = timeout_ms(tmo);
                ud = i;
                break;
            }
        }
    }
    char line[128];
    snprintf(line, sizeof line, "ibdev %d %d %d %d %d %d -> %d", board, pad, sad, tmo, eot, eos,
             ud);
    log_line(line);
    pthread_mutex_unlock(&lock);
    if (ud < 0)
        fail(EDVR);
    else
        ibsta = CMPL;
    return ud;
}

int ibconfig(int ud, int option, int value)
{
    pthread_mutex_lock(&lock);
    char line[64];
    snprintf(line, sizeof line, "ibconfig %d %d %d", ud, option, value);
    log_line(line);
    pthread_mutex_unlock(&lock);
    ibsta = CMPL;
    return ibsta;
}

int ibwrt(int ud, const void *buffer, long count)
{
    pthread_mutex_lock(&lock);
    write_times_us[0] = write_times_us[1];
    write_times_us[1] = now_us();
    struct device *device = device_of(ud);
    struct listener *listener = device ? listener_at(device->primary) : NULL;
    int status;
    if (listener == NULL) {
        status = fail(device ? ENOL : EDVR);
    } else {
        double_instrument_command(&listener->instrument, buffer, (size_t)count);
        ibcnt = (int)count;
        status = CMPL;
        if (queued_count > 0) {
            status = queued_status[0];
            memmove(queued_status, queued_status + 1, (size_t)--queued_count * sizeof(int));
        }
        ibsta = status;
    }
    char line[DOUBLE_TEXT * 2];
    snprintf(line, sizeof line, "ibwrt %d ", ud);
    double_append_quoted(line, sizeof line, buffer, (size_t)count);
    snprintf(line + strlen(line), sizeof line - strlen(line), " %ld -> 0x%x", count, status);
    log_line(line);
    pthread_mutex_unlock(&lock);
    return status;
}

int ibrd(int ud, void *buffer, long count)
{
    pthread_mutex_lock(&lock);
    struct device *device = device_of(ud);
    struct listener *listener = device ? listener_at(device->primary) : NULL;
    int wait_ms = 0;
    int status;
    if (listener == NULL) {
        status = fail(device ? ENOL : EDVR);
    } else if (!listener->instrument.answer_pending) {
        wait_ms = device->timeout_ms;
        fail(EABO);
        ibsta = status = ERR | TIMO;
    } else {
        size_t length = 0;
        const int ends = double_instrument_take(&listener->instrument, device->timeout_ms,
                                                &length, &wait_ms);
        if ((long)length > count)
            length = (size_t)count;
        memcpy(buffer, listener->instrument.answer, length);
        listener->instrument.answer_pending = 0;
        ibcnt = (int)length;
        if (ends) {
            ibsta = status = CMPL | END;
        } else {
            iberr = EABO;
            ibsta = status = ERR | TIMO;
        }
    }
    char line[96];
    snprintf(line, sizeof line, "ibrd %d %ld -> %d", ud, count, ibcnt);
    log_line(line);
    pthread_mutex_unlock(&lock);
    if (wait_ms > 0) {
        struct timespec pause = {wait_ms / 1000, (wait_ms % 1000) * 1000000L};
        nanosleep(&pause, NULL);
    }
    return status;
}

int ibonl(int ud, int online)
{
    pthread_mutex_lock(&lock);
    char line[64];
    snprintf(line, sizeof line, "ibonl %d %d", ud, online);
    log_line(line);
    if (online == 0 && ud > 0 && ud < MAX_DEVICES)
        devices[ud].used = 0;
    pthread_mutex_unlock(&lock);
    ibsta = CMPL;
    return ibsta;
}

void FindLstn(int board, const Addr4882_t *addresses, Addr4882_t *results, int limit)
{
    pthread_mutex_lock(&lock);
    char line[512];
    snprintf(line, sizeof line, "FindLstn %d", board);
    int listed = 0;
    for (int a = 0; a < 64; ++a) {
        snprintf(line + strlen(line), sizeof line - strlen(line), "%s%u", a == 0 ? " " : ",",
                 addresses[a]);
        if (addresses[a] == NOADDR)
            break;
        for (int i = 0; i < listener_count && listed < limit; ++i)
            if ((bus[i].reported & 0xFF) == addresses[a])
                results[listed++] = (Addr4882_t)bus[i].reported;
    }
    if (listed < limit)
        results[listed] = 0;
    snprintf(line + strlen(line), sizeof line - strlen(line), " %d -> %d", limit, listed);
    log_line(line);
    pthread_mutex_unlock(&lock);
    ibcnt = listed;
    ibsta = CMPL;
}

void SendIFC(int board)
{
    pthread_mutex_lock(&lock);
    char line[32];
    snprintf(line, sizeof line, "SendIFC %d", board);
    log_line(line);
    pthread_mutex_unlock(&lock);
    ibsta = CMPL;
}

int ThreadIbsta(void)
{
    return ibsta;
}

#ifndef GPIBDOUBLE_WITHOUT_THREADIBERR
int ThreadIberr(void)
{
    return iberr;
}
#endif

int ThreadIbcnt(void)
{
    return ibcnt;
}

/* ---- control and inspection for the tests ---- */

void gpibdouble_set_bus(const char *text)
{
    pthread_mutex_lock(&lock);
    set_bus_locked(text);
    pthread_mutex_unlock(&lock);
}

/* The shape of the answers of the listener at the primary address (enum double_shape). */
void gpibdouble_set_answer_shape(int primary, int shape)
{
    pthread_mutex_lock(&lock);
    struct listener *listener = listener_at(primary);
    if (listener != NULL)
        listener->instrument.shape = shape;
    pthread_mutex_unlock(&lock);
}

/* The listener at the primary address leaves the bus, as an instrument that is switched off;
 * devices opened for it stay, and every call on them fails with ENOL. */
void gpibdouble_unplug(int primary)
{
    pthread_mutex_lock(&lock);
    struct listener *listener = listener_at(primary);
    if (listener != NULL)
        listener->reported = -1;
    pthread_mutex_unlock(&lock);
}

/* The next ibwrt calls return these status words instead of CMPL, one each. */
void gpibdouble_queue_write_status(int status)
{
    pthread_mutex_lock(&lock);
    if (queued_count < MAX_QUEUED)
        queued_status[queued_count++] = status;
    pthread_mutex_unlock(&lock);
}

/* The calls since the last clearing, one a line. The text stays valid until the next call. */
const char *gpibdouble_calls(void)
{
    return call_log;
}

void gpibdouble_clear_calls(void)
{
    pthread_mutex_lock(&lock);
    call_log[0] = '\0';
    queued_count = 0;
    pthread_mutex_unlock(&lock);
}

/* Microseconds between the last two ibwrt calls. */
long long gpibdouble_last_write_gap_us(void)
{
    pthread_mutex_lock(&lock);
    const long long gap = write_times_us[1] - write_times_us[0];
    pthread_mutex_unlock(&lock);
    return gap;
}

/* Devices not yet taken offline. */
int gpibdouble_devices_online(void)
{
    pthread_mutex_lock(&lock);
    int count = 0;
    for (int i = 1; i < MAX_DEVICES; ++i)
        count += devices[i].used;
    pthread_mutex_unlock(&lock);
    return count;
}
