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
QString explainIncompleteAnswer(const QByteArray &received, const QByteArray &answerEnd);

#endif // ANSWEREXPLANATION_H
