// SPDX-License-Identifier: GPL-3.0-or-later
// GLib names a member "signals", which Qt defines as a word of its own: umockdev comes first.
#include <umockdev.h>

#include "usbtmcdouble.h"

#include "siminstrument.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>

#include <cerrno>
#include <cstring>
#include <deque>
#include <linux/usb/tmc.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Stands in for USBTMC device nodes on a umockdev test bed, with a SimInstrument behind each node.
// plug() builds the device tree and connects signal handlers, which pass every read, write and
// ioctl on the node to Private::dispatch(). A write produces an answer at once or after a delay,
// and a read without an answer is held open until one comes, its timeout runs out or the
// instrument is unplugged. The test's thread and umockdev's worker context share the instruments
// under Private::lock. Check isUsable() before plug(), which needs the test bed.
enum class Call { Read, Write, Ioctl };
} // namespace

// State of one plugged-in instrument, used under the owner's lock. While waitingRead is set, ready
// is empty, since a read only waits when there is nothing to deliver. The GSource pointers are
// borrowed: each must be set to null once its source has run or been destroyed.
struct Instrument
{
    UsbtmcDouble::Private *owner = nullptr;
    QString node;
    SimInstrument sim;
    QByteArrayList received;
    int clears = 0;
    // Holds until the client sets another value with USBTMC_IOCTL_SET_TIMEOUT.
    int timeoutMsecs = 5000;
    int delayMsecs = 0;
    bool silent = false;
    bool gone = false;
    QByteArray ready;                          // the answer the instrument has, or its rest
    GSource *coming = nullptr;                 // the answer on its way (a delay)
    QByteArray comingAnswer;
    UMockdevIoctlClient *waitingRead = nullptr; // a read waiting for the answer
    GSource *readTimeout = nullptr;
    // Each entry owns a reference to its client, which drain() releases.
    std::deque<std::pair<Call, UMockdevIoctlClient *>> queued; // calls behind the waiting read
    UMockdevIoctlBase *handler = nullptr;
};

struct UsbtmcDouble::Private
{
    // Recursive, because drain() calls dispatch(), which locks again while unplug() or a timer
    // callback already holds the lock.
    std::recursive_mutex lock;
    UMockdevTestbed *testbed = nullptr;
    QMap<QString, Instrument *> instruments;
    GMainContext *context = nullptr; // umockdev's worker context, where the handlers run

    void dispatch(Instrument *instrument, Call call, UMockdevIoctlClient *client);
    void deliver(Instrument *instrument, UMockdevIoctlClient *client);
    void endWaitingRead(Instrument *instrument, long result, int error);
    void drain(Instrument *instrument);
    GSource *later(int msecs, GSourceFunc function, gpointer data);
};

namespace {
Instrument *of(gpointer data)
{
    return static_cast<Instrument *>(data);
}

// TRUE tells umockdev that the call is handled here, even when the client is only completed later,
// as for a waiting read.
gboolean onRead(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer data)
{
    of(data)->owner->dispatch(of(data), Call::Read, client);
    return TRUE;
}

gboolean onWrite(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer data)
{
    of(data)->owner->dispatch(of(data), Call::Write, client);
    return TRUE;
}

gboolean onIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer data)
{
    of(data)->owner->dispatch(of(data), Call::Ioctl, client);
    return TRUE;
}

gboolean readTimedOut(gpointer data)
{
    Instrument *instrument = of(data);
    std::lock_guard<std::recursive_mutex> locker(instrument->owner->lock);
    // Cleared first, so that endWaitingRead() does not destroy the source that is running now;
    // G_SOURCE_REMOVE ends it.
    instrument->readTimeout = nullptr;
    instrument->owner->endWaitingRead(instrument, -1, ETIMEDOUT);
    return G_SOURCE_REMOVE;
}

// Ends the delay of an answer. With a delay of 300 ms and a timeout of 5000 ms, a read sent right
// after the command waits about 300 ms and is completed here; without a waiting read the answer
// stays in ready for the next one.
gboolean answerCame(gpointer data)
{
    Instrument *instrument = of(data);
    std::lock_guard<std::recursive_mutex> locker(instrument->owner->lock);
    instrument->coming = nullptr;
    instrument->ready = instrument->comingAnswer;
    if (instrument->waitingRead) {
        UMockdevIoctlClient *client = instrument->waitingRead;
        instrument->waitingRead = nullptr;
        if (instrument->readTimeout)
            g_source_destroy(instrument->readTimeout);
        instrument->readTimeout = nullptr;
        instrument->owner->deliver(instrument, client);
        g_object_unref(client);
        // Only now may the calls that queued up behind the read run, as waitingRead is null again.
        instrument->owner->drain(instrument);
    }
    return G_SOURCE_REMOVE;
}
} // namespace

