#ifndef TESTS_FAKEPORT_H
#define TESTS_FAKEPORT_H

#include "ports/ovrabaseport.h"

#include <QByteArrayList>
#include <QMap>

// A link without I/O, for tests of what drives a link (the script engine, the fuzz targets). It
// answers at once: a command with the answer scripted for it, any other command with the next of
// the other answers, in turn (none when there are none). An answer is complete when it ends with
// a line feed. Every command written is appended to a log the test keeps, so it survives the link.
class FakePort : public OvraBasePort
{
public:
    explicit FakePort(const QMap<QByteArray, QByteArray> &answers = {},
                      const QByteArrayList &otherAnswers = {}, QByteArrayList *written = nullptr)
        : answers(answers)
        , otherAnswers(otherAnswers)
        , written(written)
    {
    }

    // connectToPort() fails with this reason; an empty one lets it succeed.
    void setUnreachable(const QString &reason) { unreachable = reason; }

    bool connectToPort(const QString &) override
    {
        setErrorString(unreachable);
        return unreachable.isEmpty();
    }
    void write(const QByteArray &command) override
    {
        if (written)
            written->append(command);
        if (answers.contains(command))
            answer = answers.value(command);
        else if (!otherAnswers.isEmpty())
            answer = otherAnswers.at(next++ % otherAnswers.size());
        else
            answer.clear();
    }
    bool waitForReadyRead(int) override { return answer.endsWith('\n'); }
    QByteArray read() override { return answer; }
    void close() override {}

private:
    QMap<QByteArray, QByteArray> answers;
    QByteArrayList otherAnswers;
    QByteArrayList *written;
    QString unreachable;
    int next = 0;
    QByteArray answer;
};

#endif // TESTS_FAKEPORT_H
