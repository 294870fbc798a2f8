// SPDX-License-Identifier: GPL-3.0-or-later
/* A stand-in for a VISA library, built as libvisa.so: two USB instruments that answer, one silent
 * USB instrument, network instruments that a search for USB resources must not find (VXI-11, a
 * raw socket that answers and a silent one), and a log of every call with its arguments.
 * OVRA_VISA_DOUBLE_LOG names a file that receives the call log as well. */
#include "doubleinstrument.h"

#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

// Signed on purpose: the error codes below start with 0xBFFF and turn negative in the cast, while
// both success codes stay at zero or above, so a caller can test for status < 0.
typedef int ViStatus;
typedef unsigned int ViSession;

#define VI_SUCCESS 0
#define VI_SUCCESS_TERM_CHAR 0x3FFF0005
#define VI_ERROR_INV_OBJECT ((ViStatus)0xBFFF000E)
#define VI_ERROR_RSRC_NFOUND ((ViStatus)0xBFFF0011)
#define VI_ERROR_TMO ((ViStatus)0xBFFF0015)
#define VI_ERROR_CONN_LOST ((ViStatus)0xBFFF00A6)
#define VI_ATTR_TMO_VALUE 0x3FFF001AU

#define RESOURCES 6
#define MAX_SESSIONS 64
#define LOG_SIZE (256 * 1024)
// Handles are slot numbers plus 100, so they run from 100 to 163. Zero is therefore no valid
// handle and can stand for "no session".
#define FIRST_SESSION 100

enum session_kind { UNUSED, RESOURCE_MANAGER, INSTRUMENT, FIND_LIST };

// The instrument state hangs on the resource, not on the session: two sessions opened on one name
// share the pending answer and the answer shape.
struct resource {
    const char *name;
    struct double_instrument instrument;
    int gone; /* unplugged: it cannot be opened, and its sessions fail */
};

// One slot type serves all kinds. UNUSED is the enum's zero value, so the static table starts out
// entirely free.
struct session {
    enum session_kind kind;
    int resource;       /* INSTRUMENT */
    unsigned timeout;   /* INSTRUMENT, milliseconds */
    // Indices into resources, not names. Entries from match_count on have no meaning.
    int matches[RESOURCES];
    int match_count;
    int next_match;     /* FIND_LIST */
};

// Guards resources, sessions and call_log. The static helpers expect the caller to hold it and
// must not take it themselves, because a default mutex cannot be locked twice by one thread.
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
// RESOURCES has to equal the number of entries, as the loops pass each name to strcmp or matches
// and a spare slot would hold NULL. The order here is the order in which a search reports its
// finds.
static struct resource resources[RESOURCES] = {
    {.name = "USB0::0x1AB1::0x0E11::HV0001::INSTR",
     .instrument = {.identity = "ovra,HV USB,HV0001,2.2"}},
    {.name = "TCPIP0::127.0.0.1::inst0::INSTR", .instrument = {.identity = "ovra,HV LAN,LAN1,2.2"}},
    {.name = "USB0::0x1AB1::0x0E11::HV0002::INSTR",
     .instrument = {.identity = "ovra,HV USB,HV0002,2.2"}},
    {.name = "USB1::0x0957::0x1755::QUIET::INSTR", .instrument = {.silent = 1}},
    {.name = "TCPIP0::127.0.0.1::5025::SOCKET", .instrument = {.identity = "ovra,HV SOCKET,LAN2,2.2"}},
    {.name = "TCPIP0::127.0.0.1::5026::SOCKET", .instrument = {.silent = 1}},
};
static struct session sessions[MAX_SESSIONS];
static char call_log[LOG_SIZE];

static void log_line(const char *line)
{
    double_log(call_log, sizeof call_log, "OVRA_VISA_DOUBLE_LOG", line);
}

// The range check comes before the subtraction, so an unsigned handle below 100 cannot wrap
// around. A closed handle, or one of another kind such as a find list given to viRead, yields
// NULL.
static struct session *session_of(ViSession handle, enum session_kind kind)
{
    if (handle < FIRST_SESSION || handle >= FIRST_SESSION + MAX_SESSIONS)
        return NULL;
    struct session *session = &sessions[handle - FIRST_SESSION];
    return session->kind == kind ? session : NULL;
}