// Runs function once in umockdev's context after msecs, provided it returns G_SOURCE_REMOVE. The
// context must be known, which dispatch() sees to. The returned pointer is not owned by the
// caller: destroying it after the source has run would touch freed memory.
GSource *UsbtmcDouble::Private::later(int msecs, GSourceFunc function, gpointer data)
{
    GSource *source = g_timeout_source_new(guint(msecs));
    g_source_set_callback(source, function, data, nullptr);
    g_source_attach(source, context);
    g_source_unref(source); // the context holds it until it has run or is destroyed
    return source;
}

// Completes a read with as much of the answer as fits and keeps the rest. With "12.345\n" ready
// and a buffer of 4 bytes, the client gets "12.3" and the next read gets "45\n".
void UsbtmcDouble::Private::deliver(Instrument *instrument, UMockdevIoctlClient *client)
{
    UMockdevIoctlData *buffer = umockdev_ioctl_client_get_arg(client);
    const int count = qMin(buffer->data_len, instrument->ready.size());
    std::memcpy(buffer->data, instrument->ready.constData(), size_t(count));
    instrument->ready.remove(0, count);
    umockdev_ioctl_client_complete(client, count, 0);
}

// Ends a waiting read without data, as a timeout or an unplugged cable does, then lets the queued
// calls go on. Does nothing when no read waits.
void UsbtmcDouble::Private::endWaitingRead(Instrument *instrument, long result, int error)
{
    if (!instrument->waitingRead)
        return;
    UMockdevIoctlClient *client = instrument->waitingRead;
    // Must be null before drain() is called, which otherwise would stop at once.
    instrument->waitingRead = nullptr;
    if (instrument->readTimeout)
        g_source_destroy(instrument->readTimeout);
    instrument->readTimeout = nullptr;
    umockdev_ioctl_client_complete(client, result, error);
    g_object_unref(client);
    drain(instrument);
}

void UsbtmcDouble::Private::drain(Instrument *instrument)
{
    // Stops when a queued read has to wait itself. With write, read, write queued and a delayed
    // answer, the first write runs, the read waits and the last write stays queued behind it.
    while (!instrument->waitingRead && !instrument->queued.empty()) {
        const auto next = instrument->queued.front();
        instrument->queued.pop_front();
        dispatch(instrument, next.first, next.second);
        // Gives back the queue's reference; if the call became the waiting read, dispatch() has
        // taken one of its own.
        g_object_unref(next.second);
    }
}

void UsbtmcDouble::Private::dispatch(Instrument *instrument, Call call, UMockdevIoctlClient *client)
{
    std::lock_guard<std::recursive_mutex> locker(lock);
    // Learnt from the first call, since the handlers run in umockdev's thread and plug() does not.
    // Timers attached to this context then run there as well.
    if (!context)
        context = g_main_context_ref_thread_default();
    // Tested before the queue, so that calls drained by unplug() fail with ENODEV instead of
    // waiting again.
    if (instrument->gone) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    // The driver takes one call at a time: what comes while a read waits, waits behind it.
    if (instrument->waitingRead) {
        // The reference keeps the client alive after the signal handler has returned.
        instrument->queued.emplace_back(call, static_cast<UMockdevIoctlClient *>(g_object_ref(client)));
        return;
    }
    switch (call) {
    case Call::Read:
        if (!instrument->ready.isEmpty()) {
            deliver(instrument, client);
            return;
        }
        // The client is left uncompleted, so its read blocks until answerCame(), readTimedOut() or
        // unplug() completes it.
        instrument->waitingRead = static_cast<UMockdevIoctlClient *>(g_object_ref(client));
        instrument->readTimeout = later(instrument->timeoutMsecs, readTimedOut, instrument);
        return;
    case Call::Write: {
        UMockdevIoctlData *buffer = umockdev_ioctl_client_get_arg(client);
        const QByteArray message(reinterpret_cast<const char *>(buffer->data), buffer->data_len);
        // The record keeps the message as it was written, line end included, while the simulated
        // instrument gets it trimmed.
        instrument->received << message;
        const QByteArray answer = instrument->sim.handle(message.trimmed());
        // A new command ends what was left of an earlier answer.
        instrument->ready.clear();
        // Without this, the timer of an earlier command would later put its old answer into ready.
        if (instrument->coming)
            g_source_destroy(instrument->coming);
        instrument->coming = nullptr;
        // A silent instrument still carries out the command and records it; only the answer is
        // dropped, so a following read runs into its timeout.
        if (!answer.isEmpty() && !instrument->silent) {
            if (instrument->delayMsecs == 0) {
                instrument->ready = answer;
            } else {
                instrument->comingAnswer = answer;
                instrument->coming = later(instrument->delayMsecs, answerCame, instrument);
            }
        }
        umockdev_ioctl_client_complete(client, buffer->data_len, 0);
        return;
    }
    case Call::Ioctl: {
        const gulong request = umockdev_ioctl_client_get_request(client);
        if (request == USBTMC_IOCTL_SET_TIMEOUT) {
            GError *error = nullptr;
            // The ioctl's argument is a pointer into the client's memory; resolving it fetches the
            // 4 bytes it points to.
            UMockdevIoctlData *value
                = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(__u32), &error);
            if (!value) {
                g_clear_error(&error);
                umockdev_ioctl_client_complete(client, -1, EFAULT);
                return;
            }
            __u32 msecs = 0;
            std::memcpy(&msecs, value->data, sizeof msecs);
            g_object_unref(value);
            // 99 is refused and the earlier timeout stays; 100 is accepted.
            if (msecs < 100) {
                umockdev_ioctl_client_complete(client, -1, EINVAL);
                return;
            }
            instrument->timeoutMsecs = int(msecs);
            umockdev_ioctl_client_complete(client, 0, 0);
            return;
        }
        if (request == USBTMC_IOCTL_CLEAR) {
            // Drops the answer that is ready and the one on its way, but keeps the timeout. No
            // read can be waiting here, as the request would have been queued behind it.
            ++instrument->clears;
            instrument->ready.clear();
            if (instrument->coming)
                g_source_destroy(instrument->coming);
            instrument->coming = nullptr;
            umockdev_ioctl_client_complete(client, 0, 0);
            return;
        }
        // ENOTTY is the usual error for a request that a device does not know.
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return;
    }
    }
}

