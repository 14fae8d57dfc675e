#include "ui/settings/AppearanceSettingsPage.h"

#include "ui_AppearanceSettingsPage.h"
#include "widgets/ThemeManager.h"
#include "widgets/UserInteractionBlocker.h"

#include <QFontDatabase>
#include <QIntValidator>
#include <QLocale>
#include <QSignalBlocker>

AppearanceSettingsPage::AppearanceSettingsPage(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::AppearanceSettingsPage)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("pageApperance"));

    auto *sizes = new QIntValidator(1, 999, this);
    for (QComboBox *box : {ui->cboFontSize, ui->cboFontSizeCoordinates}) {
        box->setValidator(sizes);
        box->setInputMethodHints(Qt::ImhDigitsOnly);
    }

    // Filling and restricting the boxes must not apply anything: the
    // stored values are loaded afterwards.
    {
        const QSignalBlocker blockTheme(ui->cboTheme);
        ui->cboTheme->clear();
        if (ThemeManager *themes = ThemeManager::instance()) {
            for (const Theme &theme : themes->themes())
                ui->cboTheme->addItem(theme.title, QVariant::fromValue(theme));
        }
    }
    if (QLocale::system().name().startsWith(QLatin1String("ru"))) {
        const QSignalBlocker blockFamily(ui->cboFontFamily);
        ui->cboFontFamily->setWritingSystem(QFontDatabase::Cyrillic);
    }
    blockWheelOnInputs(this);
}

AppearanceSettingsPage::~AppearanceSettingsPage()
{
    delete ui;
}

void AppearanceSettingsPage::on_cboTheme_currentIndexChanged(int index)
{
    ThemeManager *themes = ThemeManager::instance();
    if (!themes)
        return;
    const QVariant data = ui->cboTheme->itemData(index);
    themes->setTheme(data.canConvert<Theme>() ? data.value<Theme>() : Theme());
}

void AppearanceSettingsPage::on_cboFontSize_currentTextChanged(const QString &text)
{
    if (ThemeManager *themes = ThemeManager::instance())
        themes->setFontSize(text, true);
}

void AppearanceSettingsPage::on_cboFontSizeCoordinates_currentTextChanged(const QString &text)
{
    if (ThemeManager *themes = ThemeManager::instance())
        themes->setCoordinatesFontSize(text, true);
}

void AppearanceSettingsPage::on_cboFontFamily_currentTextChanged(const QString &text)
{
    if (ThemeManager *themes = ThemeManager::instance())
        themes->setFontFamily(text, true);
}
