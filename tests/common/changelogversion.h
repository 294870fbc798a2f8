// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TESTS_CHANGELOGVERSION_H
#define TESTS_CHANGELOGVERSION_H

#include <QFile>
#include <QRegularExpression>
#include <QString>

// The release named by the top entry of the source tree's Debian changelog, read as a packager
// reads it: what every program and text must show, whatever the build was told.
inline QString changelogVersion()
{
    QFile changelog(QStringLiteral(OVRA_SOURCE_DIR "/debian/changelog"));
    if (!changelog.open(QIODevice::ReadOnly))
        return QString();
    const QRegularExpressionMatch head = QRegularExpression(QStringLiteral("^ovra-terminal \\(([^)-]+)"))
                                             .match(QString::fromUtf8(changelog.readLine()));
    return head.captured(1);
}

#endif // TESTS_CHANGELOGVERSION_H
