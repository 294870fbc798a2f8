// SPDX-License-Identifier: GPL-3.0-or-later
#include "answerexplanation.h"

#include <QCoreApplication>

namespace {
// Beyond this an answer is shown by its start and its end: the end holds the line end.
const int wholeUpTo = 40;
const int shownStart = 28;
const int shownEnd = 8;

QString shown(const QByteArray &bytes)
{
    QString text;
    for (const char byte : bytes) {
        const uchar c = uchar(byte);
        if (c == '\r')
            text += QLatin1String("<CR>");
        else if (c == '\n')
            text += QLatin1String("<LF>");
        else if (c == 0)
            text += QLatin1String("\\0");
        else if (c < 0x20 || c == 0x7f)
            text += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else
            text += QChar(c); // Latin-1
    }
    return text;
}

}

QString byteCountText(qint64 count)
{
    return count == 1 ? QCoreApplication::translate("AnswerExplanation", "1 byte")
                      : QCoreApplication::translate("AnswerExplanation", "%1 bytes").arg(count);
}

QString bytesExcerpt(const QByteArray &bytes)
{
    if (bytes.size() <= wholeUpTo)
        return shown(bytes);
    return shown(bytes.left(shownStart)) + QLatin1String("...") + shown(bytes.right(shownEnd));
}

QString explainIncompleteAnswer(const QByteArray &received, const QByteArray &answerEnd)
{
    if (received.isEmpty())
        return QCoreApplication::translate("AnswerExplanation", "No answer: nothing came back.");
    const QString count = byteCountText(received.size());
    const QString bytes = bytesExcerpt(received);
    if (answerEnd.isEmpty())
        return QCoreApplication::translate("AnswerExplanation", "%1, the answer did not end: '%2'.").arg(count, bytes);

    // A link takes CR LF for LF: bytes that end in the link's line end got it only after the wait
    // ended (the link looks for an LF that follows a CR), not another line end than the link's.
    if (received.endsWith(answerEnd)) {
        return QCoreApplication::translate("AnswerExplanation", "%1, their line end came only after the wait: '%2'.")
            .arg(count, bytes);
    }

    // The line end that came, if any: the last line feed with or without its carriage return,
    // else a carriage return alone.
    const int lineFeed = received.lastIndexOf('\n');
    QByteArray came;
    if (lineFeed >= 0)
        came = lineFeed > 0 && received.at(lineFeed - 1) == '\r' ? QByteArray("\r\n") : QByteArray("\n");
    else if (received.contains('\r'))
        came = "\r";

    if (came.isEmpty())
        return QCoreApplication::translate("AnswerExplanation", "%1 without a line end: '%2'.").arg(count, bytes);
    if (came == answerEnd)
        return QCoreApplication::translate("AnswerExplanation", "%1, more after the line end: '%2'.").arg(count, bytes);
    if (came == "\r") {
        return QCoreApplication::translate(
                   "AnswerExplanation",
                   "%1 without a line end: '%2'. The instrument may end its answers with CR only.")
            .arg(count, bytes);
    }
    if (came == "\n") {
        return QCoreApplication::translate(
                   "AnswerExplanation",
                   "%1 with a line end of LF alone: '%2'. The instrument may end its answers with LF only.")
            .arg(count, bytes);
    }
    return QCoreApplication::translate(
               "AnswerExplanation",
               "%1 with a line end of CR LF: '%2'. The instrument may end its answers with CR LF.")
        .arg(count, bytes);
}
