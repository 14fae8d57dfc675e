#include "ui/LinkTrouble.h"

#include "controller/connection/Connection.h"
#include "controller/connection/ConnectionSettings.h"

#include <QDebug>
#include <QRegularExpression>

namespace {

// A transport's reason is its error number, ": " and the system's words
// ("0: Connection refused"); the number tells the operator nothing.
QString reasonWords(const QString &reason)
{
    static const QRegularExpression number(QStringLiteral("^\\s*-?\\d+:\\s*"));
    QString words = reason;
    words.remove(number);
    return words.trimmed().isEmpty() ? reason.trimmed() : words.trimmed();
}

} // namespace

QString linkAddress(const controller::connection::Connection *link)
{
    using namespace controller::connection;
    if (!link)
        return QString();
    if (const auto *tcp = link->settingsAs<TcpSettings>())
        return QStringLiteral("%1:%2").arg(tcp->first()).arg(quint16(tcp->second()));
    if (const auto *serial = link->settingsAs<SerialSettings>())
        return LinkTrouble::tr("%1 at %2 baud").arg(serial->first()).arg(serial->second());
    return QString();
}

LinkTrouble::LinkTrouble(controller::connection::Connection *link, Log log, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_log(log)
{
    if (!link)
        return;
    using controller::connection::Connection;
    // An opening that takes its time (an address on the network that does
    // not answer) is said at once; a failure said before stays while the
    // link tries again.
    connect(link, &Connection::opening, this, [this]() {
        if (m_text.isEmpty() || m_connecting)
            set(tr("Connecting to %1\u2026").arg(linkAddress(m_link)), true);
    });
    connect(link, &Connection::openError, this, [this](const QString &reason) {
        set(tr("No connection to %1: %2. Trying again.").arg(linkAddress(m_link), reasonWords(reason)));
    });
    connect(link, &Connection::closed, this, [this](const QString &reason) {
        // Closed on purpose (new settings, the program ending): nothing to say.
        if (reason.trimmed().isEmpty()) {
            set(QString());
            return;
        }
        set(tr("Connection to %1 lost: %2. Trying again.").arg(linkAddress(m_link), reasonWords(reason)));
    });
    connect(link, &Connection::opened, this, [this]() {
        if (m_log == Log::On && !m_logged.isEmpty())
            qInfo().noquote() << "[ctrl]" << tr("Connected to %1").arg(linkAddress(m_link));
        m_logged.clear();
        set(QString());
    });
}

void LinkTrouble::set(const QString &text, bool connecting)
{
    m_connecting = connecting;
    if (m_log == Log::On && !text.isEmpty() && text != m_logged) {
        m_logged = text;
        if (connecting)
            qInfo().noquote() << "[ctrl]" << text;
        else
            qWarning().noquote() << "[ctrl]" << text;
    }
    if (text == m_text)
        return;
    m_text = text;
    emit changed(text);
}
