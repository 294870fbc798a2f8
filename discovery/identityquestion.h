// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef IDENTITYQUESTION_H
#define IDENTITYQUESTION_H

#include <QObject>
#include <QString>
#include <QTimer>

class OvraBasePort;

// Asks one instrument "*IDN?" on the link its resource name chooses (createLink(), signal-driven)
// and reports the answer once, within a time limit. Never blocks. Deleting it ends the question
// and its link.
class IdentityQuestion : public QObject
{
    Q_OBJECT

public:
    IdentityQuestion(const QString &resource, int msecs, QObject *parent = nullptr);
    ~IdentityQuestion() override;

    // Opens the link and sends the question. Returns at once; answered() follows, also when the
    // link cannot be made.
    void ask();
    QString resource() const { return target; }

signals:
    // Once: the answer without its line end and surrounding blanks; empty when no complete
    // answer came within the time limit or the link failed.
    void answered(QString identity);

private:
    void readAnswer();
    void finish(const QString &identity);

    QString target;
    OvraBasePort *port = nullptr;
    QTimer limit;
    bool done = false;
};

#endif // IDENTITYQUESTION_H
