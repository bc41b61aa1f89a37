/*
 * Helpers for the table's floating windows, and the windows built with them. makeSecondaryWindow
 * gives each window the same frameless tool style, opacity and warm background. The constructors
 * lay out labels, buttons and lists, and forward button clicks as signals. The geometry helpers
 * work in screen coordinates: screenRect measures either a window or an embedded widget,
 * centreOver builds on it, and placeClear picks a spot that leaves a given rectangle uncovered.
 */
#include "table/windows.h"

#include "platform/trace.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace vexal {

void makeSecondaryWindow(QWidget* window) {
    window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    window->setWindowOpacity(200 / 255.0);
    // Autofill paints the palette's Window colour under the children, so every secondary window
    // gets the same solid colour.
    window->setAutoFillBackground(true);
    QPalette p = window->palette();
    p.setColor(QPalette::Window, QColor(250, 244, 226));
    window->setPalette(p);
}

// Changing a window flag hides the widget, so the geometry is saved and restored, and a window
// that was visible is shown again.
void setTopmost(QWidget* window, bool topmost) {
    const bool visible = window->isVisible();
    const QRect geometry = window->geometry();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    window->setGeometry(geometry);
    if (visible)
        window->show();
}

QRect screenRect(const QWidget* widget) {
    // A top-level window is measured with its frame; a child widget is measured by mapping its
    // origin to the screen and keeping its size.
    return widget->isWindow() ? widget->frameGeometry() : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

void centreOver(QWidget* window, const QWidget* over) {
    // adjustSize runs first, so the centring uses the window's laid-out size.
    window->adjustSize();
    const QRect area = screenRect(over);
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

// Example: window 50 x 40 at (100,100), keepFree (120,120) to (179,179), bounds 0..399. The
// candidates are above at (100,76), a move of 24; below at (100,184), a move of 84; left at
// (66,100), a move of 34; right at (184,100), a move of 84. Above wins.
std::optional<QPoint> placeClear(const QRect& window, const QRect& keepFree, const QRect& bounds) {
    if (!window.intersects(keepFree))
        return window.topLeft();
    // A small gap, so that the window's edge does not sit on the free place's.
    constexpr int kGap = 4;
    const int w = window.width();
    const int h = window.height();
    // along clamps a start so that a span of `size` fits between low and high inclusive: with
    // bounds 0..399 and a width of 50, a start of 380 becomes 350.
    auto along = [](int at, int size, int low, int high) { return std::max(low, std::min(at, high - size + 1)); };
    const QPoint candidates[4] = {
        {along(window.left(), w, bounds.left(), bounds.right()), keepFree.top() - kGap - h},
        {along(window.left(), w, bounds.left(), bounds.right()), keepFree.bottom() + 1 + kGap},
        {keepFree.left() - kGap - w, along(window.top(), h, bounds.top(), bounds.bottom())},
        {keepFree.right() + 1 + kGap, along(window.top(), h, bounds.top(), bounds.bottom())},
    };
    std::optional<QPoint> best;
    int bestDistance = 0;
    for (const QPoint& at : candidates) {
        const QRect moved(at, window.size());
        if (!bounds.contains(moved) || moved.intersects(keepFree))
            continue;
        const int distance = (at - window.topLeft()).manhattanLength();
        // The comparison is strict, so on a tie the earlier candidate wins, in the order above,
        // below, left, right.
        if (!best || distance < bestDistance) {
            best = at;
            bestDistance = distance;
        }
    }
    return best;
}

ExitConfirm::ExitConfirm(QWidget* parent) : QWidget(parent) {
    makeSecondaryWindow(this);
    question = new QLabel(QStringLiteral("您真的要退出吗？"), this);
    warning = new QLabel(this);
    warning->setStyleSheet(QStringLiteral("color:#b00000;"));
    warning->hide();
    confirm = new QPushButton(QStringLiteral("确定"), this);
    cancel = new QPushButton(QStringLiteral("取消"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(confirm);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addWidget(warning);
    layout->addLayout(buttons);
    connect(confirm, &QPushButton::clicked, this, &ExitConfirm::confirmed);
    connect(cancel, &QPushButton::clicked, this, &ExitConfirm::cancelled);
}

void ExitConfirm::setWarning(const QString& text) {
    warning->setText(text);
    warning->setVisible(!text.isEmpty());
}

NoticeWindow::NoticeWindow(QWidget* parent) : QWidget(parent) {
    makeSecondaryWindow(this);
    line = new QLabel(this);
    line->setWordWrap(true);
    line->setMinimumWidth(260);
    ok = new QPushButton(QStringLiteral("确定"), this);
    cancel = new QPushButton(QStringLiteral("取消"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(line);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &NoticeWindow::accepted);
    connect(cancel, &QPushButton::clicked, this, &NoticeWindow::cancelled);
}

void NoticeWindow::setText(const QString& text) {
    line->setText(text);
    // Every notice text is also written to the trace under "notice".
    trace("notice", text);
}

Information::Information(QWidget* parent) : QWidget(parent) {
    makeSecondaryWindow(this);
    static const char* const kCaptions[9] = {"玩家昵称", "性    别", "所 在 地", "积    分", "信 用 度",
                                             "登录次数", "掉线次数", "胜场次数", "败场次数"};
    auto* grid = new QGridLayout(this);
    // Caption i and value i share grid row i, with captions in column 0 and values in column 1.
    for (int i = 0; i < 9; ++i) {
        caption[i] = new QLabel(QString::fromUtf8(kCaptions[i]), this);
        value[i] = new QLabel(this);
        grid->addWidget(caption[i], i, 0);
        grid->addWidget(value[i], i, 1);
    }
}

Hero::Hero(QWidget* parent) : QWidget(parent) {
    makeSecondaryWindow(this);
    // Row 0 holds the close button and the portraits, row 1 the round caption and the names, row 2
    // Num and the Grade lists, and row 3 the total caption and the sums; seat i sits in column i +
    // 1.
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("局 数"), this), 1, 0);
    Num = new QListWidget(this);
    grid->addWidget(Num, 2, 0);
    for (int i = 0; i < 4; ++i) {
        Tou[i] = new QLabel(this);
        Tou[i]->setFixedSize(40, 40);
        Tou[i]->setScaledContents(true);
        ID[i] = new QLabel(QStringLiteral("玩家%1").arg(i), this);
        Grade[i] = new QListWidget(this);
        sunScore[i] = new QLabel(this);
        grid->addWidget(Tou[i], 0, i + 1, Qt::AlignCenter);
        grid->addWidget(ID[i], 1, i + 1, Qt::AlignCenter);
        grid->addWidget(Grade[i], 2, i + 1);
        grid->addWidget(sunScore[i], 3, i + 1, Qt::AlignCenter);
    }
    grid->addWidget(new QLabel(QStringLiteral("输赢总分："), this), 3, 0);
    close = new QPushButton(QStringLiteral("×"), this);
    close->setFixedSize(22, 22);
    grid->addWidget(close, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);

    // All five lists react alike: a click selects that row in every list, so a round reads across
    // them; a double click asks for round row + 1, so the top line is round 1.
    auto hook = [this](QListWidget* list) {
        connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem* item) { selectLine(list->row(item)); });
        connect(list, &QListWidget::itemDoubleClicked, this,
                [this, list](QListWidgetItem* item) { emit pastRoundRequested(list->row(item) + 1); });
    };
    hook(Num);
    for (QListWidget* g : Grade)
        hook(g);
}

void Hero::clearRecord() {
    Num->clear();
    // Only the contents are cleared; the labels and list widgets themselves stay in place for the
    // next session.
    for (size_t i = 0; i < 4; ++i) {
        ID[i]->clear();
        Tou[i]->clear();
        Grade[i]->clear();
        sunScore[i]->clear();
    }
}

void Hero::selectLine(int n) {
    Num->setCurrentRow(n);
    for (QListWidget* g : Grade)
        g->setCurrentRow(n);
}

}  // namespace vexal
