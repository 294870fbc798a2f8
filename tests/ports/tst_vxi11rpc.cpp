// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of VXI-11 on the wire, written out by hand from the RPC and VXI-11 layouts: what the
// codec writes for the calls the link makes, what it makes of replies (well-formed or not), and
// records arriving in pieces.

#include "ports/vxi11rpc.h"

#include <QtTest>

namespace {
// Turns grouped hex digits into bytes. The spaces only mark off the four-byte words for the eye:
// "80000002 4142" gives six bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A reply header: xid 7, REPLY, MSG_ACCEPTED, verifier AUTH_NONE, then the accept status.
const char *acceptedHeader = "00000007 00000001 00000000 00000000 00000000";
} // namespace

// Qt Test runs each slot once for every row of the slot with the same name and _data. A QFETCH has
// to repeat the name and type given to addColumn, otherwise the test fails at run time.
class TestVxi11Rpc : public QObject
{
    Q_OBJECT

private slots:
    void encodes_data();
    void encodes();
    void decodesReplies_data();
    void decodesReplies();
    void decodesResults_data();
    void decodesResults();
    void records_data();
    void records();
    void getPortReplies_data();
    void getPortReplies();
};

void TestVxi11Rpc::encodes_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("expected");

    // The four bytes of the xid all differ, so a wrong byte order shows in the comparison.
    Rpc::Call getPort;
    getPort.xid = 0x01020304;
    getPort.program = Portmap::program;
    getPort.version = Portmap::version;
    getPort.procedure = Portmap::getPort;
    Portmap::Mapping mapping;
    mapping.program = Vxi11::coreProgram;
    mapping.version = Vxi11::coreVersion;
    getPort.arguments = mapping.encode();
    // The mark 80000038 has its top bit set for the last fragment, and 0x38 = 56 counts the bytes
    // after it: ten header words and four argument words. Protocol 6 (TCP) and port 0 are not set
    // above, so they must come from the defaults of Mapping.
    QTest::newRow("GETPORT call, record-marked")
        << Rpc::recordMarked(getPort.encode())
        << hex("80000038 01020304 00000000 00000002 000186a0 00000002 00000003"
               " 00000000 00000000 00000000 00000000" // credentials and verifier: AUTH_NONE
               " 000607af 00000001 00000006 00000000");

    // The same 56 bytes as above. A datagram has its own boundaries, so a mark in front would be
    // read as the xid.
    QTest::newRow("GETPORT datagram: no record mark")
        << Portmap::getPortDatagram(0x01020304, mapping)
        << hex("01020304 00000000 00000002 000186a0 00000002 00000003"
               " 00000000 00000000 00000000 00000000"
               " 000607af 00000001 00000006 00000000");

    // The lock flag stays at its default and is the second word, 0. 10000 ms is 0x2710. The length
    // word says 5, the bytes of "inst0", and does not count the three zero bytes that fill the
    // last word.
    Vxi11::CreateLinkParms link;
    link.clientId = 0x1234;
    link.lockTimeout = 10000;
    link.device = "inst0";
    QTest::newRow("create_link: the device name padded to 4 bytes")
        << link.encode() << hex("00001234 00000000 00002710 00000005 696e7374 30000000");

    // The third word is the lock time-out, left at 0, and the I/O time-out 2000 = 0x7d0 stands
    // before it. The six data bytes take two zero bytes of padding.
    Vxi11::WriteParms write;
    write.link = 9;
    write.ioTimeout = 2000;
    write.flags = Vxi11::End;
    write.data = "*IDN?\n";
    QTest::newRow("device_write with END")
        << write.encode() << hex("00000009 000007d0 00000000 00000008 00000006 2a49444e 3f0a0000");

    // The request size comes before the I/O time-out (500 = 0x1f4), and the lock time-out between
    // that and the flags stays 0. The single term character fills a whole word, 0000000a.
    Vxi11::ReadParms read;
    read.link = 9;
    read.requestSize = 0x100000;
    read.ioTimeout = 500;
    read.flags = Vxi11::TermCharSet;
    read.termChar = '\n';
    QTest::newRow("device_read with term character")
        << read.encode() << hex("00000009 00100000 000001f4 00000000 00000080 0000000a");

    // The two time-outs have different values so that swapping them fails: the lock time-out 1
    // comes first, then the I/O time-out 2.
    Vxi11::GenericParms clear;
    clear.link = 9;
    clear.lockTimeout = 1;
    clear.ioTimeout = 2;
    QTest::newRow("device_clear: flags before the time-outs")
        << clear.encode() << hex("00000009 00000000 00000001 00000002");
    QTest::newRow("destroy_link") << Vxi11::encodeUint(9) << hex("00000009");
    // Error, reason and length, all 0. Opaque data of no bytes is its length word alone, without
    // padding.
    QTest::newRow("empty opaque data") << Vxi11::ReadResp().encode() << hex("00000000 00000000 00000000");
}

