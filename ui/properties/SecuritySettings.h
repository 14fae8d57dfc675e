#pragma once

#include <QObject>
#include <QString>

// The stored properties password: the one row of the "security" table of
// the configuration database, column mprop_change_password. An empty text
// or NULL means no password. Made for one operation.
class SecuritySettings : public QObject
{
    Q_OBJECT
public:
    explicit SecuritySettings(QObject *parent = nullptr) : QObject(parent) {}

    // The stored text of the first row; empty when there is none, when it
    // is NULL or when the database cannot be read.
    QString password() const;
    // Stores the text in every row, a null text as NULL; a table without
    // its row gets one. False when the database did not take it.
    bool setPassword(const QString &text) const;
};