UsbtmcDouble::UsbtmcDouble()
    : d(new Private)
{
    // Without umockdev's preload library the test bed would not be where /sys and /dev are.
    if (qEnvironmentVariable("LD_PRELOAD").contains(QLatin1String("umockdev-preload")))
        d->testbed = umockdev_testbed_new();
}

UsbtmcDouble::~UsbtmcDouble()
{
    // Without a test bed there are no instruments to take down.
    if (!d->testbed)
        return;
    for (Instrument *instrument : d->instruments) {
        // Completes a read that still waits, and the calls behind it, before the handler is
        // detached.
        unplug(instrument->node);
        if (!instrument->handler)
            continue;
        umockdev_testbed_detach_ioctl(d->testbed, instrument->node.toUtf8().constData(), nullptr);
        g_object_unref(instrument->handler);
    }
    g_object_unref(d->testbed);
    // The instruments stay until the process ends: a source umockdev's thread has not run yet may
    // still refer to one. They are kept where the leak checker sees them.
    static auto *keptUntilExit = new QList<Instrument *>;
    keptUntilExit->append(d->instruments.values());
    if (d->context)
        g_main_context_unref(d->context);
}

// False when the process runs without umockdev's preload library.
bool UsbtmcDouble::isUsable() const
{
    return d->testbed != nullptr;
}

