#include "commandline.h"

const QString factorySettingsWord = QStringLiteral("wuxo");

CommandLineOptions parseCommandLine(const QStringList &arguments)
{
    CommandLineOptions options;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("--ip") || argument == QLatin1String("-i")) {
            if (hasValue) {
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
        } else if (argument == factorySettingsWord) {
            options.showFactorySettings = true;
        }
    }
    return options;
}
