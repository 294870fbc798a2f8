// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef ANSWEREXPLANATION_H
#define ANSWEREXPLANATION_H

#include <QByteArray>
#include <QString>

// Why a command got no complete answer, for the log: how many bytes came, what they were (line
// ends shown as <CR> and <LF>; a long answer by its start and its end) and, where the line ends
// among them point to it, the likely cause: an instrument that ends its answers otherwise than
// the link expects. received: the bytes that came for the command; answerEnd: the line end the
// link completes an answer at ("\r\n" or "\n"), empty for a link whose answers end otherwise (the
// GPIB and VISA buses). Examples:
//   ""             any        "No answer: nothing came back."
//   "ABC\r"        "\n"       "4 bytes without a line end: 'ABC<CR>'. The instrument may end its
//                              answers with CR only."
//   "ABC\n"        "\r\n"     "4 bytes with a line end of LF alone: 'ABC<LF>'. The instrument may
//                              end its answers with LF only."
//   "ABC\r\n"      "\n"       "5 bytes, their line end came only after the wait: 'ABC<CR><LF>'."
// (a link waits a little for the LF that may follow a CR at the end of its wait, and takes it
// into what came: its line end then came late).
QString explainIncompleteAnswer(const QByteArray &received, const QByteArray &answerEnd);

// How many bytes: "1 byte", "12 bytes".
QString byteCountText(qint64 count);
// Bytes as the log tells them, line ends as <CR> and <LF>, a NUL as \0, other control bytes as
// \x and two hex digits; more than 40 by their first 28 and their last 8 ("ABC...<CR><LF>").
QString bytesExcerpt(const QByteArray &bytes);

#endif // ANSWEREXPLANATION_H