// Takes the lowest free slot, so the number of a closed session is given out again by the next
// open. Returns 0 when all slots are in use.
static ViSession new_session(enum session_kind kind)
{
    for (int i = 0; i < MAX_SESSIONS; ++i) {
        if (sessions[i].kind == UNUSED) {
            // Clears what the slot's former user left, such as its matches and resource index.
            memset(&sessions[i], 0, sizeof sessions[i]);
            sessions[i].kind = kind;
            sessions[i].timeout = 2000;
            return (ViSession)(FIRST_SESSION + i);
        }
    }
    return 0;
}

/* VISA resource expressions: '?' is one character, '*' any run of characters. */
static int matches(const char *pattern, const char *text)
{
    if (*pattern == '\0')
        return *text == '\0';
    // Either the star stands for nothing and the rest of the pattern must fit here, or it swallows
    // one character and is tried again. "USB?*INSTR" thus fits the three USB names. This has to
    // precede the test for the end of the text, or a trailing star could not match nothing.
    if (*pattern == '*')
        return matches(pattern + 1, text) || (*text != '\0' && matches(pattern, text + 1));
    if (*text == '\0')
        return 0;
    return (*pattern == '?' || *pattern == *text) && matches(pattern + 1, text + 1);
}

/* ---- the library's functions ---- */

ViStatus viOpenDefaultRM(ViSession *session)
{
    pthread_mutex_lock(&lock);
    *session = new_session(RESOURCE_MANAGER);
    char line[64];
    snprintf(line, sizeof line, "viOpenDefaultRM -> %u", *session);
    log_line(line);
    pthread_mutex_unlock(&lock);
    return VI_SUCCESS;
}

ViStatus viOpen(ViSession manager, const char *name, unsigned mode, unsigned timeout,
                ViSession *session)
{
    pthread_mutex_lock(&lock);
    // Stands unless the name is found, so an unknown name and an unplugged resource give the same
    // error.
    ViStatus status = VI_ERROR_RSRC_NFOUND;
    *session = 0;
    if (session_of(manager, RESOURCE_MANAGER) == NULL) {
        status = VI_ERROR_INV_OBJECT;
    } else {
        for (int i = 0; i < RESOURCES; ++i) {
            // The loop goes on after a hit, so names in the table must be unique: a second equal
            // name would take another slot and overwrite the handle.
            if (strcmp(resources[i].name, name) == 0 && !resources[i].gone) {
                *session = new_session(INSTRUMENT);
                sessions[*session - FIRST_SESSION].resource = i;
                status = VI_SUCCESS;
            }
        }
    }
    char line[DOUBLE_TEXT * 2];
    // The mode and the timeout given here are logged and have no other effect; the session keeps
    // its initial 2000 ms until viSetAttribute changes it.
    snprintf(line, sizeof line, "viOpen %u %s %u %u -> %u", manager, name, mode, timeout,
             *session);
    log_line(line);
    pthread_mutex_unlock(&lock);
    return status;
}

// Closes a session of whatever kind; a second close of the same handle gives VI_ERROR_INV_OBJECT.
// Closing a manager leaves the sessions opened through it in use, and visadouble_open_sessions
// goes on counting them.
ViStatus viClose(ViSession object)
{
    pthread_mutex_lock(&lock);
    ViStatus status = VI_ERROR_INV_OBJECT;
    if (object >= FIRST_SESSION && object < FIRST_SESSION + MAX_SESSIONS
        && sessions[object - FIRST_SESSION].kind != UNUSED) {
        sessions[object - FIRST_SESSION].kind = UNUSED;
        status = VI_SUCCESS;
    }
    char line[64];
    snprintf(line, sizeof line, "viClose %u", object);
    log_line(line);
    pthread_mutex_unlock(&lock);
    return status;
}

ViStatus viWrite(ViSession handle, const unsigned char *buffer, unsigned count,
                 unsigned *written)
{
    pthread_mutex_lock(&lock);
    struct session *session = session_of(handle, INSTRUMENT);
    ViStatus status = VI_ERROR_INV_OBJECT;
    *written = 0;
    if (session != NULL && resources[session->resource].gone) {
        status = VI_ERROR_CONN_LOST;
    } else if (session != NULL) {
        // The buffer goes over as one command with its length, since a VISA buffer need not end in
        // a zero byte. viRead later looks for the answer in this same instrument.
        double_instrument_command(&resources[session->resource].instrument,
                                  (const char *)buffer, count);
        *written = count;
        status = VI_SUCCESS;
    }
    char line[DOUBLE_TEXT * 2];
    snprintf(line, sizeof line, "viWrite %u ", handle);
    double_append_quoted(line, sizeof line, buffer, count);
    snprintf(line + strlen(line), sizeof line - strlen(line), " %u", count);
    log_line(line);
    pthread_mutex_unlock(&lock);
    return status;
}

