// SPDX-License-Identifier: GPL-3.0-or-later
#include "dnsmessage.h"

#include <QtEndian>

namespace Dns {

namespace {

// Turns DNS datagrams into Message values and back. Message::decode() checks the size against
// headerSize, then moves one Reader through the questions and the three record sections in wire
// order. The Reader's position is the state the decode helpers share, and a failed read outside a
// record's typed data ends the decode. encode() appends the parts in the same order to one byte
// array through the put helpers. The name functions at the end build comparison keys and convert
// names from and to text.
const int headerSize = 12;
// Shared by questions and records: 0x8001 on the wire means class 1 with the mDNS flag set.
const quint16 topBit = 0x8000;

// Reads the message from outside; every read checks what is left.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : bytes(bytes) {}

    int position() const { return at; }
    int size() const { return bytes.size(); }
    void seek(int position) { at = position; }

    bool get16(quint16 *value)
    {
        // On failure neither the value nor the position changes.
        if (bytes.size() - at < 2)
            return false;
        *value = qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(bytes.constData() + at));
        at += 2;
        return true;
    }

    bool get32(quint32 *value)
    {
        if (bytes.size() - at < 4)
            return false;
        *value = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData() + at));
        at += 4;
        return true;
    }

    bool getBytes(int count, QByteArray *value)
    {
        // mid() would silently shorten a piece that runs past the end, so the count is checked
        // first.
        if (count < 0 || bytes.size() - at < count)
            return false;
        *value = bytes.mid(at, count);
        at += count;
        return true;
    }

    // Reads a name that starts here and leaves the position after it (after its first
    // pointer, if it has one). A pointer must lead before the stretch of labels it ends, so
    // every jump goes further back and the walk ends.
    bool getName(Name *name)
    {
        name->clear();
        // Counts the terminating zero from the start, so the total compares directly with the wire
        // limit of 255.
        int wireLength = 1;
        int position = at;
        int stretchStart = at;
        int resumeAt = -1;
        for (;;) {
            if (position >= bytes.size())
                return false;
            const quint8 length = quint8(bytes.at(position));
            if (length == 0) {
                ++position;
                break;
            }
            if ((length & 0xC0) == 0xC0) {
                if (position + 1 >= bytes.size())
                    return false;
                // The 14-bit offset counts from the start of the message: bytes C0 0C give 12, the
                // first byte after the header.
                const int target = ((length & 0x3F) << 8) | quint8(bytes.at(position + 1));
                // A pointer read in a stretch that began at 40 may lead to 39 at most; 40 itself
                // would loop forever.
                if (target >= stretchStart)
                    return false;
                // Only the first pointer sets this: with one at 50 the caller goes on at 52,
                // however many more jumps follow.
                if (resumeAt < 0)
                    resumeAt = position + 2;
                position = target;
                stretchStart = target;
                continue;
            }
            if (length & 0xC0)
                return false; // the reserved and extended label types
            // The total grows across all jumps, so compression cannot build a name longer than a
            // plain one could be.
            wireLength += 1 + length;
            if (wireLength > largestName || bytes.size() - position - 1 < length)
                return false;
            name->append(bytes.mid(position + 1, length));
            position += 1 + length;
        }
        at = resumeAt >= 0 ? resumeAt : position;
        return true;
    }

private:
    // A reference, so the byte array must outlive the Reader.
    const QByteArray &bytes;
    int at = 0;
};

bool decodeQuestion(Reader &reader, Question *question)
{
    quint16 recordClass = 0;
    if (!reader.getName(&question->name) || !reader.get16(&question->type)
        || !reader.get16(&recordClass))
        return false;
    question->unicastResponse = recordClass & topBit;
    question->recordClass = recordClass & ~topBit;
    return true;
}

// Reads the typed part of the record data between start and end; false when it does not fit
// the type.
bool decodeData(Reader &reader, int end, const QByteArray &data, Record *record)
{
    switch (record->type) {
    case A:
        if (data.size() != 4)
            return false;
        // QHostAddress takes the IPv4 number in host byte order, so the bytes are swapped on
        // little-endian machines.
        record->address = QHostAddress(qFromBigEndian<quint32>(data.constData()));
        return true;
    case Aaaa:
        if (data.size() != 16)
            return false;
        record->address = QHostAddress(reinterpret_cast<const quint8 *>(data.constData()));
        return true;
    case Srv:
        if (!reader.get16(&record->priority) || !reader.get16(&record->weight)
            || !reader.get16(&record->port))
            return false;
        // After its six bytes of numbers an SRV record holds a host name, read just like a PTR
        // target.
        Q_FALLTHROUGH();
    case Ptr:
        // The name is read from the whole message, since it may point back outside the data, and
        // it must end exactly where the data does. The first check catches an SRV record shorter
        // than six bytes, whose numbers were read from what follows it.
        return reader.position() <= end && reader.getName(&record->target)
               && reader.position() == end;
    case Txt:
        for (int at = 0; at < data.size();) {
            const int length = quint8(data.at(at));
            if (data.size() - at - 1 < length)
                return false;
            // A zero length byte gives an empty text, which is kept.
            record->texts.append(data.mid(at + 1, length));
            at += 1 + length;
        }
        return true;
    default:
        record->data = data;
        return true;
    }
}