void TestVxi11Rpc::encodes()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, expected);
    // Compared as spaced hex so that a failure prints readable bytes.
    QCOMPARE(encoded.toHex(' '), expected.toHex(' '));
}

void TestVxi11Rpc::decodesReplies_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("status");    // accept or reject status
    QTest::addColumn<QByteArray>("results");

    // The header ends just before the accept status, so each row appends its own status and
    // whatever follows it.
    const QByteArray header = hex(acceptedHeader);
    QTest::newRow("success with results") << header + hex("00000000 0000abcd") << true << true << 0 << hex("0000abcd");
    QTest::newRow("program unavailable") << header + hex("00000001") << true << true << 1 << QByteArray();
    // Status 2 is followed by the lowest and highest version supported. They belong to the status
    // and must not turn up in the results.
    QTest::newRow("program mismatch") << header + hex("00000002 00000001 00000001") << true << true << 2 << QByteArray();
    // Only one of the two versions is there, so the reply is cut short and refused.
    QTest::newRow("program mismatch without versions") << header + hex("00000002 00000001") << false << true << 2 << QByteArray();
    // A denied reply has no verifier: the reject status follows the reply state directly, here 0
    // with the RPC versions 2 to 2.
    QTest::newRow("denied: RPC version mismatch")
        << hex("00000007 00000001 00000001 00000000 00000002 00000002") << true << false << 0 << QByteArray();
    QTest::newRow("denied: authentication error")
        << hex("00000007 00000001 00000001 00000001 00000001") << true << false << 1 << QByteArray();
    QTest::newRow("denied for an unknown reason") << hex("00000007 00000001 00000001 00000002 00000000")
                                                  << false << false << 2 << QByteArray();
    QTest::newRow("reply state neither accepted nor denied") << hex("00000007 00000001 00000002") << false << true << 0 << QByteArray();
    QTest::newRow("a call, not a reply") << hex("00000007 00000000 00000000") << false << true << 0 << QByteArray();
    QTest::newRow("cut inside the header") << hex("00000007 000000") << false << true << 0 << QByteArray();
    QTest::newRow("empty") << QByteArray() << false << true << 0 << QByteArray();
    // The length 7fffffff has to be compared with the bytes left before it is used: rounding it up
    // to a multiple of four overflows a signed 32-bit integer.
    QTest::newRow("verifier longer than the reply")
        << hex("00000007 00000001 00000000 00000000 7fffffff 00000000") << false << true << 0 << QByteArray();
    // 0x194 is 404, a multiple of four, and all 404 bytes are present. Only the limit of 400 bytes
    // on a verifier makes this reply invalid.
    QTest::newRow("verifier over 400 bytes")
        << hex("00000007 00000001 00000000 00000000 00000194") + QByteArray(404, '\0') + hex("00000000")
        << false << true << 0 << QByteArray();
    // Three bytes "abc" and one of padding, then status 0 and the result. Without skipping the
    // padding the status would still read 0, but the results would be the five bytes 00 00000001.
    QTest::newRow("verifier with a body, padded")
        << hex("00000007 00000001 00000000 00000001 00000003 61626300 00000000 00000001") << true << true << 0
        << hex("00000001");
}

void TestVxi11Rpc::decodesReplies()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(bool, accepted);
    QFETCH(int, status);
    QFETCH(QByteArray, results);

    Rpc::Reply reply;
    QCOMPARE(reply.decode(bytes), valid);
    // The fields are not compared after a refused reply, so the accepted, status and results
    // columns of such rows have no effect.
    if (!valid)
        return;
    QCOMPARE(reply.xid, 7u);
    QCOMPARE(reply.accepted, accepted);
    // One column serves both kinds of reply: the accept status if accepted, else the reject
    // status.
    QCOMPARE(int(accepted ? reply.acceptStat : reply.rejectStat), status);
    QCOMPARE(reply.results, results);
}

void TestVxi11Rpc::decodesResults_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("data");

    // Error 0, reason 4 (END), length 5, then the five bytes and three of padding.
    QTest::newRow("answer with END") << hex("00000000 00000004 00000005 41424344 45000000") << true << QByteArray("ABCDE");
    QTest::newRow("trailing bytes are ignored") << hex("00000000 00000004 00000001 41000000 ffff") << true << QByteArray("A");
    // All five data bytes are there, yet the three padding bytes are part of the encoding and
    // their absence refuses the result.
    QTest::newRow("padding missing") << hex("00000000 00000004 00000005 41424344 45") << false << QByteArray();
    // Rounded up to a multiple of four in 32 bits, ffffffff wraps to 0 and would seem to fit.
    QTest::newRow("length beyond the end") << hex("00000000 00000004 ffffffff 41424344") << false << QByteArray();
    QTest::newRow("length just beyond the end") << hex("00000000 00000004 00000009 41424344 45464748")
                                                << false << QByteArray();
    QTest::newRow("no data length") << hex("0000000f 00000000") << false << QByteArray();
}

