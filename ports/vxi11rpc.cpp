// SPDX-License-Identifier: GPL-3.0-or-later
#include "vxi11rpc.h"

#include <QtEndian>

namespace {
// XDR pads opaque data to whole 4-byte units.
quint64 padded(quint64 length)
{
    // Adding 3 and clearing the two low bits rounds up: 5 gives 8, 8 stays 8, 0 stays 0. In 32
    // bits a length of 0xFFFFFFFD would wrap to 0 and pass the room check in getOpaque().
    return (length + 3) & ~quint64(3);
}

const quint32 rpcVersion = 2;
const quint32 authNone = 0;
const quint32 longestAuthBody = 400;
// The top bit of a fragment's header marks the last fragment of a record; the other 31 bits are
// the fragment's length.
const quint32 lastFragment = 0x80000000u;

void putAuthNone(XdrWriter *out)
{
    // The flavor and the length of an empty body: eight zero bytes in all.
    out->putUint(authNone);
    out->putOpaque(QByteArray());
}

bool skipAuth(XdrReader *in)
{
    quint32 flavor = 0;
    QByteArray body;
    // Any flavor is accepted and its body dropped; the fields are read only to move on to what
    // follows them.
    return in->getUint(&flavor) && in->getOpaque(&body, longestAuthBody);
}
} // namespace

void XdrWriter::putUint(quint32 value)
{
    char unit[4];
    qToBigEndian(value, unit);
    out.append(unit, 4);
}

void XdrWriter::putOpaque(const QByteArray &data)
{
    putUint(quint32(data.size()));
    out += data;
    // Appends 0 to 3 zero bytes: 5 bytes of data take 4 + 5 + 3 = 12 bytes on the wire.
    out.append(int(padded(quint64(data.size())) - quint64(data.size())), '\0');
}

bool XdrReader::take(int count)
{
    // Compares with what is left instead of adding count to position, a sum that could overflow.
    // Once broken is set, each later take() fails too, so a chain of reads can be checked at its
    // end.
    if (broken || count < 0 || count > in.size() - position) {
        broken = true;
        return false;
    }
    position += count;
    return true;
}

bool XdrReader::getUint(quint32 *value)
{
    // take() moves position, so the offset is noted first; the bytes are touched only after take()
    // has confirmed that four are there.
    const int at = position;
    if (!take(4))
        return false;
    *value = qFromBigEndian<quint32>(in.constData() + at);
    return true;
}

bool XdrReader::getInt(qint32 *value)
{
    quint32 unit = 0;
    if (!getUint(&unit))
        return false;
    *value = qint32(unit);
    return true;
}

bool XdrReader::getBool(bool *value)
{
    quint32 unit = 0;
    if (!getUint(&unit) || unit > 1) {
        // For a value such as 2 getUint() itself succeeded, so the reader has to be marked as
        // broken here for later reads to fail.
        broken = true;
        return false;
    }
    *value = unit == 1;
    return true;
}

bool XdrReader::getOpaque(QByteArray *data, quint32 maxLength)
{
    quint32 length = 0;
    if (!getUint(&length))
        return false;
    const quint64 room = quint64(in.size() - position);
    // The padding must be present as well: a length of 5 with 7 bytes left fails, since it needs
    // 8. Past this check the padded length fits into the remaining input, so the casts to int
    // below lose nothing.
    if (length > maxLength || padded(length) > room) {
        broken = true;
        return false;
    }
    *data = in.mid(position, int(length));
    return take(int(padded(length)));
}

QByteArray XdrReader::rest() const
{
    // After a failed read the position means nothing, so no bytes are handed out.
    return broken ? QByteArray() : in.mid(position);
}

