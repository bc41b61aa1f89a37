/*
 * A tool window of five check pictures, each with a caption, plus OK and Cancel labels; it
 * switches music, effects, device sound, the table background and video at once. Every label has
 * this widget as its event filter. A click on a check goes to toggleOption, which applies the
 * switch straight away and flips that option's marked flag. Cancel runs apply again on each marked
 * option to switch it back. m_shown remembers the picture number each check shows, so showPictures
 * reloads only checks whose state changed; it runs after construction, after every toggle and
 * cancel, and on every show.
 */
#include "media/vosset.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "media/resources.h"
#include "media/sound.h"

namespace vexal {
namespace {

// Captions in Option order: entry n labels option n, so this array must stay in step with the
// enum.
const char* const kOptionNames[VosSet::kOptionCount] = {"背景音乐", "游戏音效", "声音和语音", "桌面背景",
                                                        "视频聊天"};

}  // namespace

VosSet::VosSet(Sound& sound, VosSetHooks hooks, QWidget* parent, PictureLoader loader)
    : QWidget(parent, Qt::Tool), m_sound(sound), m_hooks(std::move(hooks)), m_loader(std::move(loader)) {
    if (!m_loader) {
        m_loader = [](int number, QLabel* image) { return LoadGifResource(number, kGifResourceType, image); };
    }
    setWindowTitle(QStringLiteral("音效设置"));
    setWindowOpacity(200 / 255.0);

    auto* grid = new QGridLayout;
    for (int option = 0; option < kOptionCount; ++option) {
        auto* check = new QLabel(this);
        check->setObjectName(QStringLiteral("check%1").arg(option));
        check->setCursor(Qt::PointingHandCursor);
        // Routes hover and mouse-release events for the check to eventFilter, which maps the label
        // back to its option.
        check->installEventFilter(this);
        auto* caption = new QLabel(QString::fromUtf8(kOptionNames[option]), this);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(check, option, 0);
        grid->addWidget(caption, option, 1);
        m_checks[static_cast<size_t>(option)] = check;
        // The hidden check is still created, so m_checks has no gaps for the indexed loops;
        // toggleOption also refuses this option when the table is not full size.
        if (option == TableBackground && !m_hooks.fullSizeTable) {
            check->hide();
            caption->hide();
        }
    }

    // The captions sit beside their check pictures; spare width goes to their right.
    grid->setColumnStretch(1, 1);

    m_ok = new QLabel(this);
    m_cancel = new QLabel(this);
    for (QLabel* button : {m_ok, m_cancel}) {
        button->setCursor(Qt::PointingHandCursor);
        button->installEventFilter(this);
    }
    // Both buttons start with their non-hover pictures; eventFilter swaps them on enter and leave.
    setPicture(m_ok, kOkPicture);
    setPicture(m_cancel, kCancelPicture);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // m_shown starts all zero and matches neither check picture, so this first call loads a
    // picture into every check.
    showPictures();
}

bool VosSet::optionOn(int option) const {
    switch (option) {
        case Music:
            return m_sound.musicOn();
        case Effects:
            return m_sound.effectsOn();
        case DeviceAndVoices:
            return m_sound.deviceOn();
        case TableBackground:
            // The background state is kept here, starting true, and only apply flips it; it is
            // never read back from the table.
            return m_firstBackground;
        case Video:
            // With no videoOn hook, video always reads as off.
            return m_hooks.videoOn && m_hooks.videoOn();
        default:
            return false;
    }
}

bool VosSet::marked(int option) const {
    return option >= 0 && option < kOptionCount && m_marked[static_cast<size_t>(option)];
}

int VosSet::checkPictureNumber(int option) const {
    return option >= 0 && option < kOptionCount ? m_shown[static_cast<size_t>(option)] : 0;
}

void VosSet::apply(int option) {
    switch (option) {
        case Music:
            // Flips music first, then starts background music if it is now on, or calls StopEffect
            // if it is now off.
            m_sound.setMusicOn(!m_sound.musicOn());
            if (m_sound.musicOn()) {
                m_sound.startBackgroundMusic();
            } else {
                m_sound.StopEffect();
            }
            break;
        case Effects:
            m_sound.setEffectsOn(!m_sound.effectsOn());
            break;
        case DeviceAndVoices:
            m_sound.setDeviceOn(!m_sound.deviceOn());
            break;
        case TableBackground:
            m_firstBackground = !m_firstBackground;
            if (m_hooks.swapTableBackground)
                m_hooks.swapTableBackground();
            break;
        case Video:
            if (m_hooks.setVideoOn)
                m_hooks.setVideoOn(!optionOn(Video));
            break;
        default:
            break;
    }
}

void VosSet::toggleOption(int option) {
    // Without a way to switch video the picture only mirrors the switch.
    if (option < 0 || option >= kOptionCount || (option == Video && !m_hooks.setVideoOn))
        return;
    if (option == TableBackground && !m_hooks.fullSizeTable)
        return;
    apply(option);
    // A second click undoes the first, so the option no longer counts as changed: Cancel must
    // bring back what the window opened with, not the opposite.
    m_marked[static_cast<size_t>(option)] = !m_marked[static_cast<size_t>(option)];
    showPictures();
}

void VosSet::ok() {
    hide();
    // Changes were already applied on each click; OK only forgets which options changed.
    m_marked.fill(false);
}

void VosSet::cancel() {
    hide();
    for (int option = 0; option < kOptionCount; ++option) {
        if (m_marked[static_cast<size_t>(option)])
            apply(option);
    }
    m_marked.fill(false);
    showPictures();
}

void VosSet::setPicture(QLabel* label, int number) {
    m_loader(number, label);
}

void VosSet::showPictures() {
    for (int option = 0; option < kOptionCount; ++option) {
        const int number = optionOn(option) ? kCheckOnPicture : kCheckOffPicture;
        // Skipping an unchanged state avoids reloading the same picture on every show or toggle.
        if (m_shown[static_cast<size_t>(option)] == number)
            continue;
        m_shown[static_cast<size_t>(option)] = number;
        setPicture(m_checks[static_cast<size_t>(option)], number);
    }
}

void VosSet::showEvent(QShowEvent* event) {
    showPictures();  // the switches may have changed elsewhere (a failed device, the video window)
    QWidget::showEvent(event);
}

bool VosSet::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label)
        return QWidget::eventFilter(watched, event);
    const bool isOk = label == m_ok;
    const bool isCancel = label == m_cancel;
    // Hover swaps the button picture; returning false lets the label handle enter and leave
    // normally.
    if ((isOk || isCancel) && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        const bool hover = event->type() == QEvent::Enter;
        setPicture(label, isOk ? (hover ? kOkHoverPicture : kOkPicture)
                               : (hover ? kCancelHoverPicture : kCancelPicture));
        return false;
    }
    if (event->type() != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A release with another button, or outside the label after pressing and dragging off, counts
    // as no click.
    if (mouse->button() != Qt::LeftButton || !label->rect().contains(mouse->position().toPoint()))
        return false;
    if (isOk) {
        ok();
        return true;
    }
    if (isCancel) {
        cancel();
        return true;
    }
    // Any other watched label is searched among the checks to find its option.
    for (int option = 0; option < kOptionCount; ++option) {
        if (label == m_checks[static_cast<size_t>(option)]) {
            toggleOption(option);
            return true;
        }
    }
    return false;
}

}  // namespace vexal
