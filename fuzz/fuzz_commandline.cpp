// SPDX-License-Identifier: GPL-3.0-or-later
// The program arguments: the input is split at zero bytes into arguments; a resource name among
// them is read as the window reads it.
#include "app/commandline.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList arguments;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    for (const QByteArray &argument : bytes.split('\0'))
        arguments.append(QString::fromUtf8(argument));

    const CommandLineOptions options = parseCommandLine(arguments);
    FUZZ_CHECK(!options.hostGiven || arguments.contains(options.host));
    FUZZ_CHECK(!options.portGiven || arguments.contains(options.port));
    FUZZ_CHECK(!options.scriptGiven || arguments.contains(options.scriptFile));
    FUZZ_CHECK(!options.showFactorySettings || arguments.contains(factorySettingsWord));
    FUZZ_CHECK(!options.resourceGiven || arguments.contains(options.resource));
    // The window reads the resource at start; whatever it is, the operator learns what is wrong.
    if (options.resourceGiven) {
        const QString problem = resourceProblem(options.resource);
        FUZZ_CHECK(problem.isEmpty() || problem.contains(QLatin1String("'")));
    }
    return 0;
}