QString UsbtmcDouble::plug(quint16 vendor, quint16 product, const QString &serial, int interfaceNumber)
{
    std::lock_guard<std::recursive_mutex> locker(d->lock);
    // The map never shrinks, as unplug() keeps the entry, so no node name is used twice. The first
    // instrument becomes 1-1 with /dev/usbtmc0 and 180:176, the second 1-2 with /dev/usbtmc1 and
    // 180:177.
    const int number = d->instruments.size();
    const QByteArray usbName = "1-" + QByteArray::number(number + 1);
    const QByteArray interfaceName = usbName + ":1." + QByteArray::number(interfaceNumber);
    const QByteArray nodeName = "usbtmc" + QByteArray::number(number);
    const QByteArray node = "/dev/" + nodeName;
    // sysfs shows these ids as four hexadecimal digits: 2391 gives "957" and, padded, "0957".
    const QByteArray hexVendor = QByteArray::number(vendor, 16).rightJustified(4, '0');
    const QByteArray hexProduct = QByteArray::number(product, 16).rightJustified(4, '0');
    const QByteArray serialText = serial.toUtf8();
    const QByteArray interfaceText = QByteArray::number(interfaceNumber, 16).rightJustified(2, '0');
    const QByteArray deviceNumbers = "180:" + QByteArray::number(176 + number);
    // Two lists of names and values follow the parent, first the attributes and then the udev
    // properties, each closed by its own nullptr.
    gchar *usb = umockdev_testbed_add_device(d->testbed, "usb", usbName.constData(), nullptr, "idVendor",
                                             hexVendor.constData(), "idProduct", hexProduct.constData(), "serial",
                                             serialText.constData(), nullptr, "DEVTYPE", "usb_device", nullptr);
    // Takes the device's path as its parent, so that a search upwards from the node finds the
    // interface number and then the vendor, product and serial. Class fe with subclass 03 marks a
    // USBTMC interface.
    gchar *interface = umockdev_testbed_add_device(d->testbed, "usb", interfaceName.constData(), usb,
                                                   "bInterfaceNumber", interfaceText.constData(), "bInterfaceClass",
                                                   "fe", "bInterfaceSubClass", "03", nullptr, "DEVTYPE",
                                                   "usb_interface", nullptr);
    gchar *tmc = umockdev_testbed_add_device(d->testbed, "usbmisc", nodeName.constData(), interface, "dev",
                                             deviceNumbers.constData(), nullptr, "DEVNAME", node.constData(), nullptr);
    g_free(usb);
    g_free(interface);
    g_free(tmc);

    auto *instrument = new Instrument;
    instrument->owner = d.get();
    instrument->node = QString::fromLatin1(node);
    // umockdev adds no node for the device: the driver's node is made here, as udev would.
    QFile nodeFile(this->nodeFile(instrument->node));
    nodeFile.open(QIODevice::WriteOnly);
    nodeFile.close();
    instrument->handler = umockdev_ioctl_base_new();
    g_signal_connect(instrument->handler, "handle-read", G_CALLBACK(onRead), instrument);
    g_signal_connect(instrument->handler, "handle-write", G_CALLBACK(onWrite), instrument);
    g_signal_connect(instrument->handler, "handle-ioctl", G_CALLBACK(onIoctl), instrument);
    // Attached after the signals are connected, so that the first call on the node already finds
    // its handlers.
    umockdev_testbed_attach_ioctl(d->testbed, node.constData(), instrument->handler, nullptr);
    d->instruments.insert(instrument->node, instrument);
    return instrument->node;
}

// Makes the instrument vanish while its node may still be open: the waiting read, the queued calls
// and later ones fail with ENODEV. An unknown node or a second call changes nothing. The entry
// stays, so received() and clears() still tell what happened before.
void UsbtmcDouble::unplug(const QString &node)
{
    std::lock_guard<std::recursive_mutex> locker(d->lock);
    Instrument *instrument = d->instruments.value(node);
    if (!instrument || instrument->gone)
        return;
    // Set before endWaitingRead(), whose drain() sends the queued calls through dispatch().
    instrument->gone = true;
    instrument->ready.clear();
    if (instrument->coming)
        g_source_destroy(instrument->coming);
    instrument->coming = nullptr;
    d->endWaitingRead(instrument, -1, ENODEV);
}

// Counts from the next command on; an answer already on its way keeps its timer.
void UsbtmcDouble::setAnswerDelay(const QString &node, int delayMsecs)
{
    std::lock_guard<std::recursive_mutex> locker(d->lock);
    if (Instrument *instrument = d->instruments.value(node))
        instrument->delayMsecs = delayMsecs;
}

// Looked at when a command is written, so an answer that is already ready or on its way still
// comes.
void UsbtmcDouble::setSilent(const QString &node, bool silent)
{
    std::lock_guard<std::recursive_mutex> locker(d->lock);
    if (Instrument *instrument = d->instruments.value(node))
        instrument->silent = silent;
}

QByteArrayList UsbtmcDouble::received(const QString &node) const
{
    std::lock_guard<std::recursive_mutex> locker(d->lock);
    const Instrument *instrument = d->instruments.value(node);
    // Returns a copy made under the lock; an unknown node gives an empty list.
    return instrument ? instrument->received : QByteArrayList();
}

int UsbtmcDouble::clears(const QString &node) const
{
    std::lock_guard<std::recursive_mutex> locker(d->lock);
    const Instrument *instrument = d->instruments.value(node);
    return instrument ? instrument->clears : 0;
}

int UsbtmcDouble::timeoutMsecs(const QString &node) const
{
    std::lock_guard<std::recursive_mutex> locker(d->lock);
    const Instrument *instrument = d->instruments.value(node);
    // The last timeout the client set successfully, or 5000 if it set none; 0 means that the node
    // is unknown.
    return instrument ? instrument->timeoutMsecs : 0;
}

QString UsbtmcDouble::rootDir() const
{
    gchar *root = umockdev_testbed_get_root_dir(d->testbed);
    const QString dir = QString::fromUtf8(root);
    // umockdev hands over a newly allocated string, which the caller must free.
    g_free(root);
    return dir;
}

QString UsbtmcDouble::nodeFile(const QString &node) const
{
    // The node starts with a slash, so "/dev/usbtmc0" under a root of "/tmp/bed" gives
    // "/tmp/bed/dev/usbtmc0".
    return rootDir() + node;
}
