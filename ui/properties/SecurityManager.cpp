/*
 * Turns a password into a text for storage and checks typed passwords against that text, through a
 * SecuritySettings made for each call. storePassword draws a new salt and stores digestText;
 * checkPassword takes salt and count from the stored text, derives the key again and compares. The
 * prefix of the stored text decides which of the two forms is checked.
 */
#include "ui/properties/SecurityManager.h"

#include "ui/properties/SecuritySettings.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {

// Writer and reader share this prefix: with another one, texts already stored would be taken for
// the old form and no longer match.
const QString scheme = QStringLiteral("pbkdf2-sha256");
// The salt length may change, as the salt is read back from the stored text. The key length may
// not: checkPassword refuses a stored key of another size.
constexpr int saltBytes = 16;
constexpr int keyBytes = 32;
// A stored count above this is no text this program wrote; checking it
// would freeze the program.
constexpr int maxIterations = 5000000;

QByteArray deriveKey(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, keyBytes);
}

QByteArray randomSalt()
{
    QByteArray salt(saltBytes, Qt::Uninitialized);
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = 0; i < saltBytes; ++i)
        salt[i] = char(random->bounded(256));
    return salt;
}

} // namespace

SecurityManager::SecurityManager(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("SecurityManager"));
}

QString SecurityManager::digestText(const QString &password, const QByteArray &salt, int iterations)
{
    return QStringLiteral("%1$%2$%3$%4")
        .arg(scheme)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(deriveKey(password, salt, iterations).toBase64()));
}

QString SecurityManager::legacyDigestText(const QString &password)
{
    const QByteArray digest = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5);
    // As QString(QByteArray) of Qt 5: UTF-8 up to the first zero byte.
    return QString::fromUtf8(digest.constData(), int(qstrnlen(digest.constData(), uint(digest.size()))));
}

bool SecurityManager::constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // There is no early exit: a differing bit, as in 5 ^ 4 = 1, stays in the result to the end.
    for (int i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

bool SecurityManager::isPasswordSet() const
{
    return !SecuritySettings().password().isEmpty();
}

bool SecurityManager::storePassword(const QString &password) const
{
    // The count goes into the text, so setIterations affects only passwords stored later.
    return SecuritySettings().setPassword(digestText(password, randomSalt(), m_iterations));
}

bool SecurityManager::checkPassword(const QString &typed) const
{
    const QString stored = SecuritySettings().password();
    if (stored.isEmpty())
        return false;
    if (stored.startsWith(scheme + QLatin1Char('$'))) {
        // Base64 has no "$", so a text from digestText splits into exactly four parts: scheme,
        // count, salt and key.
        const QStringList parts = stored.split(QLatin1Char('$'));
        bool ok = false;
        // With another number of parts ok stays false, and the test below refuses the text before
        // parts 2 and 3 are touched.
        const int iterations = parts.size() == 4 ? parts.at(1).toInt(&ok) : 0;
        if (!ok || iterations <= 0 || iterations > maxIterations)
            return false;
        const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
        const QByteArray key = QByteArray::fromBase64(parts.at(3).toLatin1());
        if (salt.isEmpty() || key.size() != keyBytes)
            return false;
        return constantTimeEqual(deriveKey(typed, salt, iterations), key);
    }
    return constantTimeEqual(legacyDigestText(typed).toUtf8(), stored.toUtf8());
}

bool SecurityManager::deletePassword() const
{
    return SecuritySettings().setPassword(QString());
}
