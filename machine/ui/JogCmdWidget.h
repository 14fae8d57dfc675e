#pragma once

#include <QList>
#include <QWidget>

class QLayout;
class QObject;
class QToolButton;

// Every tool button below the object.
QList<QToolButton *> toolButtons(QObject *object);
void setToolButtonsMinimumWidth(QObject *object, int width);
// Every spacer in the widget's layout tree gets the width and a Fixed
// horizontal policy, keeping its height and vertical policy.
void setSpacersFixedWidth(QWidget *widget, int width);
void setLayoutSpacersFixedWidth(QLayout *layout, int width);

namespace Ui {
class JogCmdGantryWidget;
class JogCmdLatheWidget;
} // namespace Ui

// The arrow buttons of the jog panel in one machine's arrangement. The panel
// reaches every button and layout by its role through these accessors, never
// by object name; an arrangement without an element returns null. Each
// arrangement names its elements once, in its constructor (parts).
class JogCmdWidget : public QWidget
{
    Q_OBJECT
public:
    explicit JogCmdWidget(QWidget *parent = nullptr);

    virtual QToolButton *stopButton() const { return m_parts.stopButton; }
    virtual QToolButton *xPlusButton() const { return m_parts.xPlusButton; }
    virtual QToolButton *xMinusButton() const { return m_parts.xMinusButton; }
    virtual QToolButton *yPlusButton() const { return m_parts.yPlusButton; }
    virtual QToolButton *yMinusButton() const { return m_parts.yMinusButton; }
    virtual QToolButton *zPlusButton() const { return m_parts.zPlusButton; }
    virtual QToolButton *zMinusButton() const { return m_parts.zMinusButton; }
    virtual QToolButton *aPlusButton() const { return m_parts.aPlusButton; }
    virtual QToolButton *aMinusButton() const { return m_parts.aMinusButton; }
    virtual QToolButton *bPlusButton() const { return m_parts.bPlusButton; }
    virtual QToolButton *bMinusButton() const { return m_parts.bMinusButton; }
    virtual QToolButton *cPlusButton() const { return m_parts.cPlusButton; }
    virtual QToolButton *cMinusButton() const { return m_parts.cMinusButton; }
    virtual QToolButton *yPlusXPlusButton() const { return m_parts.yPlusXPlusButton; }
    virtual QToolButton *yMinusXMinusButton() const { return m_parts.yMinusXMinusButton; }
    virtual QToolButton *yMinusXPlusButton() const { return m_parts.yMinusXPlusButton; }
    virtual QToolButton *yPlusXMinusButton() const { return m_parts.yPlusXMinusButton; }
    virtual QLayout *arrowsLayout() const { return m_parts.arrowsLayout; }
    virtual QLayout *arrowsALayout() const { return m_parts.arrowsALayout; }
    virtual QLayout *aLayout() const { return m_parts.aLayout; }
    virtual QLayout *bLayout() const { return m_parts.bLayout; }
    virtual QLayout *cLayout() const { return m_parts.cLayout; }
    virtual QLayout *yLayout() const { return m_parts.yLayout; }

protected:
    struct Parts
    {
        QToolButton *stopButton = nullptr;
        QToolButton *xPlusButton = nullptr;
        QToolButton *xMinusButton = nullptr;
        QToolButton *yPlusButton = nullptr;
        QToolButton *yMinusButton = nullptr;
        QToolButton *zPlusButton = nullptr;
        QToolButton *zMinusButton = nullptr;
        QToolButton *aPlusButton = nullptr;
        QToolButton *aMinusButton = nullptr;
        QToolButton *bPlusButton = nullptr;
        QToolButton *bMinusButton = nullptr;
        QToolButton *cPlusButton = nullptr;
        QToolButton *cMinusButton = nullptr;
        QToolButton *yPlusXPlusButton = nullptr;
        QToolButton *yMinusXMinusButton = nullptr;
        QToolButton *yMinusXPlusButton = nullptr;
        QToolButton *yPlusXMinusButton = nullptr;
        QLayout *arrowsLayout = nullptr;
        QLayout *arrowsALayout = nullptr;
        QLayout *aLayout = nullptr;
        QLayout *bLayout = nullptr;
        QLayout *cLayout = nullptr;
        QLayout *yLayout = nullptr;
    };
    Parts m_parts;
};

// The gantry: X and Y on a cross with the four diagonals, Z up and down, A
// beside Z, B and C to the right.
class JogCmdGantryWidget : public JogCmdWidget
{
    Q_OBJECT
public:
    explicit JogCmdGantryWidget(QWidget *parent = nullptr);
    ~JogCmdGantryWidget() override;

private:
    Ui::JogCmdGantryWidget *ui;
};

// The lathe as the operator sees it: X up and down, Z left and right; Y, A,
// B and C as rows of paired buttons beside them.
class JogCmdLatheWidget : public JogCmdWidget
{
    Q_OBJECT
public:
    explicit JogCmdLatheWidget(QWidget *parent = nullptr);
    ~JogCmdLatheWidget() override;

private:
    Ui::JogCmdLatheWidget *ui;
};