// Reads one record. Returns false when the message cannot be read on; sets *fits to false when
// only this record's data is broken.
bool decodeRecord(Reader &reader, Record *record, bool *fits)
{
    quint16 recordClass = 0;
    quint16 dataLength = 0;
    if (!reader.getName(&record->name) || !reader.get16(&record->type)
        || !reader.get16(&recordClass) || !reader.get32(&record->ttl)
        || !reader.get16(&dataLength))
        return false;
    record->cacheFlush = recordClass & topBit;
    record->recordClass = recordClass & ~topBit;
    const int start = reader.position();
    QByteArray data;
    if (!reader.getBytes(dataLength, &data))
        return false;
    const int end = reader.position();
    // getBytes() has moved past the data; the typed read starts again at its first byte.
    reader.seek(start);
    *fits = decodeData(reader, end, data, record);
    // Whatever the typed read consumed, the next record starts at end, so a broken one costs only
    // itself.
    reader.seek(end);
    return true;
}

void put16(QByteArray &out, quint16 value)
{
    out.append(char(value >> 8));
    out.append(char(value & 0xFF));
}

void put32(QByteArray &out, quint32 value)
{
    put16(out, quint16(value >> 16));
    put16(out, quint16(value & 0xFFFF));
}

void putName(QByteArray &out, const Name &name)
{
    int wireLength = 1;
    for (const QByteArray &label : name)
        wireLength += 1 + label.size();
    bool fits = wireLength <= largestName;
    for (const QByteArray &label : name)
        fits = fits && !label.isEmpty() && label.size() <= largestLabel;
    // An unfit name leaves only the zero byte. An empty label would itself read as that zero and
    // cut the name short.
    if (fits) {
        for (const QByteArray &label : name) {
            out.append(char(label.size()));
            out.append(label);
        }
    }
    out.append('\0');
}

QByteArray recordData(const Record &record)
{
    QByteArray data;
    switch (record.type) {
    case A:
        put32(data, record.address.toIPv4Address());
        break;
    case Aaaa: {
        const Q_IPV6ADDR address = record.address.toIPv6Address();
        data = QByteArray(reinterpret_cast<const char *>(address.c), 16);
        break;
    }
    case Srv:
        put16(data, record.priority);
        put16(data, record.weight);
        put16(data, record.port);
        Q_FALLTHROUGH();
    case Ptr:
        putName(data, record.target);
        break;
    case Txt:
        for (const QByteArray &text : record.texts) {
            // The length must fit one byte; longer text is cut, not split.
            const QByteArray piece = text.left(255);
            data.append(char(piece.size()));
            data.append(piece);
        }
        break;
    default:
        data = record.data;
        break;
    }
    // Keeps the size within the 16-bit length field that putRecords() writes before the data.
    return data.left(0xFFFF);
}

void putRecords(QByteArray &out, const QList<Record> &records)
{
    for (const Record &record : records) {
        putName(out, record.name);
        put16(out, record.type);
        put16(out, record.recordClass | (record.cacheFlush ? topBit : 0));
        put32(out, record.ttl);
        const QByteArray data = recordData(record);
        put16(out, quint16(data.size()));
        out.append(data);
    }
}

} // namespace

bool Message::decode(const QByteArray &bytes)
{
    *this = Message();
    Reader reader(bytes);
    quint16 counts[4] = {};
    if (bytes.size() < headerSize)
        return false;
    // These reads need no check: id, flags and four counts take exactly the 12 bytes tested above.
    reader.get16(&id);
    reader.get16(&flags);
    for (quint16 &count : counts)
        reader.get16(&count);

    for (int i = 0; i < counts[0]; ++i) {
        Question question;
        if (!decodeQuestion(reader, &question))
            return false;
        questions.append(question);
    }
    QList<Record> *sections[3] = {&answers, &authorities, &additionals};
    for (int section = 0; section < 3; ++section) {
        for (int i = 0; i < counts[section + 1]; ++i) {
            Record record;
            bool fits = true;
            if (!decodeRecord(reader, &record, &fits))
                return false;
            if (fits)
                sections[section]->append(record);
            else
                ++skippedRecords;
        }
    }
    return true;
}

QByteArray Message::encode() const
{
    QByteArray out;
    put16(out, id);
    put16(out, flags);
    put16(out, quint16(questions.size()));
    put16(out, quint16(answers.size()));
    put16(out, quint16(authorities.size()));
    put16(out, quint16(additionals.size()));
    for (const Question &question : questions) {
        putName(out, question.name);
        put16(out, question.type);
        put16(out, question.recordClass | (question.unicastResponse ? topBit : 0));
    }
    putRecords(out, answers);
    putRecords(out, authorities);
    putRecords(out, additionals);
    return out;
}

QByteArray nameKey(const Name &name)
{
    QByteArray key;
    for (const QByteArray &label : name) {
        // The length byte keeps label borders apart: {"a.b"} and {"a", "b"} get different keys.
        key.append(char(qMin(label.size(), 255)));
        // Only ASCII letters: the bytes of UTF-8 text above 0x7F compare as they are.
        for (const char byte : label)
            key.append(byte >= 'A' && byte <= 'Z' ? char(byte - 'A' + 'a') : byte);
    }
    return key;
}

Name nameFromText(const QString &text)
{
    Name name;
    // Skipping empty parts lets "local." and "local" give the same name.
    const QStringList labels = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (const QString &label : labels)
        name.append(label.toUtf8());
    return name;
}

QString nameText(const Name &name)
{
    QStringList labels;
    for (const QByteArray &label : name)
        labels << QString::fromUtf8(label);
    // Not reversible: a dot inside a label looks like a separator afterwards.
    return labels.join(QLatin1Char('.'));
}

} // namespace Dns
