// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef VXI11RPC_H
#define VXI11RPC_H

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// The bytes of VXI-11 on the wire: ONC RPC version 2 messages in XDR over TCP with record
// marking (one message per datagram on UDP, without it), the portmapper's GETPORT and the
// procedures of the VXI-11 core channel. Plain values
// and functions, no I/O: the VXI-11 link and the simulator's instrument both use them.
//
// Every decode...() reads bytes from outside: it checks each length against what is there, never
// reads beyond it and never allocates more than the input holds. It returns false for bytes that
// are not the structure (too short, a length beyond the end); the output is then unspecified.
// Bytes after the structure are ignored. Every encode...() gives the structure's exact XDR form.

// XDR writing: 4-byte big-endian units, variable-length opaque data with its length and padded
// with zero bytes to a multiple of 4.
class XdrWriter
{
public:
    void putUint(quint32 value);
    void putInt(qint32 value) { putUint(quint32(value)); }
    void putBool(bool value) { putUint(value ? 1 : 0); }
    void putOpaque(const QByteArray &data);
    void putBytes(const QByteArray &encoded) { out += encoded; }
    QByteArray bytes() const { return out; }

private:
    QByteArray out;
};

// XDR reading from bytes of any origin. A read that does not fit what is left fails, and every
// later read fails too.
class XdrReader
{
public:
    explicit XdrReader(const QByteArray &bytes) : in(bytes) {}

    bool getUint(quint32 *value);
    bool getInt(qint32 *value);
    // A bool is 0 or 1; another value fails.
    bool getBool(bool *value);
    // Variable-length opaque data of at most maxLength bytes, with its padding.
    bool getOpaque(QByteArray *data, quint32 maxLength = 0xFFFFFFFFu);
    // Everything not read yet.
    QByteArray rest() const;
    bool failed() const { return broken; }

private:
    bool take(int count);

    QByteArray in;
    int position = 0;
    bool broken = false;
};

namespace Rpc {

// The largest record the link takes: a device_read reply holds at most the requested size.
const int largestRecord = 16 * 1024 * 1024 + 4096;

// One record as one fragment with the last-fragment bit set.
QByteArray recordMarked(const QByteArray &record);

// Joins the fragments of records arriving on a TCP stream in pieces of any size.
class RecordReader
{
public:
    explicit RecordReader(int largest = largestRecord) : largest(largest) {}
    // Adds what arrived. Returns false once the stream cannot be records (a record beyond the
    // largest size); nothing more is taken then.
    bool add(const QByteArray &bytes);
    // Takes the next complete record out; false when none is complete yet.
    bool takeRecord(QByteArray *record);
    bool failed() const { return broken; }
    // Forgets everything: a new connection.
    void clear();

private:
    void split();

    int largest;
    QByteArray pending;       // bytes not yet taken apart
    QByteArray record;        // fragments of the record under way
    QList<QByteArray> records; // complete records
    bool broken = false;
};

enum MessageType : quint32 { CallMessage = 0, ReplyMessage = 1 };
enum AcceptStat : quint32 {
    Success = 0,
    ProgramUnavailable = 1,
    ProgramMismatch = 2,
    ProcedureUnavailable = 3,
    GarbageArguments = 4,
    SystemError = 5
};
enum RejectStat : quint32 { RpcMismatch = 0, AuthError = 1 };

// A call: xid, program, version, procedure, credentials and verifier (AUTH_NONE) and the
// procedure's arguments.
struct Call
{
    quint32 xid = 0;
    quint32 program = 0;
    quint32 version = 0;
    quint32 procedure = 0;
    QByteArray arguments;

    QByteArray encode() const;
    // Also fails for a reply, an RPC version other than 2 or an authentication body longer than
    // 400 bytes.
    bool decode(const QByteArray &record);
};

// A reply: accepted (with an accept status and, on success, the results), or denied.
struct Reply
{
    quint32 xid = 0;
    bool accepted = true;
    quint32 acceptStat = Success; // when accepted
    quint32 rejectStat = RpcMismatch; // when denied
    quint32 low = 0;              // program (accepted) or RPC (denied) versions on a mismatch
    quint32 high = 0;
    quint32 authStat = 0;         // denied with AuthError
    QByteArray results;           // accepted with Success: the procedure's results

    QByteArray encode() const;
    bool decode(const QByteArray &record);
};

} // namespace Rpc