namespace Rpc {

QByteArray recordMarked(const QByteArray &record)
{
    XdrWriter out;
    // A record of 40 bytes gets the header 0x80000028.
    out.putUint(lastFragment | quint32(record.size()));
    out.putBytes(record);
    return out.bytes();
}

bool RecordReader::add(const QByteArray &bytes)
{
    // Only the lengths in the headers mark where fragments begin, so after a bad one the stream
    // cannot be picked up again; clear() is needed first.
    if (broken)
        return false;
    pending += bytes;
    split();
    return !broken;
}

void RecordReader::split()
{
    while (!broken && pending.size() >= 4) {
        const quint32 header = qFromBigEndian<quint32>(pending.constData());
        const quint32 length = header & ~lastFragment;
        // Tested as soon as the header is there, before its fragment is waited for, and together
        // with the fragments already joined. A huge announced length therefore ends the stream at
        // once instead of letting pending grow towards it.
        if (quint64(record.size()) + length > quint64(largest)) {
            broken = true;
            pending.clear();
            record.clear();
            return;
        }
        // The loop condition guarantees at least 4 bytes, so the unsigned subtraction cannot wrap.
        if (quint64(pending.size()) - 4 < length)
            return; // the rest of the fragment is still to come
        // Headers 0x00000003 and 0x80000005 with their 3 and 5 bytes give one record of 8 bytes.
        // Whatever follows stays in pending for the next pass, so one add() can complete several
        // records.
        record += pending.mid(4, int(length));
        pending.remove(0, 4 + int(length));
        if (header & lastFragment) {
            records.append(record);
            record.clear();
        }
    }
}

bool RecordReader::takeRecord(QByteArray *out)
{
    // Records come out in the order they arrived. Those completed before the stream broke can
    // still be taken, since split() drops only the unfinished bytes.
    if (records.isEmpty())
        return false;
    *out = records.takeFirst();
    return true;
}

void RecordReader::clear()
{
    pending.clear();
    record.clear();
    records.clear();
    broken = false;
}

QByteArray Call::encode() const
{
    // Six units and two empty authentication fields make 40 bytes before the arguments.
    XdrWriter out;
    out.putUint(xid);
    out.putUint(CallMessage);
    out.putUint(rpcVersion);
    out.putUint(program);
    out.putUint(version);
    out.putUint(procedure);
    putAuthNone(&out); // credentials
    putAuthNone(&out); // verifier
    out.putBytes(arguments);
    return out.bytes();
}

bool Call::decode(const QByteArray &record)
{
    XdrReader in(record);
    quint32 type = 0;
    quint32 rpcvers = 0;
    if (!in.getUint(&xid) || !in.getUint(&type) || type != CallMessage || !in.getUint(&rpcvers)
        || rpcvers != rpcVersion || !in.getUint(&program) || !in.getUint(&version)
        || !in.getUint(&procedure) || !skipAuth(&in) || !skipAuth(&in))
        return false;
    // The arguments stay encoded here; which structure they hold depends on program and procedure,
    // so the caller decodes them.
    arguments = in.rest();
    return true;
}

QByteArray Reply::encode() const
{
    XdrWriter out;
    out.putUint(xid);
    out.putUint(ReplyMessage);
    // On the wire 0 means accepted and 1 denied, the reverse of the bool.
    out.putUint(accepted ? 0 : 1);
    if (accepted) {
        putAuthNone(&out);
        out.putUint(acceptStat);
        // Of the accept statuses only these two carry anything further; for the others the reply
        // ends with the status.
        if (acceptStat == Success) {
            out.putBytes(results);
        } else if (acceptStat == ProgramMismatch) {
            out.putUint(low);
            out.putUint(high);
        }
    } else {
        out.putUint(rejectStat);
        if (rejectStat == RpcMismatch) {
            out.putUint(low);
            out.putUint(high);
        } else {
            out.putUint(authStat);
        }
    }
    return out.bytes();
}

bool Reply::decode(const QByteArray &record)
{
    XdrReader in(record);
    quint32 type = 0;
    quint32 replyStat = 0;
    if (!in.getUint(&xid) || !in.getUint(&type) || type != ReplyMessage
        || !in.getUint(&replyStat) || replyStat > 1)
        return false;
    accepted = replyStat == 0;
    // Keeps results of an earlier decode() from showing up in a reply that carries none.
    results.clear();
    if (accepted) {
        if (!skipAuth(&in) || !in.getUint(&acceptStat))
            return false;
        if (acceptStat == Success)
            results = in.rest();
        else if (acceptStat == ProgramMismatch)
            return in.getUint(&low) && in.getUint(&high);
        // True means only that the reply is well formed. An error status such as
        // ProcedureUnavailable also ends here, so callers must check accepted and acceptStat
        // before they use results.
        return true;
    }
    if (!in.getUint(&rejectStat))
        return false;
    if (rejectStat == RpcMismatch)
        return in.getUint(&low) && in.getUint(&high);
    if (rejectStat == AuthError)
        return in.getUint(&authStat);
    return false;
}

} // namespace Rpc

namespace Portmap {

QByteArray Mapping::encode() const
{
    XdrWriter out;
    out.putUint(program);
    out.putUint(version);
    out.putUint(protocol);
    out.putUint(port);
    return out.bytes();
}

bool Mapping::decode(const QByteArray &bytes)
{
    XdrReader in(bytes);
    // && evaluates from left to right, so the order of the terms is the order on the wire. In this
    // and the decoders below it must stay the same as in the matching encode().
    return in.getUint(&program) && in.getUint(&version) && in.getUint(&protocol) && in.getUint(&port);
}

QByteArray encodePort(quint32 port)
{
    XdrWriter out;
    out.putUint(port);
    return out.bytes();
}

bool decodePort(const QByteArray &bytes, quint32 *port)
{
    XdrReader in(bytes);
    return in.getUint(port);
}

QByteArray getPortDatagram(quint32 xid, const Mapping &mapping)
{
    Rpc::Call call;
    call.xid = xid;
    // The unqualified names are this namespace's constants and address the portmapper itself; the
    // program being looked for travels inside mapping.
    call.program = program;
    call.version = version;
    call.procedure = getPort;
    call.arguments = mapping.encode();
    return call.encode();
}

bool decodeGetPortReply(const QByteArray &datagram, quint32 xid, quint32 *port)
{
    Rpc::Reply reply;
    // The xid is compared because a datagram may answer some other call. The port is decoded last,
    // so it is not written unless all the earlier tests pass.
    return reply.decode(datagram) && reply.xid == xid && reply.accepted
           && reply.acceptStat == Rpc::Success && decodePort(reply.results, port);
}

} // namespace Portmap

