#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QLineEdit;

// The form in which a macro asks the operator for parameters: the message
// (or "Enter parameter values"), one row per name with a line edit holding
// its default, and Ok and Cancel. A name that starts with "file:" is a file,
// shown without the prefix, with a "..." button that picks an existing file
// ("Select File", "All Files (*)") starting from the default's folder. The
// first field's text is selected; the height is fixed to the contents.
class ParametersDialog : public QDialog
{
    Q_OBJECT
public:
    ParametersDialog(const QString &title, const QString &message, const QStringList &names,
                     const QStringList &defaults, QWidget *parent = nullptr);

    QStringList values() const;
    const QList<QLineEdit *> &edits() const { return m_edits; }

    // The folder the file dialog of a field starts in for its default.
    static QString startFolder(const QString &defaultValue);

private:
    QList<QLineEdit *> m_edits;
};
