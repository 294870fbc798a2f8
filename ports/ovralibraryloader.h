#ifndef OVRALIBRARYLOADER_H
#define OVRALIBRARYLOADER_H

#include <QLibrary>
#include <QString>

#include <functional>
#include <initializer_list>

// One file name to try for a library loaded at run time.
struct LibraryCandidate
{
    const char *name;
    int version; // -1: the plain base name, otherwise the versioned file (libname.so.version)
};

// Tries the candidates in order. For each file that loads (a file reached by two names is
// examined once) calls take(library), which resolves what it needs and returns true to keep it;
// a file not kept is unloaded. Returns whether one was kept. *firstFileName receives the file
// name of the first candidate (for the "cannot load" message), *anyLoaded whether any file loaded.
bool loadFirstUsableLibrary(std::initializer_list<LibraryCandidate> candidates,
                            const std::function<bool(QLibrary &library)> &take,
                            QString *firstFileName, bool *anyLoaded);

#endif // OVRALIBRARYLOADER_H