namespace Portmap {
const quint32 program = 100000;
const quint32 version = 2;
const quint32 getPort = 3;
const quint16 defaultPort = 111;
const quint32 tcp = 6;
const quint32 udp = 17;

// GETPORT's argument: the program, version and protocol asked for (port unused, 0).
struct Mapping
{
    quint32 program = 0;
    quint32 version = 0;
    quint32 protocol = tcp;
    quint32 port = 0;

    QByteArray encode() const;
    bool decode(const QByteArray &bytes);
};

// GETPORT's result: the port, 0 when the program is not registered.
QByteArray encodePort(quint32 port);
bool decodePort(const QByteArray &bytes, quint32 *port);

// GETPORT as one UDP datagram (no record marking), as a search broadcasts it: the call with
// the xid, asking for the mapping.
QByteArray getPortDatagram(quint32 xid, const Mapping &mapping);
// Reads a datagram of any origin as the answer to the GETPORT call xid. Returns true with the
// port (0 when the program is not registered) only for an accepted, successful reply to that
// call that holds a port; false for anything else.
bool decodeGetPortReply(const QByteArray &datagram, quint32 xid, quint32 *port);
} // namespace Portmap

namespace Vxi11 {
const quint32 coreProgram = 0x0607AF;
const quint32 coreVersion = 1;
enum Procedure : quint32 {
    CreateLink = 10,
    DeviceWrite = 11,
    DeviceRead = 12,
    DeviceClear = 15,
    DestroyLink = 23
};
// Device_Flags
enum Flag : quint32 { WaitLock = 0x1, End = 0x8, TermCharSet = 0x80 };
// Device_ReadResp reason bits
enum Reason : quint32 { RequestCount = 0x1, TermChar = 0x2, EndReached = 0x4 };
// Device_ErrorCode values
enum Error : quint32 {
    NoError = 0,
    SyntaxError = 1,
    DeviceNotAccessible = 3,
    InvalidLinkIdentifier = 4,
    ParameterError = 5,
    ChannelNotEstablished = 6,
    OperationNotSupported = 8,
    OutOfResources = 9,
    DeviceLocked = 11,
    NoLockHeld = 12,
    IoTimeout = 15,
    IoError = 17,
    InvalidAddress = 21,
    Abort = 23,
    ChannelAlreadyEstablished = 29
};

struct CreateLinkParms
{
    qint32 clientId = 0;
    bool lockDevice = false;
    quint32 lockTimeout = 0;
    QByteArray device;

    QByteArray encode() const;
    bool decode(const QByteArray &bytes);
};

struct CreateLinkResp
{
    quint32 error = 0;
    quint32 link = 0;
    quint32 abortPort = 0; // an unsigned short, as 4 bytes
    quint32 maxRecvSize = 0;

    QByteArray encode() const;
    bool decode(const QByteArray &bytes);
};

struct WriteParms
{
    quint32 link = 0;
    quint32 ioTimeout = 0;
    quint32 lockTimeout = 0;
    quint32 flags = 0;
    QByteArray data;

    QByteArray encode() const;
    bool decode(const QByteArray &bytes);
};

struct WriteResp
{
    quint32 error = 0;
    quint32 size = 0;

    QByteArray encode() const;
    bool decode(const QByteArray &bytes);
};

struct ReadParms
{
    quint32 link = 0;
    quint32 requestSize = 0;
    quint32 ioTimeout = 0;
    quint32 lockTimeout = 0;
    quint32 flags = 0;
    quint32 termChar = 0; // a char, as 4 bytes

    QByteArray encode() const;
    bool decode(const QByteArray &bytes);
};

struct ReadResp
{
    quint32 error = 0;
    quint32 reason = 0;
    QByteArray data;

    QByteArray encode() const;
    bool decode(const QByteArray &bytes);
};

// Device_GenericParms: device_clear and the other operations on the whole device.
struct GenericParms
{
    quint32 link = 0;
    quint32 flags = 0;
    quint32 lockTimeout = 0;
    quint32 ioTimeout = 0;

    QByteArray encode() const;
    bool decode(const QByteArray &bytes);
};

// Device_Link (destroy_link's argument) and Device_Error (the result of device_clear and
// destroy_link): one unsigned value each.
QByteArray encodeUint(quint32 value);
bool decodeUint(const QByteArray &bytes, quint32 *value);
} // namespace Vxi11

#endif // VXI11RPC_H