// The result and the time it should take are worked out under the lock, but the waiting happens
// after the unlock.
ViStatus viRead(ViSession handle, unsigned char *buffer, unsigned count, unsigned *read)
{
    pthread_mutex_lock(&lock);
    struct session *session = session_of(handle, INSTRUMENT);
    ViStatus status = VI_ERROR_INV_OBJECT;
    unsigned wait_ms = 0;
    *read = 0;
    if (session != NULL && resources[session->resource].gone) {
        status = VI_ERROR_CONN_LOST;
    } else if (session != NULL) {
        struct double_instrument *instrument = &resources[session->resource].instrument;
        if (instrument->answer_pending) {
            /* An instrument ends its answer with a line feed. */
            size_t length = strlen(instrument->answer);
            // Turns a closing CR LF into a single LF: "1.5\r\n" has length 5, so index 3 becomes
            // the line feed and index 4 the terminator. The length test keeps the index from
            // wrapping on shorter answers.
            if (length >= 2 && instrument->answer[length - 2] == '\r') {
                instrument->answer[length - 2] = '\n';
                instrument->answer[length - 1] = '\0';
            }
            // Waits are capped at one second to keep tests short: a timeout of 300 stays 300, the
            // initial 2000 becomes 1000.
            const int timeout = session->timeout < 1000 ? (int)session->timeout : 1000;
            int wait = 0;
            const int ends = double_instrument_take(instrument, timeout, &length, &wait);
            wait_ms = (unsigned)wait;
            // Keeps the copy within the caller's buffer. The answer counts as spent after this one
            // read.
            if (length > count)
                length = count;
            memcpy(buffer, instrument->answer, length);
            instrument->answer_pending = 0;
            *read = (unsigned)length;
            // A timeout can come together with data: the bytes taken so far are already in the
            // buffer and counted in *read.
            status = ends ? VI_SUCCESS_TERM_CHAR : VI_ERROR_TMO;
        } else {
            wait_ms = session->timeout < 1000 ? session->timeout : 1000;
            status = VI_ERROR_TMO;
        }
    }
    char line[64];
    snprintf(line, sizeof line, "viRead %u %u -> %u", handle, count, *read);
    log_line(line);
    pthread_mutex_unlock(&lock);
    // Sleeping without the lock lets other threads use the library meanwhile. 250 ms becomes 0 s
    // and 250000000 ns; the split is needed because nanosleep rejects a nanosecond part of a full
    // second or more.
    if (wait_ms > 0) {
        struct timespec pause = {wait_ms / 1000, (long)(wait_ms % 1000) * 1000000L};
        nanosleep(&pause, NULL);
    }
    return status;
}

// Attributes other than the timeout are accepted and logged but change nothing. The handle must be
// an instrument's; a manager or find list gives VI_ERROR_INV_OBJECT.
ViStatus viSetAttribute(ViSession handle, unsigned attribute, unsigned long long value)
{
    pthread_mutex_lock(&lock);
    struct session *session = session_of(handle, INSTRUMENT);
    if (session != NULL && attribute == VI_ATTR_TMO_VALUE)
        session->timeout = (unsigned)value;
    char line[96];
    snprintf(line, sizeof line, "viSetAttribute %u 0x%X %llu", handle, attribute, value);
    log_line(line);
    pthread_mutex_unlock(&lock);
    return session != NULL ? VI_SUCCESS : VI_ERROR_INV_OBJECT;
}

