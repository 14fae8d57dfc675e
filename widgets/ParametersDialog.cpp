/*
 * Builds a form from two parallel lists, names and defaults, and gives the edited texts back by
 * position. The constructor stores each row's line edit in m_edits in the order of the names, and
 * values() reads them in that order. A file row's button writes the chosen path into the same
 * edit, so typed and picked paths come back alike, as plain text.
 */
#include "widgets/ParametersDialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ParametersDialog::ParametersDialog(const QString &title, const QString &message, const QStringList &names,
                                   const QStringList &defaults, QWidget *parent)
    : QDialog(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(11);
    auto *label = new QLabel(message.isEmpty() ? tr("Enter parameter values") : message, this);
    label->setObjectName(QStringLiteral("lbl_message"));
    layout->addWidget(label);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    const QString filePrefix = QStringLiteral("file:");
    for (int i = 0; i < names.size(); ++i) {
        const bool isFile = names.at(i).startsWith(filePrefix);
        // For example, "file:Probe data" is labelled "Probe data:", while a name with "file:"
        // further in keeps its whole text.
        const QString shown = isFile ? names.at(i).mid(filePrefix.size()) : names.at(i);
        grid->addWidget(new QLabel(shown + QLatin1Char(':'), this), i, 0);
        // With fewer defaults than names the remaining fields start empty; surplus defaults are
        // ignored.
        auto *edit = new QLineEdit(i < defaults.size() ? defaults.at(i) : QString(), this);
        grid->addWidget(edit, i, 1);
        m_edits << edit;
        if (isFile) {
            auto *browse = new QPushButton(tr("..."), this);
            browse->setFixedHeight(edit->sizeHint().height());
            grid->addWidget(browse, i, 2);
            // The start folder is worked out at the click from the field's present text, not from
            // the original default.
            connect(browse, &QPushButton::clicked, this, [this, edit]() {
                const QString path = QFileDialog::getOpenFileName(this, tr("Select File"), startFolder(edit->text()),
                                                                  tr("All Files (*)"));
                if (!path.isEmpty())
                    edit->setText(path);
            });
        }
    }
    if (!m_edits.isEmpty())
        m_edits.first()->selectAll();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setWindowTitle(title);
    // Done last, since the size hint covers only what is already in the layout.
    setFixedHeight(sizeHint().height());
}

QStringList ParametersDialog::values() const
{
    QStringList texts;
    for (const QLineEdit *edit : m_edits)
        texts << edit->text();
    return texts;
}

// An existing file gives its folder and an existing folder gives itself, both as absolute paths.
// Empty or nonexistent paths give an empty string, which leaves the starting folder to
// QFileDialog.
QString ParametersDialog::startFolder(const QString &defaultValue)
{
    if (defaultValue.isEmpty())
        return QString();
    const QFileInfo info(defaultValue);
    if (info.isFile())
        return info.absolutePath();
    if (info.isDir())
        return info.absoluteFilePath();
    return QString();
}
