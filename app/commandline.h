// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include <QString>
#include <QStringList>

// The word that shows the hidden Factory Settings entry. It only switches a service menu entry on;
// it is not a security control.
extern const QString factorySettingsWord;

// What the program arguments ask for. Values are taken as they are, without checks.
struct CommandLineOptions
{
    bool hostGiven = false;
    QString host;
    bool portGiven = false;
    QString port;
    bool scriptGiven = false;
    QString scriptFile;
    bool resourceGiven = false;
    QString resource; // a VISA resource name for the GPIB/VISA tab's address field
    bool showFactorySettings = false;
};

// Examines the arguments after the program name one by one. "--ip"/"-i", "--port"/"-p",
// "--script"/"-s" and "--resource"/"-r" consume the next argument as their value; the last
// occurrence wins. An option given as the last argument, with no value after it, is ignored.
// Anything else is ignored too, except the exact factory settings word.
CommandLineOptions parseCommandLine(const QStringList &arguments);

// Why the resource given on the command line cannot be used as a VISA resource name, for the
// log; empty when it can.
QString resourceProblem(const QString &resource);

#endif // COMMANDLINE_H
