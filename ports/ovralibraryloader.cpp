#include "ovralibraryloader.h"

#include <QStringList>

bool loadFirstUsableLibrary(std::initializer_list<LibraryCandidate> candidates,
                            const std::function<bool(QLibrary &library)> &take,
                            QString *firstFileName, bool *anyLoaded)
{
    firstFileName->clear();
    *anyLoaded = false;
    QStringList loadedFiles;
    for (const LibraryCandidate &candidate : candidates) {
        QLibrary library;
        if (candidate.version < 0)
            library.setFileName(QLatin1String(candidate.name));
        else
            library.setFileNameAndVersion(QLatin1String(candidate.name), candidate.version);
        const bool loaded = library.load();
        if (firstFileName->isEmpty())
            *firstFileName = library.fileName();
        // A versioned name falls back to the plain file when no versioned one exists.
        if (!loaded || loadedFiles.contains(library.fileName()))
            continue;
        loadedFiles << library.fileName();
        *anyLoaded = true;
        if (take(library))
            return true; // the library stays loaded for the life of the process
        library.unload();
    }
    return false;
}
