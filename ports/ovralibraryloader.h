// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef OVRALIBRARYLOADER_H
#define OVRALIBRARYLOADER_H

#include <QFunctionPointer>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <initializer_list>
#include <vector>

// One file name to try for a library loaded at run time.
struct LibraryCandidate
{
    const char *name;
    int version; // -1: the plain base name, otherwise the versioned file (libname.so.version)
};

// One function the program needs from the library, and where its address goes.
struct LibraryEntryPoint
{
    const char *name;
    QFunctionPointer *address;
};

// An entry of a link's entry-point table: the address the loader found, called with the
// function's own signature.
template<typename Signature>
struct LibraryFunction
{
    QFunctionPointer address = nullptr;

    template<typename... Arguments>
    auto operator()(Arguments... arguments) const
    {
        return reinterpret_cast<Signature>(address)(arguments...);
    }
};

// Loads a library at run time, once per process, for every link of one kind. The candidates are
// tried in order; the first file that provides every entry point is kept loaded for the life of
// the process and its addresses are written to the entry-point table. A failed attempt is
// repeated at the next load(). Safe when two threads call load() at once.
//
// Diagnostics: "Library loaded succesfully:" and "Successfully resolved <name> to true" on the
// debug output; problems on the output of the given level.
class OvraLibraryLoader
{
public:
    OvraLibraryLoader(std::initializer_list<LibraryCandidate> candidates,
                      std::initializer_list<LibraryEntryPoint> entryPoints,
                      QtMsgType problemLevel);

    // Loads the library unless that has succeeded before. Returns true when the entry points
    // are usable; otherwise false, and problem (when given) receives the reason: "Error: Cannot
    // load library <first candidate's file>." when no file loaded at all, else one "Cannot
    // resolve: <function> in <file>" line per missing function.
    bool load(QString *problem = nullptr);

    // Whether a load() has succeeded; the entry points are then set and stay valid.
    bool isLoaded() const { return loaded.load(std::memory_order_acquire); }

private:
    Q_DISABLE_COPY(OvraLibraryLoader)

    bool loadLocked(QString *problem);

    std::vector<LibraryCandidate> candidates;
    std::vector<LibraryEntryPoint> entryPoints;
    QtMsgType problemLevel;
    // Set last, after the entry points: a thread that sees it true also sees them.
    std::atomic<bool> loaded;
    QMutex mutex;
};

#endif // OVRALIBRARYLOADER_H
