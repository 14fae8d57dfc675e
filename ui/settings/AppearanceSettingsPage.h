#pragma once

#include <QWidget>

namespace Ui {
class AppearanceSettingsPage;
}

// The settings page of the program's look: the theme and three font rules.
// Its widgets are bound by the settings dialog's adapter. Every change, the
// operator's or a binder's, goes to the theme manager at once, so the whole
// program shows it while the dialog is open; the dialog's Cancel loads the
// stored values back into the page, which applies them again.
//
// The theme box lists the installed themes (title as text, the theme record
// as item data) and is filled without applying any. With no theme selected
// (a stored title that no installed theme has) the program has no theme,
// just as the theme manager starts in that case.
class AppearanceSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit AppearanceSettingsPage(QWidget *parent = nullptr);
    ~AppearanceSettingsPage() override;

    Ui::AppearanceSettingsPage *form() const { return ui; }

private slots:
    void on_cboTheme_currentIndexChanged(int index);
    void on_cboFontSize_currentTextChanged(const QString &text);
    void on_cboFontSizeCoordinates_currentTextChanged(const QString &text);
    void on_cboFontFamily_currentTextChanged(const QString &text);

private:
    Ui::AppearanceSettingsPage *ui;
};
