// SPDX-License-Identifier: GPL-3.0-or-later
// The GPIB/VISA drop-down part of bench_links, run in a child process that has the library
// doubles on its library search path: how long opening the drop-down takes and how late a 10 ms
// timer of the window's thread runs while the picker scans a bus of 30 silent listeners.

#include "doubles.h"

#include "ports/gpibportcombobox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

int runPickerLateness(int argc, char *argv[])
{
    QApplication app(argc, argv);
    GpibDouble bus;
    if (!bus.load()) {
        std::printf("\nGPIB/VISA drop-down: the GPIB library double is not on the library search path\n");
        return 1;
    }
    const int silentListeners = 30;
    bus.setBus("5=ovra,HV 5,1001,2.2");

    GpibPortComboBox picker;
    QEventLoop waiting;
    QObject::connect(&picker, &GpibPortComboBox::scanFinished, &waiting, &QEventLoop::quit);
    picker.show();
    if (picker.isScanning())
        waiting.exec();

    QByteArray silent;
    for (int address = 1; address <= silentListeners; ++address)
        silent += (address > 1 ? ";" : "") + QByteArray::number(address);
    bus.setBus(silent);

    const int intervalMs = 10;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QElapsedTimer sinceTick;
    qint64 worstLateUs = 0;
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        worstLateUs = qMax(worstLateUs, sinceTick.nsecsElapsed() / 1000 - intervalMs * 1000);
        sinceTick.restart();
        ++ticks;
    });
    timer.start(intervalMs);
    sinceTick.start();

    QElapsedTimer clock;
    clock.start();
    picker.showPopup();
    const qint64 openUs = clock.nsecsElapsed() / 1000;
    if (picker.isScanning())
        waiting.exec();
    const qint64 scanMs = clock.elapsed();
    timer.stop();
    picker.hidePopup();

    std::printf("\nGPIB/VISA drop-down, %d silent listeners on the library double\n"
                "  opening the drop-down took %.1f ms; the scan ended after %.2f s with %d items\n"
                "  the window's %d ms timer: %d ticks, at most %.1f ms late\n",
                silentListeners, openUs / 1000.0, scanMs / 1000.0, picker.count(), intervalMs,
                ticks, worstLateUs / 1000.0);
    std::fflush(stdout);
    return 0;
}
