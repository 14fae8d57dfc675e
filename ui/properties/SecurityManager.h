#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The password that guards the controller properties: set, changed and
// deleted on the Security page of the settings, asked for by the properties
// dialog before its pages can be edited. Nothing is kept in memory: every
// operation reads or writes the "security" row (SecuritySettings).
//
// Storage. A password is stored salted and slow: PBKDF2-HMAC-SHA256 over its
// UTF-8 bytes with a random 16-byte salt, as the text
//   "pbkdf2-sha256$<iterations>$<salt>$<key>"
// (salt and key in base64), and checked in constant time. Databases written
// by earlier versions hold the old form, the MD5 digest of the UTF-8 bytes
// turned into text the way Qt 5 turns a byte array into a string (UTF-8 up
// to the first zero byte); checkPassword still accepts it, and the next set
// or change stores the new form. Passwords are compared exactly: letter
// case and blanks count, and an empty password is a password.
class SecurityManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultIterations = 100000;

    explicit SecurityManager(QObject *parent = nullptr);

    bool isPasswordSet() const;
    // False when the database did not take it.
    bool storePassword(const QString &password) const;
    bool checkPassword(const QString &typed) const;
    // The column becomes NULL. False when the database did not take it.
    bool deletePassword() const;

    // The PBKDF2 rounds of newly stored passwords (defaultIterations unless set).
    void setIterations(int iterations) { m_iterations = iterations; }
    int iterations() const { return m_iterations; }

    // The stored texts: the new form with the given salt, and the old one.
    static QString digestText(const QString &password, const QByteArray &salt, int iterations);
    static QString legacyDigestText(const QString &password);
    // Whether two byte strings are equal, in a time that depends only on their lengths.
    static bool constantTimeEqual(const QByteArray &a, const QByteArray &b);

private:
    int m_iterations = defaultIterations;
};
