// SPDX-License-Identifier: GPL-3.0-or-later
// What a VXI-11 instrument (or anything on its port) sends back: a TCP stream cut into records,
// each read as an RPC reply and its results as every structure the link reads (GETPORT's port,
// create_link, device_write, device_read, and the plain error of device_clear and destroy_link).
// The first byte chooses the size of the pieces the stream arrives in. The stream as a whole is
// also read as a datagram answering a search's GETPORT broadcast.
#include "fuzzcheck.h"
#include "ports/vxi11rpc.h"

#include <cstddef>
#include <cstdint>

namespace {
template<typename Structure>
void checkRoundTrip(const QByteArray &bytes)
{
    Structure decoded;
    if (!decoded.decode(bytes))
        return;
    // What was read is written back as it came (bar padding bytes), and reads the same again.
    const QByteArray encoded = decoded.encode();
    FUZZ_CHECK(encoded.size() <= bytes.size());
    Structure again;
    FUZZ_CHECK(again.decode(encoded));
    FUZZ_CHECK(again.encode() == encoded);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int pieceSize = 1 + data[0] % 64;
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), int(size - 1));

    // A datagram is read against the xid of the call it answers: the first four bytes' own, so
    // that the reading gets past that check.
    quint32 port = 0;
    quint32 xid = 0;
    const bool answers = Portmap::decodeGetPortReply(stream, xid, &port);
    FUZZ_CHECK(!answers || stream.size() >= 28);
    if (stream.size() >= 4) {
        XdrReader in(stream);
        in.getUint(&xid);
        Rpc::Reply reply;
        const bool decoded = Portmap::decodeGetPortReply(stream, xid, &port);
        FUZZ_CHECK(!decoded || (reply.decode(stream) && reply.accepted && reply.acceptStat == Rpc::Success));
    }

    Rpc::RecordReader reader(4096);
    int recordBytes = 0;
    for (int at = 0; at < stream.size(); at += pieceSize) {
        const bool open = reader.add(stream.mid(at, pieceSize));
        FUZZ_CHECK(open == !reader.failed());
        QByteArray record;
        while (reader.takeRecord(&record)) {
            recordBytes += record.size();
            // Every record byte came from the stream, after at least one 4-byte mark.
            FUZZ_CHECK(recordBytes + 4 <= stream.size());
            FUZZ_CHECK(record.size() <= 4096);

            Rpc::Reply reply;
            if (reply.decode(record)) {
                FUZZ_CHECK(reply.results.size() <= record.size());
                FUZZ_CHECK(reply.results.isEmpty() || (reply.accepted && reply.acceptStat == Rpc::Success));
                Rpc::Reply again;
                FUZZ_CHECK(again.decode(reply.encode()));
                FUZZ_CHECK(again.xid == reply.xid && again.accepted == reply.accepted
                           && again.results == reply.results);
            }
            checkRoundTrip<Vxi11::CreateLinkResp>(record);
            checkRoundTrip<Vxi11::WriteResp>(record);
            checkRoundTrip<Vxi11::ReadResp>(record);
            checkRoundTrip<Vxi11::CreateLinkParms>(record);
            checkRoundTrip<Vxi11::WriteParms>(record);
            quint32 value = 0;
            FUZZ_CHECK(Vxi11::decodeUint(record, &value) == (record.size() >= 4));
            FUZZ_CHECK(Portmap::decodePort(record, &value) == (record.size() >= 4));
        }
    }
    return 0;
}
