#pragma once
// The start-of-day backup: on the first start of each day (no verified
// backup from today in the folder) the database is backed up and verified
// in a thread with its own attachment, while the main window works; and the
// text of the status bar panel that says when the last verified backup was
// made (red when there is none from the last seven days). With a server the
// server PC makes the backups and the panel stays empty.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>

class QThread;

class RespaldoDiario : public QObject
{
    Q_OBJECT
public:
    explicit RespaldoDiario(QObject *parent = nullptr);
    ~RespaldoDiario() override; // waits for a backup that still runs

    // Starts the backup in its thread when today has none. True when it
    // started.
    bool inicia();
    bool enCurso() const { return m_hilo != nullptr; }

    // For the status bar: the text, whether it must show in red, and the
    // longer explanation of its tooltip. Read anew from the folder.
    QString texto() const;
    bool alerta() const;
    QString detalle() const;

    // Blocks until a backup in course has ended (for tests and the end of
    // the application).
    void espera();

signals:
    // The backup started, advanced to another step, or ended.
    void cambio();

private:
    void termina();

    QThread *m_hilo = nullptr;
    QString m_paso;  // what the running backup is doing
    QString m_falla; // why today's backup failed ("" when it did not)
    QString m_carpeta;
    bool m_local = false;
};
