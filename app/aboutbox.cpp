// SPDX-License-Identifier: GPL-3.0-or-later
#include "aboutbox.h"

#include "ovraversion.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>

namespace {
// Builds the program's name, version and About texts from constants local to this file, and tells
// Qt the application's identity. The window title and the About box take the version from the same
// constant, so the two agree.
const QString programName = QStringLiteral("ovra Terminal");
const QString programVersion = QStringLiteral(OVRA_VERSION);
// A plain character pointer, turned into a QString as Latin-1 only when the About box is built.
const char *const revision = OVRA_REVISION;
const QString publicationYears = QStringLiteral("2009-2026");
const QString webAddress = QStringLiteral("https://www.ovra-quellmark.example");
const QString supportAddress = QStringLiteral("support@ovra-quellmark.example");
const QString licenceAddress = QStringLiteral("https://www.gnu.org/licenses/gpl-3.0.html");
}

// The texts keep the window's translation context.
QString programTitle()
{
    // arg() fills the lowest-numbered marker present, so the lone %2 takes the version.
    return QCoreApplication::translate("MainWindow", "ovra Terminal %2").arg(programVersion);
}

void showAboutBox(QWidget *parent)
{
    // All seven values go in through one arg() call: each marker's number picks its value wherever
    // it stands, so %7 may come before %5, and a percent sign inside a value is not expanded.
    QMessageBox::about(
        parent, QCoreApplication::translate("MainWindow", "About %1").arg(programName),
        QCoreApplication::translate(
            "MainWindow",
            "<h3>%1 %2</h3>"
            "<p>A terminal for high-voltage power supplies and instruments that speak their "
            "command language.</p>"
            "<p>Revision %3</p>"
            "<p>Copyright %4 ovra Quellmark GmbH</p>"
            "<p>Licensed under the <a href=\"%7\">GNU General Public License</a>, version 3 "
            "or later. This program comes with absolutely no warranty.</p>"
            "<p><a href=\"%5\">%5</a><br>Support: <a href=\"mailto:%6\">%6</a></p>")
            .arg(programName, programVersion, QString::fromLatin1(revision), publicationYears,
                 webAddress, supportAddress, licenceAddress));
}

void setProgramIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("ovra-terminal"));
    QGuiApplication::setDesktopFileName(QStringLiteral(OVRA_APP_ID));
}
