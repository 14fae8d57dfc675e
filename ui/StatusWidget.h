#pragma once

#include <QLineEdit>

namespace controller {
class Controller;
}

// The field that shows the link to the board at a glance: "Disconnected"
// until the link opens (and after an opening error), "Connected, waiting
// for the controller's answer" while the board is being identified ("Not
// identified: " and the reason, with the board's answer, once an attempt
// failed), and then the machine state's text
// in the state's colours (ui/StatusColors.h), updated on every state change.
// The first two use the palette's button and text colours. While the link is
// down for a reason (a connection refused, a port that does not exist, a
// link lost), the tool tip of "Disconnected" gives the address and the reason.
//
// Every update sets both the text and the style sheet from the controller
// as it is now: the field keeps nothing of its own. A field attached again
// drops the connections made for the earlier attachment first, so it never
// reacts twice to one signal; it keeps no pointer to the controller's
// session, whose end it learns from the session's destroyed() signal.
class StatusWidget : public QLineEdit
{
    Q_OBJECT
public:
    explicit StatusWidget(QWidget *parent = nullptr);
    ~StatusWidget() override;

    void setController(controller::Controller *controller);

    // Wide enough for every word it shows but the identification problem
    // (whose start shows, the rest in the tool tip): a panel squeezed by a
    // small screen or an opened console never cuts "Disconnected" short.
    QSize minimumSizeHint() const override;

    class Impl;

private:
    Impl *m_impl;
};
