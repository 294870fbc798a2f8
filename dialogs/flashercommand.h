// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef FLASHERCOMMAND_H
#define FLASHERCOMMAND_H

#include <QString>
#include <QStringList>

// The external tool that flashes firmware through a serial port.
extern const char flasherToolNameC[];

// How the flasher tool is to be run: the text shown to the operator and the program with its
// arguments. The arguments correspond one to one to the words of commandLine, where only the file
// name is put between double quotes; they are meant for QProcess, never for a shell.
struct FlasherCommand
{
    QString commandLine; // e.g. ovraSerialFlash --com 3 --file "/fw/kp40mb_v1.2.hex" --fast --can
    QString program;     // flasherToolNameC
    QStringList arguments;
};

// Returns the number of the serial port address "COM<n>" ("COM" in upper case, n decimal), or -1
// for any other address, such as the usual Linux port names, "com12" or "COM" alone.
int serialPortNumberFromAddress(const QString &address);

// Returns the firmware type of a file's base name: the part before the first "_", in upper case.
// "kp40mb_v1.2" gives "KP40MB", "rtn702" gives "RTN702".
QString firmwareNameFromBaseName(const QString &baseName);

// Composes the flasher command for the serial port number (-1 for none), the firmware file and
// the options: " --retry" when the last flashing failed, then by firmware name " --fpga"
// (KP40MA), " --can" (KP40MB) or " --can <filament>" (RTN702 and ZBQ903, when filament > 0).
FlasherCommand composeFlasherCommand(int serialPortNumber, const QString &fileName,
                                     bool lastFlashingFailed, const QString &firmwareName,
                                     int filament);

#endif // FLASHERCOMMAND_H
