#ifndef SIMSERVER_H
#define SIMSERVER_H

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;
class SimInstrument;

// Faults and traces the simulator can be asked for.
struct SimOptions
{
    bool noEcho = false;
    bool wrongEcho = false;     // echo letters with their case swapped
    int echoStopAfter = -1;     // echo only so many bytes of each command, then fall silent
    bool silent = false;        // never answer
    bool split = false;         // write each answer in several pieces with short pauses
    int splitAnswerMs = -1;     // write each answer in two halves, so many milliseconds apart
    bool noLineEnd = false;     // answers without their line end
    bool lfOnly = false;        // answers end with a line feed alone
    bool log = false;           // trace the traffic on stderr
    bool endless = false;       // after the first command line, send digits without a line end
                                // for as long as the client stays
    int resetAfter = -1;        // TCP: handle so many lines, reset the connection on the next one
};

// One connection to the instrument: cuts the incoming bytes into command lines, echoes (serial
// only) and writes the instrument's answers, in order.
class SimLink : public QObject
{
    Q_OBJECT

public:
    SimLink(const QString &name, bool serial, SimInstrument *instrument, const SimOptions &options,
            QObject *parent = nullptr);

    // Lines longer than this are dropped whole.
    static const int maxLineLength = 64 * 1024;

protected:
    void received(const QByteArray &bytes);
    void log(const QString &text) const;
    virtual void send(const QByteArray &bytes) = 0;
    // Bytes written but not yet taken by the client.
    virtual qint64 pendingOutput() const = 0;
    // Drops the connection with a reset; only the TCP side can.
    virtual void resetConnection() {}

private:
    void queue(const QByteArray &bytes);
    void answerLine();
    void sendNextPiece();
    void sendEndless();

    QString name;
    bool serial;
    SimInstrument *instrument;
    SimOptions options;
    QByteArray line;
    bool dropping = false;       // the current line grew too long; wait for its end
    int echoed = 0;              // bytes echoed of the current line
    bool echoCut = false;        // the echo of the current line stopped; it gets no answer
    QList<QByteArray> pieces;    // output held back while a split answer is paced
    QTimer *pacer;
    QTimer *flooder = nullptr;   // drives the endless answer
    int linesHandled = 0;
};

// The serial side: the master of a pseudo-terminal whose slave the link under test opens.
class SimPtyLink : public SimLink
{
    Q_OBJECT

public:
    SimPtyLink(SimInstrument *instrument, const SimOptions &options, QObject *parent = nullptr);
    ~SimPtyLink() override;

    // Opens the pseudo-terminal in raw mode. Returns false and sets error when that fails.
    bool open(QString *error);
    QString devicePath() const;

protected:
    void send(const QByteArray &bytes) override;
    qint64 pendingOutput() const override { return output.size() - written; }

private:
    void readMaster();
    void writeMaster();

    int master = -1;
    int slave = -1;   // held open so the master does not see a hang-up between clients
    QString path;
    QSocketNotifier *readNotifier = nullptr;
    QSocketNotifier *writeNotifier = nullptr;
    QByteArray output;
    int written = 0;   // bytes of output already written
};

// The TCP side: one link per accepted connection, no echo.
class SimTcpLink : public SimLink
{
    Q_OBJECT

public:
    SimTcpLink(QTcpSocket *socket, SimInstrument *instrument, const SimOptions &options,
               QObject *parent = nullptr);

protected:
    void send(const QByteArray &bytes) override;
    qint64 pendingOutput() const override;
    void resetConnection() override;

private:
    QTcpSocket *socket;
};

// Accepts TCP connections on 127.0.0.1 and gives each a link to the shared instrument.
class SimTcpServer : public QObject
{
    Q_OBJECT

public:
    SimTcpServer(SimInstrument *instrument, const SimOptions &options, QObject *parent = nullptr);

    // Listens on 127.0.0.1:port (0 picks a free port). Returns false and sets error when that fails.
    bool listen(quint16 port, QString *error);
    quint16 port() const;

private:
    void acceptConnections();

    QTcpServer *server;
    SimInstrument *instrument;
    SimOptions options;
};

#endif // SIMSERVER_H
