#include "table/bankbutton.h"

#include <QEvent>

#include "table/mainform.h"
#include "table/pictures.h"
#include "table/widgets.h"

namespace vexal {

namespace {
constexpr int kBankPicture = 450;
constexpr int kBankHoverPicture = 451;
}  // namespace

BankButton::BankButton(MainForm& form) : QObject(&form), m_form(form) {
    m_button = new PictureButton(QStringLiteral("银行"), form.Pic1);
    m_button->setObjectName(QStringLiteral("BankButton"));
    m_button->setToolTip(QStringLiteral("银行"));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->showPicture(tablePicture(kBankPicture));
    m_button->hide();
    connect(m_button, &PictureButton::entered, this, [this] {
        if (m_hovered)
            return;
        m_hovered = true;
        m_button->showPicture(tablePicture(kBankHoverPicture));
    });
    connect(m_button, &PictureButton::clicked, this, [this] {
        if (onClicked)
            onClicked();
    });
    form.installEventFilter(this);
    place();
}

// Right of the table buttons' two rows on the lower panel, where nothing else lies at either size.
void BankButton::place() {
    m_button->setGeometry(m_form.units(930, 700, 64, 30));
}

void BankButton::show(bool shown) {
    // The table may have been sized for its screen while hidden, when no resize reaches it.
    if (shown)
        place();
    m_button->setVisible(shown);
    if (shown)
        m_button->raise();
}

bool BankButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_form && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}

}  // namespace vexal
