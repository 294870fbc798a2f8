// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef DNSMESSAGE_H
#define DNSMESSAGE_H

#include <QByteArray>
#include <QByteArrayList>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QtGlobal>

// DNS messages as Multicast DNS and DNS-SD carry them (RFC 1035, 6762, 6763): the header, the
// questions and the records of the answer, authority and additional sections. Plain values, no
// I/O: the mDNS search and its tests use them.
//
// Message::decode() reads datagrams of any origin. It never reads beyond the bytes given, follows
// a compressed name only to bytes before the ones it already read (so a pointer loop cannot
// loop), and allocates no more than the datagram can describe.
namespace Dns {

// A domain name as its labels, in the letter case they came in. A label may hold any byte, a
// dot included ("Bench DMM v1.2"); compare names with nameKey().
using Name = QByteArrayList;

enum Type : quint16 { A = 1, Ptr = 12, Txt = 16, Aaaa = 28, Srv = 33 };
const quint16 classIn = 1;

// Largest name on the wire, its terminating zero included, and largest label.
const int largestName = 255;
const int largestLabel = 63;

struct Question
{
    Name name;
    quint16 type = 0;
    quint16 recordClass = classIn;
    bool unicastResponse = false; // the top bit of the class field in mDNS
};

struct Record
{
    Name name;
    quint16 type = 0;
    quint16 recordClass = classIn;
    bool cacheFlush = false; // the top bit of the class field in mDNS
    quint32 ttl = 0;

    Name target;           // Ptr: the service instance; Srv: the host
    quint16 priority = 0;  // Srv
    quint16 weight = 0;    // Srv
    quint16 port = 0;      // Srv
    QByteArrayList texts;  // Txt: the character strings, "key=value" in DNS-SD
    QHostAddress address;  // A, Aaaa
    QByteArray data;       // any other type: the record data as it came
};

struct Message
{
    quint16 id = 0;
    quint16 flags = 0;
    QList<Question> questions;
    QList<Record> answers;
    QList<Record> authorities;
    QList<Record> additionals;
    // Records decode() left out because their data did not fit their type (an A record that is
    // not 4 bytes, a PTR whose name is broken).
    int skippedRecords = 0;

    bool isResponse() const { return flags & 0x8000; }
    int opcode() const { return (flags >> 11) & 0xF; }
    int responseCode() const { return flags & 0xF; }

    // Reads one datagram. Returns false when the bytes are no DNS message: shorter than a
    // header or than the questions and records it counts, a name that is broken (a label beyond
    // the end, a pointer forward or into itself, more than 255 bytes, a reserved label type),
    // record data beyond the end. A record whose data does not fit its type is skipped and
    // counted in skippedRecords. Bytes after the last record are ignored.
    bool decode(const QByteArray &bytes);
    // The message's wire form, names written out in full. A name with a label longer than 63
    // bytes, or longer than 255 bytes in all, is written as the root name.
    QByteArray encode() const;
};

// The form in which two names compare as DNS compares them: ASCII letters in either case match.
QByteArray nameKey(const Name &name);
// The name of dotted text: "_lxi._tcp.local" -> {"_lxi", "_tcp", "local"}.
Name nameFromText(const QString &text);
// The labels joined with dots, decoded as UTF-8, for messages and tests.
QString nameText(const Name &name);

} // namespace Dns

#endif // DNSMESSAGE_H
