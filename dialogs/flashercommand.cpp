// SPDX-License-Identifier: GPL-3.0-or-later
#include "flashercommand.h"

// Builds the command for the external flashing tool from the port, the file and the options. The
// port number and the firmware type come from the two helpers, which read them out of an address
// and a base name. The command is composed twice side by side, as text to show and as an argument
// list to run, so a new option must reach both.
const char flasherToolNameC[] = "ovraSerialFlash";

int serialPortNumberFromAddress(const QString &address)
{
    const QString prefix = QStringLiteral("COM");
    if (!address.startsWith(prefix, Qt::CaseSensitive))
        return -1;
    bool ok = false;
    const int number = address.mid(prefix.size()).toInt(&ok, 10);
    // A port number is never negative; "COM-1" is no port.
    return ok && number >= 0 ? number : -1;
}

QString firmwareNameFromBaseName(const QString &baseName)
{
    // A name without "_" is one single section and is returned whole.
    return baseName.section(QLatin1Char('_'), 0, 0).toUpper();
}

FlasherCommand composeFlasherCommand(int serialPortNumber, const QString &fileName,
                                     bool lastFlashingFailed, const QString &firmwareName,
                                     int filament)
{
    FlasherCommand command;
    command.program = QString::fromLatin1(flasherToolNameC);
    const QString port = QString::number(serialPortNumber);
    // One multi-argument arg(): a "%1" inside the file name stays as it is.
    command.commandLine = QStringLiteral("%1 --com %2 --file \"%3\" --fast")
                              .arg(command.program, port, fileName);
    // No quotes here: QProcess passes each entry as one argument, so quotes would become part of
    // the file name.
    command.arguments << QStringLiteral("--com") << port << QStringLiteral("--file") << fileName
                      << QStringLiteral("--fast");

    QStringList options;
    if (lastFlashingFailed)
        options << QStringLiteral("--retry");
    if (firmwareName == QLatin1String("KP40MA")) {
        options << QStringLiteral("--fpga");
    } else if (firmwareName == QLatin1String("KP40MB")) {
        options << QStringLiteral("--can");
    } else if ((firmwareName == QLatin1String("RTN702") || firmwareName == QLatin1String("ZBQ903"))
               && filament > 0) {
        // RTN702 with filament 2 gives the two arguments "--can" and "2"; with -1 not even "--can"
        // is added.
        options << QStringLiteral("--can") << QString::number(filament);
    }
    for (const QString &option : qAsConst(options))
        command.commandLine += QLatin1Char(' ') + option;
    command.arguments << options;
    return command;
}
