// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include "ports/resourcename.h"

#include <QCoreApplication>

// Turns the program arguments into a CommandLineOptions and words the complaint about an unusable
// resource name. Parsing only collects; resourceProblem() is the separate check on the resource
// text.
const QString factorySettingsWord = QStringLiteral("wuxo");

CommandLineOptions parseCommandLine(const QStringList &arguments)
{
    CommandLineOptions options;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Guards each ++i below, which steps over the value so that the loop does not read it as
        // an option. The value is not examined: "--ip --port 5" makes "--port" the host, and the 5
        // is then ignored.
        const bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("--ip") || argument == QLatin1String("-i")) {
            if (hasValue) {
                // The flag tells an empty value from an option not given: --ip "" sets it with an
                // empty host.
                options.hostGiven = true;
                options.host = arguments.at(++i);
            }
        } else if (argument == QLatin1String("--port") || argument == QLatin1String("-p")) {
            if (hasValue) {
                options.portGiven = true;
                options.port = arguments.at(++i);
            }
        } else if (argument == QLatin1String("--script") || argument == QLatin1String("-s")) {
            if (hasValue) {
                options.scriptGiven = true;
                options.scriptFile = arguments.at(++i);
            }
        } else if (argument == QLatin1String("--resource") || argument == QLatin1String("-r")) {
            if (hasValue) {
                options.resourceGiven = true;
                options.resource = arguments.at(++i);
            }
        } else if (argument == factorySettingsWord) {
            options.showFactorySettings = true;
        }
    }
    return options;
}

QString resourceProblem(const QString &resource)
{
    // Blanks around the name do not matter to the check, though the message below quotes the text
    // as given.
    const ResourceName name = parseResourceName(resource.trimmed());
    if (name.kind == ResourceName::Invalid)
        return name.error;
    if (name.kind == ResourceName::None)
        return QCoreApplication::translate("MainWindow", "'%1' is no VISA resource name (it has no '::').")
            .arg(resource);
    return QString();
}