// Reports the first match itself and leaves the others to viFindNext. Unplugged resources are
// still found, though viOpen refuses them. A list is created just when something matched, and it
// holds a slot until viClose.
ViStatus viFindRsrc(ViSession manager, const char *expression, ViSession *find_list,
                    unsigned *count, char *description)
{
    pthread_mutex_lock(&lock);
    ViStatus status = VI_ERROR_INV_OBJECT;
    *find_list = 0;
    *count = 0;
    if (session_of(manager, RESOURCE_MANAGER) != NULL) {
        status = VI_ERROR_RSRC_NFOUND;
        int found[RESOURCES];
        int found_count = 0;
        for (int i = 0; i < RESOURCES; ++i)
            if (matches(expression, resources[i].name))
                found[found_count++] = i;
        if (found_count > 0) {
            *find_list = new_session(FIND_LIST);
            struct session *list = &sessions[*find_list - FIRST_SESSION];
            memcpy(list->matches, found, sizeof found);
            list->match_count = found_count;
            // Match 0 goes out in description below, so the list continues at 1.
            list->next_match = 1;
            *count = (unsigned)found_count;
            // Copied without a size: the caller's buffer must hold the longest name in the table,
            // 35 characters and the terminator.
            strcpy(description, resources[found[0]].name);
            status = VI_SUCCESS;
        }
    }
    char line[DOUBLE_TEXT];
    snprintf(line, sizeof line, "viFindRsrc %u %s -> %u", manager, expression, *count);
    log_line(line);
    pthread_mutex_unlock(&lock);
    return status;
}

// After a search that found resources 0, 2 and 3, the first call gives 2, the second 3, and the
// third VI_ERROR_RSRC_NFOUND with description left untouched.
ViStatus viFindNext(ViSession find_list, char *description)
{
    pthread_mutex_lock(&lock);
    struct session *list = session_of(find_list, FIND_LIST);
    ViStatus status = VI_ERROR_INV_OBJECT;
    if (list != NULL) {
        status = VI_ERROR_RSRC_NFOUND;
        if (list->next_match < list->match_count) {
            strcpy(description, resources[list->matches[list->next_match++]].name);
            status = VI_SUCCESS;
        }
    }
    char line[64];
    snprintf(line, sizeof line, "viFindNext %u", find_list);
    log_line(line);
    pthread_mutex_unlock(&lock);
    return status;
}

/* ---- inspection for the tests ---- */

const char *visadouble_calls(void)
{
    // This is the live buffer, not a copy: later library calls add to it and
    // visadouble_clear_calls empties it, so copy the text if it must last.
    return call_log;
}

void visadouble_clear_calls(void)
{
    pthread_mutex_lock(&lock);
    // Empties the log in memory; nothing is done here to the file that OVRA_VISA_DOUBLE_LOG names.
    call_log[0] = '\0';
    pthread_mutex_unlock(&lock);
}

// To be called with the lock held. The callers below quietly ignore an unknown name, so a misspelt
// one leaves the resources unchanged.
static struct resource *resource_named(const char *name)
{
    for (int i = 0; i < RESOURCES; ++i)
        if (strcmp(resources[i].name, name) == 0)
            return &resources[i];
    return NULL;
}

/* The shape of the answers of the named resource (enum double_shape). */
void visadouble_set_answer_shape(const char *name, int shape)
{
    pthread_mutex_lock(&lock);
    struct resource *resource = resource_named(name);
    if (resource != NULL)
        resource->instrument.shape = shape;
    pthread_mutex_unlock(&lock);
}

/* The named resource goes away, as an instrument whose cable is pulled. */
void visadouble_unplug(const char *name)
{
    pthread_mutex_lock(&lock);
    // Open sessions stay open: reads and writes on them now give VI_ERROR_CONN_LOST, while viClose
    // still succeeds.
    struct resource *resource = resource_named(name);
    if (resource != NULL)
        resource->gone = 1;
    pthread_mutex_unlock(&lock);
}

/* Every resource present again, answering whole. */
void visadouble_reset(void)
{
    pthread_mutex_lock(&lock);
    // Open sessions, pending answers and the call log are left as they are; a test that needs
    // those fresh has to close, read or clear them itself.
    for (int i = 0; i < RESOURCES; ++i) {
        resources[i].gone = 0;
        resources[i].instrument.shape = DOUBLE_WHOLE;
    }
    pthread_mutex_unlock(&lock);
}

/* Sessions of any kind not yet closed. */
int visadouble_open_sessions(void)
{
    pthread_mutex_lock(&lock);
    int count = 0;
    for (int i = 0; i < MAX_SESSIONS; ++i)
        count += sessions[i].kind != UNUSED;
    pthread_mutex_unlock(&lock);
    return count;
}
