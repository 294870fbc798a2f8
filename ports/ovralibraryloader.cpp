// SPDX-License-Identifier: GPL-3.0-or-later
#include "ovralibraryloader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibrary>
#include <QMessageLogger>
#include <QMutexLocker>
#include <QStringList>

#include <dlfcn.h>

namespace {

// The full path of the file that was loaded, found through one of its functions.
QString loadedFilePath(QFunctionPointer function, const QString &fallback)
{
    Dl_info info;
    if (function && dladdr(reinterpret_cast<void *>(function), &info) != 0 && info.dli_fname)
        return QString::fromLocal8Bit(info.dli_fname);
    return fallback;
}

// The texts are marked where they are written, with their context, for the translation tools.
QString translated(const char *text)
{
    return QCoreApplication::translate("OvraLibraryLoader", text);
}

} // namespace

OvraLibraryLoader::OvraLibraryLoader(std::initializer_list<LibraryCandidate> candidates,
                                     std::initializer_list<LibraryEntryPoint> entryPoints,
                                     QtMsgType problemLevel)
    : candidates(candidates)
    , entryPoints(entryPoints)
    , problemLevel(problemLevel)
    , loaded(false)
{
}

bool OvraLibraryLoader::load(QString *problem)
{
    QString ownProblem;
    if (!problem)
        problem = &ownProblem;
    problem->clear();
    if (isLoaded())
        return true;
    QMutexLocker locker(&mutex);
    if (isLoaded())
        return true;
    return loadLocked(problem);
}

bool OvraLibraryLoader::loadLocked(QString *problem)
{
    // Problems go to the diagnostic output at the level the link chose: a missing GPIB library is
    // an error worth a critical line, a missing VISA library is the usual case.
    auto report = [this](const QString &text) {
        const QByteArray line = text.toLocal8Bit();
        switch (problemLevel) {
        case QtCriticalMsg:
        case QtFatalMsg:
            qCritical("%s", line.constData());
            break;
        case QtWarningMsg:
            qWarning("%s", line.constData());
            break;
        default:
            qDebug("%s", line.constData());
            break;
        }
    };

    QString firstFileName;
    QStringList loadedFiles;
    QStringList missing;
    for (const LibraryCandidate &candidate : candidates) {
        QLibrary library;
        if (candidate.version < 0)
            library.setFileName(QLatin1String(candidate.name));
        else
            library.setFileNameAndVersion(QLatin1String(candidate.name), candidate.version);
        const bool fileLoaded = library.load();
        if (firstFileName.isEmpty())
            firstFileName = library.fileName();
        // A versioned name falls back to the plain file when no versioned one exists.
        if (!fileLoaded || loadedFiles.contains(library.fileName()))
            continue;
        loadedFiles << library.fileName();

        std::vector<QFunctionPointer> found;
        bool complete = true;
        for (const LibraryEntryPoint &entryPoint : entryPoints) {
            const QFunctionPointer function = library.resolve(entryPoint.name);
            found.push_back(function);
            if (function) {
                qDebug().noquote() << "Successfully resolved" << entryPoint.name << "to" << true;
            } else {
                complete = false;
                const QString text = translated(QT_TRANSLATE_NOOP("OvraLibraryLoader",
                                                                  "Cannot resolve: %1 in %2"))
                                         .arg(QLatin1String(entryPoint.name), library.fileName());
                missing << text;
                report(text);
            }
        }
        if (!complete) {
            library.unload();
            continue;
        }
        qDebug().noquote() << "Library loaded succesfully:" << library.fileName()
                           << loadedFilePath(found.front(), library.fileName());
        for (std::size_t i = 0; i < entryPoints.size(); ++i)
            *entryPoints[i].address = found[i];
        // The library stays loaded for the life of the process: QLibrary does not unload it
        // when the object goes.
        loaded.store(true, std::memory_order_release);
        return true;
    }

    if (loadedFiles.isEmpty()) {
        *problem = translated(QT_TRANSLATE_NOOP("OvraLibraryLoader",
                                                "Error: Cannot load library %1."))
                       .arg(firstFileName);
        report(*problem);
    } else {
        *problem = missing.join(QLatin1Char('\n'));
    }
    return false;
}
