#include "visualizer/MainScene.h"

#include <QWidget>

MainScene::MainScene(QWidget *view)
    : CompositeDrawable(nullptr)
{
    Q_UNUSED(view)
    setObjectName(QStringLiteral("MainScene"));
}

void MainScene::fit()
{
    emit focusChanged(nullptr);
}

void MainScene::fitModel()
{
    emit focusChanged(nullptr);
}

void MainScene::highlightUpToLine(int line)
{
    Q_UNUSED(line)
}

void MainScene::moveHighlight(int newLine, int oldLine)
{
    Q_UNUSED(newLine)
    Q_UNUSED(oldLine)
}

void MainScene::applySettings() {}
