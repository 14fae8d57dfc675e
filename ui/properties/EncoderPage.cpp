/*
 * Keeps one EncoderSettings form per encoder in a tab widget, rebuilding them all when the count
 * is set and passing a save on to each. Tab index i holds encoder i, while titles and
 * selectEncoder count from 1.
 */
#include "ui/properties/EncoderPage.h"

#include "ui_EncoderPage.h"

#include "ui/properties/EncoderSettings.h"

EncoderPage::EncoderPage(QWidget *parent) : QWidget(parent), ui(new Ui::EncoderPage)
{
    ui->setupUi(this);
}

EncoderPage::~EncoderPage()
{
    delete ui;
}

void EncoderPage::clearTabs()
{
    // Goes from the last tab down, so that a removal never shifts an index still to come.
    for (int i = ui->tw_encoders->count() - 1; i >= 0; --i) {
        delete ui->tw_encoders->widget(i);
        ui->tw_encoders->removeTab(i);
    }
}

void EncoderPage::setEncodersCount(int n)
{
    clearTabs();
    for (int i = 1; i <= n; ++i)
        ui->tw_encoders->addTab(new EncoderSettings(i - 1, ui->tw_encoders), tr("Encoder %1").arg(i));
}

void EncoderPage::selectEncoder(int n)
{
    if (n >= 1 && n <= ui->tw_encoders->count())
        ui->tw_encoders->setCurrentIndex(n - 1);
}

bool EncoderPage::save(controller::config::Config *target)
{
    for (int i = ui->tw_encoders->count() - 1; i >= 0; --i) {
        if (auto *settings = qobject_cast<EncoderSettings *>(ui->tw_encoders->widget(i)))
            settings->save(target);
    }
    return true;
}
