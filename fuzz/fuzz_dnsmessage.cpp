// SPDX-License-Identifier: GPL-3.0-or-later
// A datagram as the mDNS search receives it on its query port, read as a DNS message
// (discovery/dnsmessage.h); what was read is written back and reads the same again.
#include "fuzzcheck.h"
#include "discovery/dnsmessage.h"

#include <cstddef>
#include <cstdint>

namespace {
void checkName(const Dns::Name &name)
{
    int wireLength = 1;
    for (const QByteArray &label : name) {
        FUZZ_CHECK(!label.isEmpty() && label.size() <= Dns::largestLabel);
        wireLength += 1 + label.size();
    }
    FUZZ_CHECK(wireLength <= Dns::largestName);
}

void checkRecords(const QList<Dns::Record> &records)
{
    for (const Dns::Record &record : records) {
        checkName(record.name);
        checkName(record.target);
        for (const QByteArray &text : record.texts)
            FUZZ_CHECK(text.size() <= 255);
        FUZZ_CHECK(record.data.size() <= 0xFFFF);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    Dns::Message message;
    if (!message.decode(bytes))
        return 0;

    // Every question takes at least 5 bytes of the datagram, every record at least 11.
    const int records = message.answers.size() + message.authorities.size()
                        + message.additionals.size() + message.skippedRecords;
    FUZZ_CHECK(12 + 5 * message.questions.size() + 11 * records <= bytes.size());
    for (const Dns::Question &question : message.questions)
        checkName(question.name);
    checkRecords(message.answers);
    checkRecords(message.authorities);
    checkRecords(message.additionals);

    const QByteArray encoded = message.encode();
    Dns::Message again;
    FUZZ_CHECK(again.decode(encoded));
    FUZZ_CHECK(again.skippedRecords == 0);
    FUZZ_CHECK(again.id == message.id && again.flags == message.flags);
    FUZZ_CHECK(again.questions.size() == message.questions.size());
    FUZZ_CHECK(again.answers.size() == message.answers.size());
    FUZZ_CHECK(again.authorities.size() == message.authorities.size());
    FUZZ_CHECK(again.additionals.size() == message.additionals.size());
    FUZZ_CHECK(again.encode() == encoded);
    return 0;
}