namespace Vxi11 {

QByteArray CreateLinkParms::encode() const
{
    XdrWriter out;
    out.putInt(clientId);
    out.putBool(lockDevice);
    out.putUint(lockTimeout);
    // The name goes last with its length and padding: "inst0" takes 12 bytes, which makes the
    // whole structure 24.
    out.putOpaque(device);
    return out.bytes();
}

bool CreateLinkParms::decode(const QByteArray &bytes)
{
    XdrReader in(bytes);
    return in.getInt(&clientId) && in.getBool(&lockDevice) && in.getUint(&lockTimeout)
           && in.getOpaque(&device);
}

QByteArray CreateLinkResp::encode() const
{
    XdrWriter out;
    out.putUint(error);
    out.putUint(link);
    out.putUint(abortPort);
    out.putUint(maxRecvSize);
    return out.bytes();
}

bool CreateLinkResp::decode(const QByteArray &bytes)
{
    XdrReader in(bytes);
    return in.getUint(&error) && in.getUint(&link) && in.getUint(&abortPort)
           && in.getUint(&maxRecvSize);
}

QByteArray WriteParms::encode() const
{
    XdrWriter out;
    out.putUint(link);
    // Here the I/O time-out precedes the lock time-out, while GenericParms has them the other way
    // round. All are plain units, so a swap would compile and decode without an error.
    out.putUint(ioTimeout);
    out.putUint(lockTimeout);
    out.putUint(flags);
    out.putOpaque(data);
    return out.bytes();
}

bool WriteParms::decode(const QByteArray &bytes)
{
    XdrReader in(bytes);
    // No maximum is given for the data, so its length is limited only by the bytes that are there.
    return in.getUint(&link) && in.getUint(&ioTimeout) && in.getUint(&lockTimeout)
           && in.getUint(&flags) && in.getOpaque(&data);
}

QByteArray WriteResp::encode() const
{
    XdrWriter out;
    out.putUint(error);
    out.putUint(size);
    return out.bytes();
}

bool WriteResp::decode(const QByteArray &bytes)
{
    XdrReader in(bytes);
    // A true result says nothing about the device's own verdict; error has to be checked
    // separately, as in the other responses.
    return in.getUint(&error) && in.getUint(&size);
}

QByteArray ReadParms::encode() const
{
    XdrWriter out;
    out.putUint(link);
    out.putUint(requestSize);
    out.putUint(ioTimeout);
    out.putUint(lockTimeout);
    out.putUint(flags);
    out.putUint(termChar);
    return out.bytes();
}

bool ReadParms::decode(const QByteArray &bytes)
{
    XdrReader in(bytes);
    return in.getUint(&link) && in.getUint(&requestSize) && in.getUint(&ioTimeout)
           && in.getUint(&lockTimeout) && in.getUint(&flags) && in.getUint(&termChar);
}

QByteArray ReadResp::encode() const
{
    XdrWriter out;
    out.putUint(error);
    out.putUint(reason);
    out.putOpaque(data);
    return out.bytes();
}

bool ReadResp::decode(const QByteArray &bytes)
{
    XdrReader in(bytes);
    return in.getUint(&error) && in.getUint(&reason) && in.getOpaque(&data);
}

QByteArray GenericParms::encode() const
{
    XdrWriter out;
    out.putUint(link);
    out.putUint(flags);
    // The lock time-out comes first here, unlike in WriteParms and ReadParms.
    out.putUint(lockTimeout);
    out.putUint(ioTimeout);
    return out.bytes();
}

bool GenericParms::decode(const QByteArray &bytes)
{
    XdrReader in(bytes);
    return in.getUint(&link) && in.getUint(&flags) && in.getUint(&lockTimeout) && in.getUint(&ioTimeout);
}

QByteArray encodeUint(quint32 value)
{
    XdrWriter out;
    out.putUint(value);
    return out.bytes();
}

bool decodeUint(const QByteArray &bytes, quint32 *value)
{
    // Fails for fewer than 4 bytes and then leaves value untouched.
    XdrReader in(bytes);
    return in.getUint(value);
}

} // namespace Vxi11