// device_read's result: the data is taken as long as it is there, with its padding.
void TestVxi11Rpc::decodesResults()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(QByteArray, data);

    Vxi11::ReadResp response;
    QCOMPARE(response.decode(bytes), valid);
    if (valid) {
        QCOMPARE(response.data, data);
        // Every row marked valid therefore needs 4 as its second word.
        QCOMPARE(response.reason, quint32(Vxi11::EndReached));
    }
}

void TestVxi11Rpc::records_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("pieceSize"); // the stream arrives in pieces of this size
    QTest::addColumn<QByteArrayList>("records");
    QTest::addColumn<bool>("broken");

    // Eleven bytes: a mark for two bytes with "AB", then a mark for one byte with "C". Records are
    // not padded.
    const QByteArray two = hex("80000002 4142 80000001 43");
    // A piece size above the stream's length hands everything over in a single add(), so one call
    // can complete several records.
    QTest::newRow("two records at once") << two << 100 << QByteArrayList{"AB", "C"} << false;
    QTest::newRow("two records byte by byte") << two << 1 << QByteArrayList{"AB", "C"} << false;
    // The top bit of the first mark is clear, so the record goes on in the next fragment: 2 + 3
    // bytes make "ABCDE". Pieces of three bytes cut through both marks.
    QTest::newRow("one record in two fragments")
        << hex("00000002 4142 80000003 434445") << 3 << QByteArrayList{"ABCDE"} << false;
    // A last fragment of length 0 still completes a record, so takeRecord() must return true with
    // an empty array.
    QTest::newRow("an empty record") << hex("80000000") << 4 << QByteArrayList{""} << false;
    // Two of four bytes are there. Waiting for the rest is not a failure.
    QTest::newRow("a record still coming") << hex("80000004 4142") << 100 << QByteArrayList() << false;
    // The mark announces 0x7fffffff bytes. The reader has to fail on the mark itself, as those
    // bytes never come.
    QTest::newRow("a fragment beyond the largest record")
        << hex("ffffffff 4142") << 100 << QByteArrayList() << true;
    // Each fragment of 0x400 = 1024 bytes is within the limit of 1500, but together they make
    // 2048. The stream ends with the second mark, so the sum must be checked before any of its
    // data arrives.
    QTest::newRow("fragments that add up beyond the largest record")
        << hex("00000400 ") + QByteArray(1024, 'x') + hex("00000400") << 512 << QByteArrayList() << true;
}

void TestVxi11Rpc::records()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, pieceSize);
    QFETCH(QByteArrayList, records);
    QFETCH(bool, broken);

    Rpc::RecordReader reader(1500);
    QByteArrayList taken;
    for (int at = 0; at < stream.size(); at += pieceSize) {
        reader.add(stream.mid(at, pieceSize));
        // Taken until nothing is left after every piece, as one piece may finish more than one
        // record.
        QByteArray record;
        while (reader.takeRecord(&record))
            taken << record;
    }
    QCOMPARE(taken, records);
    QCOMPARE(reader.failed(), broken);
}


void TestVxi11Rpc::getPortReplies_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("port");

    const QByteArray header = hex(acceptedHeader);
    QTest::newRow("port") << header + hex("00000000 000003ff") << true << 1023u;
    // Port 0 is a proper answer meaning that the program is not registered. The decoder returns
    // true, and its caller has to tell 0 from a usable port.
    QTest::newRow("not registered") << header + hex("00000000 00000000") << true << 0u;
    // Complete and successful, but its xid is 8 while the test asks for 7.
    QTest::newRow("another call's reply")
        << hex("00000008 00000001 00000000 00000000 00000000 00000000 000003ff") << false << 0u;
    QTest::newRow("program unavailable") << header + hex("00000001") << false << 0u;
    QTest::newRow("denied") << hex("00000007 00000001 00000001 00000000 00000002 00000002") << false << 0u;
    QTest::newRow("port cut short") << header + hex("00000000 0003") << false << 0u;
    // The xid matches, so only the message type, 0 for a call, tells it from a reply.
    QTest::newRow("the call itself") << Portmap::getPortDatagram(7, Portmap::Mapping()) << false << 0u;
    QTest::newRow("text") << QByteArray("portmapper here") << false << 0u;
}

void TestVxi11Rpc::getPortReplies()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, valid);
    QFETCH(quint32, port);

    // A start value that no row expects: a decoder returning true without storing the port fails
    // even in the row for port 0.
    quint32 decoded = 0xdeadbeef;
    QCOMPARE(Portmap::decodeGetPortReply(datagram, 7, &decoded), valid);
    if (valid)
        QCOMPARE(decoded, port);
}

QTEST_GUILESS_MAIN(TestVxi11Rpc)
#include "tst_vxi11rpc.moc"
