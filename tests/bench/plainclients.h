// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef PLAINCLIENTS_H
#define PLAINCLIENTS_H

#include <QByteArray>
#include <QString>

// The floor of the link benchmark: what a plain blocking C client needs for the same exchanges as
// the links, "*IDN?" answered and every answer checked against a POSIX extended regular
// expression (anchored at both ends, as the script's patterns are).
struct PlainRun
{
    int answers = 0;   // answers that ended with "\r\n"
    int failed = 0;    // answers that did not match the pattern (or never came)
    qint64 wallNs = 0;
};

// Over TCP on 127.0.0.1: one write of the command line, reads until the answer ends with "\r\n".
PlainRun runPlainTcp(quint16 port, int commands, const QByteArray &pattern);

// On a pseudo-terminal with the per-character echo handshake: each character is written once
// the echo of the one before has been read and compared, then the answer is read to its "\r\n".
PlainRun runPlainPty(const QString &device, int commands, const QByteArray &pattern);

// Over VXI-11 on 127.0.0.1, the RPC written out by hand: the core channel's port from the
// portmapper, create_link for inst0, then per command a device_write of "*IDN?\n" with END and a
// device_read up to END or the line feed. Only the exchanges are timed.
PlainRun runPlainVxi11(quint16 portmapperPort, int commands, const QByteArray &pattern);

#endif // PLAINCLIENTS_H
